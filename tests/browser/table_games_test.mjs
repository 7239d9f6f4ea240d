// A highscore made in the page keeps its game: a live game played by keys
// (Game B given up, the name typed, the table saved with S) offers
// "Share this game" as soon as the game is over, with a link of the game
// so far; the saved entry's recording is kept in IndexedDB beside the
// table, the table's entries show beside the picture with a "Share this
// game" button for that entry, and its link replays natively to that very
// entry. A new page of the origin reads the recording back with the table,
// leaves records that are not the game's alone, and drops the entry's
// recording from the storage once another tab's table no longer holds it.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, closeBrowser, finish, NATIVE, openBrowser, siteUrl, sleep, tableBelowZero, tap, waitFor } from './harness.mjs';

const TABLE_KEY = '/save/dorvane.hsc';
const GAMES_KEY = TABLE_KEY + '.games/';
const NAME = 'ALICE';
// A game given up with no stone taken (score 0) takes the third place.
const TABLE = tableBelowZero();
const tableDir = mkdtempSync(join(tmpdir(), 'dorvane-table-'));
writeFileSync(join(tableDir, 'dorvane.hsc'), TABLE);

const browser = await openBrowser({ '/table/': tableDir });

// A live page of the game (recorded, as every live game of the page is).
async function openLive(files = {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.evaluateOnNewDocument((files) => {
        window.DORVANE_AUTOSTART = true;
        window.DORVANE_FILES = files;
    }, files);
    await page.goto(siteUrl('index.html?seed=5'), { waitUntil: 'load' });
    await waitFor(page, () => dorvanePage.started, null, 30000);
    await page.focus('#screen');
    return page;
}
const screenIs = (page, name) =>
    waitFor(page, (n) => { const s = dorvanePage.state(); return s && s.screen === n; }, name, 30000);

// The link's game, checked natively: the lines of --verify.
function verify(link) {
    const run = spawnSync(NATIVE, ['--verify', link], { encoding: 'utf8' });
    return { status: run.status, out: run.stdout, err: run.stderr };
}

// The records of the database under the recordings' folder: { name: text }.
async function storedGames(page) {
    return page.evaluate((prefix) => new Promise((done, failed) => {
        const request = indexedDB.open('dorvane');
        request.onerror = () => failed(request.error);
        request.onsuccess = () => {
            const db = request.result;
            const found = {};
            const cursor = db.transaction(['files']).objectStore('files')
                .openCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
            cursor.onsuccess = () => {
                const at = cursor.result;
                if (!at) { db.close(); done(found); return; }
                found[String(at.key).substring(prefix.length)] = new TextDecoder().decode(at.value.contents);
                at.continue();
            };
        };
    }), GAMES_KEY);
}

// Records put into the database beside the table's: { key: record }.
async function putRecords(page, records) {
    await page.evaluate((records) => new Promise((done, failed) => {
        const request = indexedDB.open('dorvane');
        request.onerror = () => failed(request.error);
        request.onsuccess = () => {
            const db = request.result;
            const transaction = db.transaction(['files'], 'readwrite');
            for (const [key, record] of Object.entries(records)) {
                const value = { timestamp: new Date(), ...record };
                if (typeof value.contents === 'string') value.contents = new TextEncoder().encode(value.contents);
                else if (Array.isArray(value.contents)) value.contents = Uint8Array.from(value.contents);
                transaction.objectStore('files').put(value, key);
            }
            transaction.oncomplete = () => { db.close(); done(); };
            transaction.onerror = () => failed(transaction.error);
        };
    }), records);
}

let entryLink = null;
let entryFile = null;
let strangers = {};
{
    const page = await openLive({ [TABLE_KEY]: siteUrl('table/dorvane.hsc') });
    check(await screenIs(page, 'title'), 'the title never came');
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'Space did not lead to the menu');
    await tap(page, 'F2');
    check(await screenIs(page, 'play'), 'F2 started no stage');
    check(await page.evaluate(() => document.getElementById('share').hidden), '"Share this game" shows during a stage');
    await tap(page, 'F10');
    check(await screenIs(page, 'out_of_time'), 'F10 did not give the stage up');

    await tap(page, 'Space');
    check(await screenIs(page, 'name_entry'), 'the game over did not lead to the name entry');

    // The game is over: its link so far is offered while the page runs on.
    const overLink = await waitFor(page, () => !document.getElementById('share').hidden && dorvaneDeal.link, null, 20000);
    check(overLink && overLink.startsWith('r='), '"Share this game" did not show after the game over');
    check(await page.evaluate(() => dorvanePage.closedMs === null), 'the page\'s game ended');
    if (overLink) {
        const over = verify(overLink);
        check(over.status === 0 && /^mode: Game B$/m.test(over.out) && /^score: 0$/m.test(over.out),
              `the game-over link does not replay natively to that game: ${over.out}${over.err}`);
    }

    for (const c of NAME) await tap(page, 'Key' + c);
    await tap(page, 'Enter');
    check(await screenIs(page, 'highscores'), 'Enter did not end the name entry');
    check(await page.evaluate(() => document.getElementById('entries').hidden),
          'entries without recordings show a panel');
    await tap(page, 'KeyS');

    // The saved entry keeps its recording, and the panel offers its share.
    const shown = await waitFor(page, () => {
        const entry = dorvaneTableGames.shown.find((e) => e.file && e.link);
        return entry && !document.getElementById('entries').hidden ? entry : null;
    }, null, 20000);
    check(shown && shown.name === NAME && shown.score === 0, 'the saved entry shows no recording beside the picture: ' +
          JSON.stringify(shown));
    const listed = await page.evaluate(() => dorvaneTableGames.shown.map((e) => [e.name, e.file !== null]));
    check(JSON.stringify(listed.slice(0, 4)) === JSON.stringify([['LOW', false], ['LOW', false], [NAME, true],
                                                                 ['LOW', false]]),
          'the panel lists another table: ' + JSON.stringify(listed));
    const stored = await storedGames(page);
    const names = Object.keys(stored);
    check(names.length === 1 && shown && shown.file.endsWith('/' + names[0]) &&
          stored[names[0]].startsWith('dorvane-replay 2\n'),
          'IndexedDB does not keep the entry\'s recording: ' + JSON.stringify(names));
    const buttons = await page.$$('#entries button');
    check(buttons.length === 1, `${buttons.length} share buttons beside the table, not one`);
    const labels = await page.evaluate(() => [...document.querySelectorAll('#entries button')].map((b) => b.textContent));
    check(labels[0] === 'Share this game', 'the entry\'s button reads ' + labels[0]);
    if (buttons.length === 1) {
        await buttons[0].click();
        const notice = await waitFor(page, () => dorvaneNotices.shown.find((n) => n.kind === 'share'));
        check(notice && shown && notice.text.endsWith('#' + shown.link), 'the entry\'s Share gave ' +
              JSON.stringify(notice));
    }
    if (shown) {
        entryLink = shown.link;
        entryFile = shown.file;
        const replayed = verify(shown.link);
        check(replayed.status === 0 && /^score: 0$/m.test(replayed.out) && /^table: place 3$/m.test(replayed.out),
              `the entry's link does not replay natively to its entry: ${replayed.out}${replayed.err}`);
    }
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'Space did not leave the table');
    check(await waitFor(page, () => document.getElementById('entries').hidden), 'the entries stay beside the menu');
    // Beside the recording, records that are none of the game's: a folder
    // record and a damaged recording at entries' names, a note of another name.
    const topName = await page.evaluate(() => dorvaneTableGames.gameName(Module.FS.readFile('/save/dorvane.hsc'), 9));
    strangers = {
        [GAMES_KEY + topName]: { mode: 0o100644, contents: 'not a recording\n' },
        [GAMES_KEY + 'ffffffffffffffff-1.replay']: { mode: 0o40755 },
        [GAMES_KEY + 'notes.txt']: { mode: 0o100644, contents: 'mine\n' },
    };
    await putRecords(page, strangers);
    await page.close();
}

// ---- a new page of the origin: the table comes with its recording -----------
{
    const page = await openLive();
    check(await screenIs(page, 'title'), 'the title never came again');
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'Space did not lead to the menu again');
    await tap(page, 'F3');
    check(await screenIs(page, 'highscores'), 'F3 did not show the table');
    const shown = await waitFor(page, () => dorvaneTableGames.shown.find((e) => e.file && e.link), null, 20000);
    check(shown && shown.name === NAME && shown.file === entryFile && shown.link === entryLink,
          'a new page does not offer the kept recording of the entry: ' + JSON.stringify(shown));
    const listed = await page.evaluate(() => dorvaneTableGames.shown.filter((e) => e.file).map((e) => e.name));
    check(JSON.stringify(listed) === JSON.stringify([NAME]), 'a damaged record counts as a recording: ' + listed);
    // A save stores the table again and leaves what is not the game's alone.
    await tap(page, 'KeyS');
    await sleep(2000);  // the table is the one stored: the save leaves no word of its own
    const stored = await storedGames(page);
    for (const [key, record] of Object.entries(strangers)) {
        const name = key.substring(GAMES_KEY.length);
        check(name in stored && (record.contents === undefined || stored[name] === record.contents),
              `the record ${name} was changed or removed: ${JSON.stringify(stored[name])}`);
    }
    // Another tab stored a table without the entry: the next save takes
    // that table, and the entry's recording leaves the storage with it.
    await putRecords(page, { [TABLE_KEY]: { mode: 0o100644, contents: Array.from(TABLE) } });
    await tap(page, 'KeyS');
    const dropped = await waitFor(page, (prefix) => new Promise((done) => {
        const request = indexedDB.open('dorvane');
        request.onsuccess = () => {
            const db = request.result;
            const get = db.transaction(['files']).objectStore('files').get(prefix);
            get.onsuccess = () => { db.close(); done(get.result === undefined); };
        };
    }), entryFile, 20000);
    check(dropped, 'the recording of an entry no longer in the table stays in the storage');
    const left = await storedGames(page);
    check(Object.keys(strangers).every((key) => key.substring(GAMES_KEY.length) in left),
          'dropping the entry\'s recording took records that are not the game\'s: ' + JSON.stringify(Object.keys(left)));
    await page.close();
}

await closeBrowser();
finish();
