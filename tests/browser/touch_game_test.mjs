// A whole game on an emulated upright phone, with taps alone: the strip's
// Start and F1, two pairs marked by tapping their stones (the second one
// quickly, for speed points), a joker by a long
// press and a tap, the strip's Pause and Continue, Give up, the name typed
// on the drawn keyboard, the table saved with the strip's Save, and the
// strip's Quit. The page records the game; replayed by the native build,
// the recording ends in the same screen and table: every tap went through
// the one input door as the keys and clicks it stands for.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check, closeBrowser, finish, openBrowser, runNative, screenPoint, siteUrl, sleep, waitFor } from './harness.mjs';

const ARGS = ['--seed', '1001', '--record', '/save/taps.replay', 'ADLIB'];
const JOKER_STONE = [104, 86];       // a stone the armed joker then takes with all of its kind
const NAME = 'TAP ME';
// A table of ten empty rows: the game's score qualifies for it.
const EMPTY_TABLE = Buffer.alloc(200);
for (let row = 0; row < 10; row++) EMPTY_TABLE.write('EMPTY', row * 20, 'latin1');

const tableDir = mkdtempSync(join(tmpdir(), 'dorvane-table-'));
writeFileSync(join(tableDir, 'dorvane.hsc'), EMPTY_TABLE);
const browser = await openBrowser({ '/table/': tableDir });
const page = await browser.newPage();
await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
await page.evaluateOnNewDocument((args, table) => {
    window.DORVANE_ARGS = args;
    window.DORVANE_FILES = { '/save/dorvane.hsc': table };
}, ARGS, siteUrl('table/dorvane.hsc'));
await page.goto(siteUrl('index.html'), { waitUntil: 'load' });

const screenIs = (name) => waitFor(page, (n) => { const s = dorvanePage.state(); return s && s.screen === n; }, name, 30000);
const stripShows = (name) => waitFor(page, (n) => document.getElementById('strip').dataset.screen === n, name, 30000);
async function tapStrip(screen, label) {
    check(await stripShows(screen), `the strip never showed the keys of ${screen}`);
    const box = await page.evaluate((l) => {
        const button = [...document.querySelectorAll('#strip button')].find((b) => b.textContent === l);
        if (!button) return null;
        const r = button.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, label);
    check(box, `${screen}: no strip button "${label}"`);
    if (box) await page.touchscreen.tap(box.x, box.y);
}
// Two stones side by side in a row, each on top at its place and in the same
// layer, of one code: a pair whose route is one straight step. Their
// screen pixels: the middle of their columns and rows (the pick takes the
// topmost stone at a place).
function adjacentPair(board) {
    const top = (row, column) => {
        for (let layer = 2; layer >= 0; layer--) {
            const code = board[layer * 96 + row * 16 + column];
            if (code) return { layer, code };
        }
        return null;
    };
    for (let row = 0; row < 6; row++) for (let column = 0; column < 15; column++) {
        const a = top(row, column), b = top(row, column + 1);
        if (a && b && a.layer === b.layer && a.code === b.code)
            return [[32 + 16 * column + 8, 36 + 20 * row + 10], [32 + 16 * (column + 1) + 8, 36 + 20 * row + 10]];
    }
    return null;
}
async function tapScreen([x, y]) {
    const at = await screenPoint(page, x, y);
    await page.touchscreen.tap(at.x, at.y);
}

await page.touchscreen.tap(195, 400);  // "click to start"
check(await screenIs('title'), 'the title never came');
await tapStrip('title', 'Start');
check(await screenIs('menu'), 'Start did not lead to the menu');
await tapStrip('menu', 'F1 Game A');
check(await screenIs('play'), 'F1 started no stage');
await sleep(3000);  // the stage's title passes

const start = await page.evaluate(() => dorvanePage.state());
const first = adjacentPair(start.board);
check(first, 'no pair side by side on the first board');
for (const stone of first) { await tapScreen(stone); await sleep(300); }
check(await waitFor(page, (n) => dorvanePage.state().remaining_stones === n, start.remaining_stones - 2, 5000),
      'tapping the first pair removed nothing');
// The second pair at once after the first: speed points.
const second = adjacentPair((await page.evaluate(() => dorvanePage.state())).board);
for (const stone of second) { await tapScreen(stone); await sleep(150); }
check(await waitFor(page, (n) => dorvanePage.state().remaining_stones === n, start.remaining_stones - 4, 5000),
      'tapping the second pair removed nothing');
await sleep(1500);
const picked = await page.evaluate(() => dorvanePage.state());
check(picked.score > 0, 'the quick second pair earned nothing');

// The long press: the ring shows, the joker is armed; a tap then takes a kind.
const at = await screenPoint(page, ...JOKER_STONE);
await page.touchscreen.touchStart(at.x, at.y);
await sleep(800);
await page.touchscreen.touchEnd();
check(await page.evaluate(() => dorvaneTouchRing.shown > 0), 'no ring showed the long press');
check(await waitFor(page, () => dorvanePage.state().joker_armed === 1, null, 5000), 'the long press armed no joker');
await sleep(500);
await tapScreen(JOKER_STONE);
await sleep(3000);
const joked = await page.evaluate(() => dorvanePage.state());
check(joked.jokers_left === start.jokers_left - 1 && joked.remaining_stones < picked.remaining_stones,
      `the joker took nothing (${joked.jokers_left} jokers, ${joked.remaining_stones} stones)`);

await tapStrip('play', 'Pause');
check(await screenIs('pause'), 'the strip\'s Pause did not pause');
await tapStrip('pause', 'Continue');
check(await screenIs('play'), 'Continue did not go back to the stage');
await sleep(1500);
await tapStrip('play', 'Give up');
check(await screenIs('out_of_time'), 'Give up did not end the stage');
await tapStrip('out_of_time', 'Continue');
check(await screenIs('name_entry'), 'the score did not lead to the name entry');
for (const c of NAME) { await tapStrip('name_entry', c === ' ' ? 'Space' : c); await sleep(150); }
await tapStrip('name_entry', 'Enter');
check(await screenIs('highscores'), 'Enter did not end the name entry');
await tapStrip('highscores', 'Save (S)');
await sleep(1500);
const saved = await page.evaluate(() => dorvanePage.state());
check(saved.highscores.some((h) => h.name === NAME && h.score === saved.score && saved.score > 0),
      `the table has no row "${NAME}": ${JSON.stringify(saved.highscores.slice(-2))}`);
await tapStrip('highscores', 'Continue');
check(await screenIs('menu'), 'Continue did not go back to the menu');
await tapStrip('menu', 'F10 Quit');
check(await waitFor(page, () => dorvanePage.closedMs !== null, null, 30000), 'Quit did not end the game');

// The same game from its recording, natively.
const read = (path) => page.evaluate((p) => btoa(String.fromCharCode(...Module.FS.readFile(p))), path)
    .then((b64) => Buffer.from(b64, 'base64'));
const recording = await read('/save/taps.replay');
const pageTable = await read('/save/dorvane.hsc');
// The recording ends with the strip's Quit: its state is taken a moment before.
const inputTimes = recording.toString().split('\n').filter((l) => /^[0-9]+ /.test(l)).map((l) => Number(l.split(' ')[0]));
const endMs = inputTimes.length ? Math.floor(inputTimes.at(-1) / 1000) - 1 : 0;
check(endMs > 0, 'the recording holds no input');
const native = runNative(['--replay', 'taps.replay'], `wait ${endMs}\nstate end.json\n`,
                         { 'taps.replay': recording, 'dorvane.hsc': EMPTY_TABLE });
const nativeEnd = JSON.parse(native.read('end.json'));
check(nativeEnd.screen === 'menu' && JSON.stringify(nativeEnd.highscores) === JSON.stringify(saved.highscores),
      `replayed natively the game ends elsewhere (${nativeEnd.screen}) or with another table: ` +
      JSON.stringify(nativeEnd.highscores.slice(-2)));
// The page's saved file holds the row (20-byte rows: a 16-byte name, a little-endian score).
const rows = [...Array(10).keys()].map((r) => ({ name: pageTable.toString('latin1', r * 20, r * 20 + 16).split('\0')[0],
                                                  score: pageTable.readInt32LE(r * 20 + 16) }));
check(pageTable.length === 200 && rows.some((r) => r.name === NAME && r.score === saved.score),
      `the page's saved table has no row "${NAME}": ${JSON.stringify(rows.slice(-2))}`);
native.remove();

await closeBrowser();
rmSync(tableDir, { recursive: true, force: true });
finish();
