// The program's end as the page reports it: no exit code while the game
// runs, 0 after its orderly end, and for a game that refuses to start (a
// bad command line from the address, a damaged link, the start-up's one
// failure) the native game's exit code, with its own line in the notice bar.
import { spawnSync } from 'node:child_process';
import { NATIVE, check, closeBrowser, finish, openBrowser, siteUrl, tap, waitFor } from './harness.mjs';

const browser = await openBrowser();

// A page opened at an address, started as by a click; the page's notices
// and its exit code once the program has ended (null: it still runs).
async function openAddress(address) {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.goto(siteUrl(address), { waitUntil: 'load' });
    await page.click('#start');
    return page;
}
const ended = (page) => waitFor(page, () => dorvanePage.exitCode !== null && { code: dorvanePage.exitCode,
    notices: dorvaneNotices.shown.filter((n) => n.kind === 'exit' || n.kind === 'replay') }, null, 30000);

// Each refusal against the native game given the same arguments: its exit
// code, and its one line (stderr, or the start-up failure's two lines on
// standard output, as one).
const REFUSALS = [
    { name: 'a seed out of range', address: 'index.html?args=--seed%2070000', args: ['--seed', '70000'],
      kind: 'exit' },
    { name: 'an unknown option', address: 'index.html?args=--frobnicate%20ADLIB', args: ['--frobnicate', 'ADLIB'],
      kind: 'exit' },
    { name: 'a damaged link', address: 'index.html#r=AAAAAAAA', args: ['--replay', 'r=AAAAAAAA'], kind: 'replay' },
    { name: 'the start-up failure', address: 'index.html?args=--far-heap%200', args: ['--far-heap', '0'],
      kind: 'exit' },
];
for (const c of REFUSALS) {
    const native = spawnSync(NATIVE, ['--headless', ...c.args], { encoding: 'utf8', input: '' });
    const said = (native.stderr.trim() || native.stdout.trim().split('\n').join(' '));
    check(native.status !== 0 && said !== '', `${c.name}: the native game did not refuse (${native.status})`);
    const page = await openAddress(c.address);
    const end = await ended(page);
    check(end && end.code === native.status,
          `${c.name}: the page reports exit code ${end && end.code}, the native game ${native.status}`);
    check(end && end.notices.some((n) => n.kind === c.kind && n.text === said),
          `${c.name}: the notice bar does not show the game's line ${JSON.stringify(said)}: ` +
          JSON.stringify(end && end.notices));
    await page.close();
}

// A game that runs has no exit code; its own way out (Alt-X) gives 0 and
// no notice of an end.
{
    const page = await openAddress('index.html?seed=5');
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'title'; }, null, 20000),
          'the game did not start');
    await tap(page, 'Space');
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'menu'; }, null, 20000),
          'the menu did not come');
    check(await page.evaluate(() => dorvanePage.exitCode) === null, 'the page reports an exit code while the game runs');
    await page.keyboard.down('Alt');
    await tap(page, 'x');
    await page.keyboard.up('Alt');
    const end = await ended(page);
    check(end && end.code === 0 && end.notices.length === 0,
          `Alt-X in the menu: the page reports ${JSON.stringify(end)}`);
    await page.close();
}

await closeBrowser();
finish();
