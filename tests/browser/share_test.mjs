// The deal beside the picture and the replay link in the page: a recorded
// game's link plays back in the page to the same final state and frame as
// the native replay; the link's own controls run it to its end; another
// build's link and a damaged one are refused with the game's one line in
// the page; a game the page recorded gives the link the native game makes
// of the same recording; the page's deal of the day is the game's function.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { check, closeBrowser, finish, frameHash, openBrowser, pngPixels, runInBrowser, runNative, siteUrl,
         SOURCE, NATIVE, waitFor } from './harness.mjs';

const CORPUS = join(SOURCE, 'tests', 'replays');
const STEM = 'game_a_mouse';
const replay = readFileSync(join(CORPUS, STEM + '.replay'));
const recordedState = readFileSync(join(CORPUS, STEM + '.state.json')).toString();
const recordedFrame = readFileSync(join(CORPUS, STEM + '.frame')).toString().trim();
const replaySeed = Number(/^seed ([0-9]+)$/m.exec(replay.toString())[1]);

function nativeLink(bytes) {
    const native = runNative([], 'quit\n', { 'game.replay': bytes });
    const link = execFileSync(NATIVE, ['--link', 'game.replay'], { cwd: native.dir, encoding: 'utf8' }).trim();
    native.remove();
    return link;
}
const link = nativeLink(replay);
check(link.startsWith('r='), 'the native --link printed ' + link.slice(0, 40));

// The moment of the player's close, in ms: where the recording took its state and frame.
const closeLine = replay.toString().split('\n').find((l) => /^[0-9]/.test(l) && l.includes(' close'));
const endMs = Math.floor(Number(closeLine.split(' ')[0]) / 1000);

const browser = await openBrowser();

// A page opened at an address, started as by a click.
async function openAddress(address) {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.evaluateOnNewDocument(() => { window.DORVANE_AUTOSTART = true; });
    await page.goto(siteUrl(address), { waitUntil: 'load' });
    return page;
}

// ---- the link through the web build's --replay: the same end, byte for byte --
{
    const script = `wait ${endMs}\nstate /work/end.json\nshot /work/end.png\n`;
    const web = await runInBrowser(['--replay', link], script);
    check((await web.read('/work/end.json')).toString() === recordedState,
          'the link replayed in the page ends in another state than the recording');
    check(frameHash(await pngPixels(web.page, await web.read('/work/end.png'))) === recordedFrame,
          'the link replayed in the page ends on another frame than the recording');
    await web.close();
}

// ---- the address #r=...: played live, paced by the page's controls --------
{
    const page = await openAddress('index.html#' + link);
    await waitFor(page, () => dorvanePage.started && !document.getElementById('replay-controls').hidden);
    check(await page.evaluate(() => document.getElementById('pace1').getAttribute('aria-pressed')) === 'true',
          'a replay link does not start at 1x');
    await waitFor(page, () => dorvaneDeal.seed !== null);
    check(await page.evaluate(() => dorvaneDeal.seed) === replaySeed, 'the link\'s seed is not shown');
    // Paused, the game's picture and state stand still.
    await page.click('#pause');
    await new Promise((done) => setTimeout(done, 300));
    const before = JSON.stringify(await page.evaluate(() => dorvanePage.state()));
    await new Promise((done) => setTimeout(done, 600));
    check(JSON.stringify(await page.evaluate(() => dorvanePage.state())) === before, 'a paused replay went on');
    await page.click('#to-end');
    const closed = await waitFor(page, () => dorvanePage.closedMs !== null, null, 120000);
    check(closed, 'the replay of the link did not reach its end');
    check(JSON.stringify(await page.evaluate(() => dorvanePage.state())) === JSON.stringify(JSON.parse(recordedState)),
          'the link played to its end in the page ends in another state than the recording');
    const visible = await page.evaluate(() => ({
        share: !document.getElementById('share').hidden,
        controls: !document.getElementById('replay-controls').hidden,
        link: dorvaneDeal.link,
    }));
    check(!visible.controls, 'the replay controls stay after the replay ended');
    check(visible.share && visible.link === link, 'a link watched to its end cannot be shared on');
    await page.close();
}

// ---- links that cannot play here: refused, with the game's line in the page --
{
    // Another build's recording: its version line names a foreign fingerprint.
    const lines = replay.toString().split('\n');
    const foreign = nativeLink([lines[0], 'version 1.0.0 0b1b1b24737f', ...lines.slice(1)].join('\n'));
    const refusal = spawnSync(NATIVE, ['--headless', '--replay', foreign], { encoding: 'utf8' });
    check(refusal.status === 2 && /recorded with DORVANE 1\.0\.0 \(0b1b1b24737f\)/.test(refusal.stderr),
          'the native game does not refuse another build\'s link: ' + refusal.stderr);
    const middle = Math.floor(link.length / 2);
    const damaged = link.slice(0, middle) + (link[middle] === 'A' ? 'B' : 'A') + link.slice(middle + 1);
    for (const [what, text, line] of [['another build\'s link', foreign, refusal.stderr.trim()],
                                      ['a damaged link', damaged, null]]) {
        const page = await openAddress('index.html#' + text);
        const shown = await waitFor(page, () => dorvaneNotices.shown.find((n) => n.kind === 'replay'));
        check(shown && shown.text.startsWith('dorvane: the replay link') && (line === null || shown.text === line),
              `${what} is not refused in the page with the game's line: ${JSON.stringify(shown)}`);
        check(await page.evaluate(() => dorvanePage.frames) === 0, `${what} showed a picture`);
        await page.close();
    }
}

// ---- a game the page recorded: its link is the native game's of the file ----
{
    const script = 'wait 3000\nkey Enter\nwait 2000\nmouse 160 100\nclick left\nwait 1500\nquit\n';
    const web = await runInBrowser(['--seed', '4321', '--record', '/work/game.replay'], script);
    const pageLink = await web.page.evaluate(() => dorvaneDeal.link);
    const recording = await web.read('/work/game.replay');
    check(pageLink !== null && pageLink === nativeLink(recording),
          'the page\'s link of its recording is not the native game\'s');
    check(await web.page.evaluate(() => !document.getElementById('share').hidden), '"Share this game" is not shown');
    const address = await web.page.evaluate(() => dorvaneDeal.share(dorvaneDeal.link));
    check(address.endsWith('#' + pageLink), 'the shared address does not hold the link: ' + address);
    await web.close();
}

// ---- the page's deal of the day is the game's own function ------------------
{
    // The page's function against the game's (compiled into the page), and
    // the values the native tests work out by hand.
    const page = await openAddress('index.html?seed=777');
    await waitFor(page, () => dorvanePage.started && typeof Module._dorvane_daily_seed === 'function');
    for (const [year, month, day, seed] of [[1969, 12, 31, 25033], [2000, 2, 29, 11960], [2100, 3, 1, 39907]]) {
        const got = await page.evaluate((y, m, d) => [dorvanePage.dailySeed(y, m, d), Module._dorvane_daily_seed(y, m, d)],
                                        year, month, day);
        check(got[0] === seed && got[1] === seed, `the deal of ${year}-${month}-${day}: page ${got[0]}, game ${got[1]}, ` +
              `expected ${seed}`);
    }
    await page.close();
}

await closeBrowser();
finish();
