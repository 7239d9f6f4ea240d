// The highscore table in the browser's persistent storage: the game's
// folder /save lives in IndexedDB. A table saved with S (on the highscore
// screen) is there after a reload of the page; a table the game only read,
// without S, is not kept. Each case starts with an empty browser profile and
// hands the page a table with a name of its own (the native build's default
// table with row 0 renamed), written into /save before the game starts but
// not stored: only the game's save may store it.
import { check, closeBrowser, finish, openBrowser, runNative, siteUrl } from './harness.mjs';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const NAME_BYTES = 16;  // a row: the name, then the score
const OURS = 'WEBSAVE';
const SHOW = 'wait 2500\nkey Space\nwait 3500\nkey F3\nwait 2000\nstate /work/seen.json\n';
const CASES = [
    { name: 'saved with S', script: SHOW + 'key S\nwait 1000\nquit\n', kept: true },
    { name: 'only read', script: SHOW + 'quit\n', kept: false },
];

// The native default table, saved with S, row 0 renamed.
const native = runNative([], 'wait 2500\nkey Space\nwait 3500\nkey F3\nwait 2000\nkey S\nwait 1000\nquit\n');
const table = Buffer.from(native.read('dorvane.hsc'));
native.remove();
table.fill(0, 0, NAME_BYTES);
table.write(OURS, 0, 'latin1');

for (const c of CASES) {
    const served = mkdtempSync(join(tmpdir(), 'dorvane-storage-'));
    writeFileSync(join(served, 'script.txt'), c.script);
    writeFileSync(join(served, 'dorvane.hsc'), table);
    const browser = await openBrowser({ '/given/': served });
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    // The table is handed in on the first load only.
    await page.evaluateOnNewDocument((base) => {
        window.DORVANE_ARGS = ['--headless', '--script', '/work/script.txt'];
        window.DORVANE_AUTOSTART = true;
        window.DORVANE_FILES = { '/work/script.txt': base + 'script.txt' };
        if (!sessionStorage.getItem('dorvane-loaded')) window.DORVANE_FILES['/save/dorvane.hsc'] = base + 'dorvane.hsc';
        sessionStorage.setItem('dorvane-loaded', '1');
    }, siteUrl('given/'));
    const seenRow0 = async () => {
        await page.waitForFunction(() => dorvanePage.closedMs !== null, { timeout: 60000 });
        return page.evaluate(() => JSON.parse(Module.FS.readFile('/work/seen.json', { encoding: 'utf8' })).highscores[0].name);
    };
    await page.goto(siteUrl('index.html'), { waitUntil: 'load' });
    check(await seenRow0() === OURS, `${c.name}: the game did not read the table it was given`);
    await page.reload({ waitUntil: 'load' });
    const after = await seenRow0();
    check((after === OURS) === c.kept, `${c.name}: after the reload row 0 is ${after}`);
    await closeBrowser();
    rmSync(served, { recursive: true, force: true });
}
finish();
