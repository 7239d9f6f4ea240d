// The page's highscore table in IndexedDB when the storage is not as the
// game left it: a broken record beside the table, a record whose timestamp
// is no date, a full quota, a newer version of the database opened by
// another page, a folder or a record of an odd mode at the table's name, an
// earlier build's database, and two tabs saving at once. The game starts
// only with the table read, every save ends as saved or as refused with the
// reason beside the picture, the game goes on, and no entry is lost.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, closeBrowser, finish, openBrowser as openHarnessBrowser, siteUrl, waitFor } from './harness.mjs';

const TABLE_KEY = '/save/dorvane.hsc';
const FILE_MODE = 0o100644;
const SHOW = 'wait 2500\nkey Space\nwait 3500\nkey F3\nwait 2000\nstate /work/seen.json\n';
const SAVE = SHOW + 'key S\nwait 1000\nquit\n';

// Ten rows named `name` (row 0 first) with the scores given.
function tableBytes(name, scores) {
    const bytes = new Uint8Array(200);
    scores.forEach((score, row) => {
        for (let i = 0; i < name.length; ++i) bytes[20 * row + i] = name.charCodeAt(i);
        new DataView(bytes.buffer).setInt32(20 * row + 16, score, true);
    });
    return Array.from(bytes);
}
const STORED = tableBytes('STORED', [6100, 7100, 8100, 9100, 10100, 12100, 14100, 16100, 18100, 20100]);
// Half a table: S then has a table to store, although the game's table
// is the one it read.
const STORED_HALF = STORED.slice(0, 100);

function rowsOf(bytes) {
    const rows = [];
    for (let row = 0; row < 10; ++row) {
        let name = '';
        for (let i = 0; i < 16 && bytes[20 * row + i]; ++i) name += String.fromCharCode(bytes[20 * row + i]);
        const view = new DataView(Uint8Array.from(bytes).buffer);
        rows.push({ name, score: view.getInt32(20 * row + 16, true) });
    }
    return rows;
}

// A page of the site's origin that is not the game, to set up and look at
// the storage from.
const blank = mkdtempSync(join(tmpdir(), 'dorvane-blank-'));
writeFileSync(join(blank, 'blank.html'), '<!DOCTYPE html><title>blank</title>');
const openBrowser = () => openHarnessBrowser({ '/blank/': blank });
async function originPage(browser) {
    const page = await browser.newPage();
    await page.goto(siteUrl('blank/blank.html'));
    return page;
}

// Records into a database: { db, version, store, records: { key: record } }
// (contents as arrays of bytes, timestamps as Date unless given as text).
async function seed(browser, { db = 'dorvane', version = 1, store = 'files', index = false, records = {} }) {
    const page = await originPage(browser);
    await page.evaluate((db, version, store, index, records) => new Promise((done, failed) => {
        const request = indexedDB.open(db, version);
        request.onupgradeneeded = () => {
            const made = request.result.objectStoreNames.contains(store)
                ? request.transaction.objectStore(store) : request.result.createObjectStore(store);
            if (index && !made.indexNames.contains('timestamp')) made.createIndex('timestamp', 'timestamp');
        };
        request.onerror = () => failed(request.error);
        request.onsuccess = () => {
            const connection = request.result;
            const transaction = connection.transaction([store], 'readwrite');
            for (const [key, record] of Object.entries(records)) {
                const value = { ...record };
                if (Array.isArray(value.contents)) value.contents = Uint8Array.from(value.contents);
                value.timestamp = value.timestamp === undefined ? new Date() : value.timestamp;
                transaction.objectStore(store).put(value, key);
            }
            transaction.oncomplete = () => { connection.close(); done(); };
            transaction.onerror = () => failed(transaction.error);
        };
    }), db, version, store, index, records);
    await page.close();
}

// The records of a database as { key: { mode, contents (array), timestamp } }.
async function recordsOf(browser, db = 'dorvane', store = 'files') {
    const page = await originPage(browser);
    const records = await page.evaluate((db, store) => new Promise((done, failed) => {
        const request = indexedDB.open(db);
        request.onerror = () => failed(request.error);
        request.onsuccess = () => {
            const connection = request.result;
            if (!connection.objectStoreNames.contains(store)) { connection.close(); done({}); return; }
            const found = {};
            const cursor = connection.transaction([store]).objectStore(store).openCursor();
            cursor.onsuccess = () => {
                const at = cursor.result;
                if (!at) { connection.close(); done(found); return; }
                const v = at.value || {};
                found[at.key] = { mode: v.mode, timestamp: String(v.timestamp),
                                  contents: v.contents ? Array.from(v.contents) : null };
                at.continue();
            };
        };
    }), db, store);
    await page.close();
    return records;
}

async function databases(browser) {
    const page = await originPage(browser);
    const names = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
    await page.close();
    return names;
}

// The game in a page: the script in /work, headless timing unless real
// time is asked for; `whilePlaying(page)` runs once the page is up.
async function play(browser, script, { headless = true, answer = null, whilePlaying = null } = {}) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.evaluateOnNewDocument((script, headless) => {
        window.DORVANE_ARGS = [...(headless ? ['--headless'] : []), '--script', '/work/script.txt'];
        window.DORVANE_AUTOSTART = true;
        window.DORVANE_FILES = { '/work/script.txt': 'data:text/plain;base64,' + btoa(script) };
    }, script, headless);
    await page.goto(siteUrl('index.html'), { waitUntil: 'load' });
    if (answer) {
        const asked = await waitFor(page, () => document.querySelector('.notice[data-kind="table"] button') !== null);
        check(asked, 'the page asked nothing about the table it cannot read');
        check(await page.evaluate(() => dorvanePage.startMs === null), 'the game started before the question was answered');
        await page.evaluate((label) => {
            for (const button of document.querySelectorAll('.notice[data-kind="table"] button'))
                if (button.textContent === label) button.click();
        }, answer);
    }
    if (whilePlaying) await whilePlaying(page);
    const ended = await waitFor(page, () => dorvanePage.closedMs !== null, null, 120000);
    const seen = await page.evaluate(() => {
        try { return JSON.parse(Module.FS.readFile('/work/seen.json', { encoding: 'utf8' })); } catch { return null; }
    });
    const result = {
        ended: Boolean(ended),
        seen,
        log: await page.evaluate(() => dorvanePage.log),
        said: await page.evaluate(() => dorvaneTableStore.log),
        notices: await page.evaluate(() => dorvaneNotices.shown.map((n) => n.text)),
    };
    await page.close();
    return result;
}

const cannotSave = (r) => r.log.some((line) => line.includes('cannot save the highscores'));
const savedTable = async (browser) => ((await recordsOf(browser))[TABLE_KEY] || {}).contents;

// ---- records that are not the game's, beside a good table --------------------
{
    const CASES = [
        { name: 'an extra record without contents', extra: { mode: FILE_MODE } },
        { name: 'an extra record whose timestamp is no date', extra: { mode: FILE_MODE, contents: [1, 2], timestamp: 'soon' } },
    ];
    for (const c of CASES) {
        const browser = await openBrowser();
        await seed(browser, { records: { [TABLE_KEY]: { mode: FILE_MODE, contents: STORED }, '/save/extra': c.extra } });
        const r = await play(browser, SAVE);
        check(r.ended, `${c.name}: the game did not end (the save hung)`);
        check(r.seen && r.seen.highscores[0].name === 'STORED', `${c.name}: the game did not start with the stored table`);
        check(!cannotSave(r), `${c.name}: the save failed: ${r.log.join(' | ')}`);
        const saved = await savedTable(browser);
        check(saved && rowsOf(saved)[0].name === 'STORED', `${c.name}: S put another table over the stored one`);
        const extra = (await recordsOf(browser))['/save/extra'];
        check(extra && extra.mode === FILE_MODE, `${c.name}: the extra record was touched`);
        const names = await databases(browser);
        check(names.includes('dorvane') && !names.includes('/save'), `${c.name}: the databases are ${names}`);
        await closeBrowser();
    }
}

// ---- what stands at the table's name cannot be read ------------------------------
{
    const CASES = [
        { name: 'a folder at the table\'s name', record: { mode: 0o40755 } },
        { name: 'a record of an odd mode', record: { mode: 0o20666, contents: STORED } },
        { name: 'a table record without contents', record: { mode: FILE_MODE } },
    ];
    for (const c of CASES) {
        for (const answer of ['Keep it', 'Replace it']) {
            const what = `${c.name}, answered "${answer}"`;
            const browser = await openBrowser();
            await seed(browser, { records: { [TABLE_KEY]: c.record } });
            const r = await play(browser, SAVE, { answer });
            check(r.ended, `${what}: the game did not end`);
            check(r.seen && r.seen.highscores[0].name === 'ANONYMOUS', `${what}: not the built-in table`);
            const after = (await recordsOf(browser))[TABLE_KEY];
            if (answer === 'Keep it') {
                check(cannotSave(r), `${what}: S did not say that it cannot save`);
                check(after && after.mode === c.record.mode, `${what}: the record was replaced`);
            } else {
                check(!cannotSave(r), `${what}: the save failed: ${r.log.join(' | ')}`);
                check(after && after.mode === FILE_MODE && after.contents && rowsOf(after.contents)[0].name === 'ANONYMOUS',
                      `${what}: the table was not saved over the record`);
            }
            await closeBrowser();
        }
    }
}

// ---- the storage refuses the save ------------------------------------------------
{
    // A full quota: the origin may keep nothing more (a fresh profile:
    // the storage grows by its first database).
    const browser = await openBrowser();
    const setup = await originPage(browser);
    const session = await setup.target().createCDPSession();
    await session.send('Storage.overrideQuotaForOrigin', { origin: new URL(siteUrl()).origin, quotaSize: 1 });
    const r = await play(browser, SAVE);
    check(r.ended, 'a full quota: the game did not end (the save hung)');
    check(cannotSave(r), 'a full quota: the game did not say that it cannot save');
    check(r.notices.some((text) => /could not be saved in this browser \(.*Quota/i.test(text)),
          `a full quota: the page gave no reason: ${r.notices.join(' | ')}`);
    check(!(await savedTable(browser)), 'a full quota: a table was stored after all');
    await session.detach();
    await closeBrowser();
}
{
    // Another page of the origin opens a newer version of the database
    // while the game shows the table; then S.
    const browser = await openBrowser();
    await seed(browser, { records: { [TABLE_KEY]: { mode: FILE_MODE, contents: STORED_HALF } } });
    const script = SHOW + 'wait 4000\nkey S\nwait 1000\nquit\n';
    const r = await play(browser, script, {
        headless: false,
        whilePlaying: async (page) => {
            await waitFor(page, () => dorvanePage.state() && dorvanePage.state().screen === 'highscores', null, 30000);
            const other = await originPage(browser);
            await other.evaluate(() => new Promise((done, failed) => {
                const request = indexedDB.open('dorvane', 2);
                request.onsuccess = () => { request.result.close(); done(); };
                request.onerror = () => failed(request.error);
            }));
            await other.close();
        },
    });
    check(r.ended, 'a newer database: the game did not end');
    check(cannotSave(r), `a newer database: S was not refused: ${r.log.join(' | ')} / ${r.said.join(' | ')}`);
    check(r.notices.some((text) => /could not be saved in this browser \(VersionError/.test(text)),
          `a newer database: the page gave no reason: ${r.notices.join(' | ')}`);
    await closeBrowser();
}

{
    // A newer version of the database before the game starts: the table it
    // may hold cannot be read, so it is not saved over.
    const browser = await openBrowser();
    await seed(browser, { version: 2, records: { [TABLE_KEY]: { mode: FILE_MODE, contents: STORED } } });
    const r = await play(browser, SAVE);
    check(r.ended, 'a newer database at the start: the game did not end');
    check(r.seen && r.seen.highscores[0].name === 'ANONYMOUS', 'a newer database at the start: not the built-in table');
    check(cannotSave(r), 'a newer database at the start: S was not refused');
    check(r.notices.some((text) => /storage could not be read \(VersionError/.test(text)),
          `a newer database at the start: the page gave no reason: ${r.notices.join(' | ')}`);
    const saved = await savedTable(browser);
    check(saved && rowsOf(saved)[0].name === 'STORED', 'a newer database at the start: the stored table changed');
    await closeBrowser();
}

// ---- an earlier build's database ---------------------------------------------------
{
    const browser = await openBrowser();
    const legacy = tableBytes('LEGACY', [6100, 7100, 8100, 9100, 10100, 12100, 14100, 16100, 18100, 20100]);
    await seed(browser, { db: '/save', version: 21, store: 'FILE_DATA', index: true,
                          records: { '/save': { mode: 0o40777 }, [TABLE_KEY]: { mode: FILE_MODE, contents: legacy } } });
    const r = await play(browser, SAVE);
    check(r.seen && r.seen.highscores[0].name === 'LEGACY', 'the earlier build\'s table was not read');
    const saved = await savedTable(browser);
    check(saved && rowsOf(saved)[0].name === 'LEGACY', 'S did not keep the earlier table in the new database');
    const old = (await recordsOf(browser, '/save', 'FILE_DATA'))[TABLE_KEY];
    check(old && old.contents && rowsOf(old.contents)[0].name === 'LEGACY', 'the earlier database was changed');
    await closeBrowser();
}

// ---- two tabs saving at once ----------------------------------------------------------
{
    // Every row below 0: a game run out of time with no stone taken
    // reaches the name entry; both tabs read the table before either saves.
    const browser = await openBrowser();
    const low = tableBytes('LOW', [-100, -99, -98, -97, -96, -95, -94, -93, -92, -91]);
    await seed(browser, { records: { [TABLE_KEY]: { mode: FILE_MODE, contents: low } } });
    const outOfTime = (name) => 'wait 100\nkey Space\nwait 4000\nkey F2\nwait 3500\nwait 201000\nkey Enter\nwait 4000\n' +
                                `state /work/seen.json\ntype ${name}\nkey Enter\nwait 500\nkey S\nwait 1000\nquit\n`;
    const [one, two] = await Promise.all([play(browser, outOfTime('TABONE')), play(browser, outOfTime('TABTWO'))]);
    for (const [r, name] of [[one, 'TABONE'], [two, 'TABTWO']]) {
        check(r.ended, `two tabs: ${name}'s game did not end`);
        check(r.seen && r.seen.screen === 'name_entry', `two tabs: ${name}'s game did not reach the name entry`);
        check(!cannotSave(r), `two tabs: ${name}'s save failed: ${r.log.join(' | ')}`);
    }
    const saved = await savedTable(browser);
    const names = saved ? rowsOf(saved).map((row) => row.name) : [];
    check(names.includes('TABONE') && names.includes('TABTWO'), `two tabs: an entry was lost: ${names.join(', ')}`);
    await closeBrowser();
}
rmSync(blank, { recursive: true, force: true });
finish();
