// A tab sent to the background pauses a running stage, as the window's lost
// focus does; in the menu it types nothing, and coming back types nothing.
import { check, tap, closeBrowser, finish, gameState, openBrowser, openGame, sleep, waitFor } from './harness.mjs';

const browser = await openBrowser();
const page = await openGame({ args: ['--seed', '1001', 'ADLIB'] });
await page.click('#start');
await sleep(2500);
await tap(page, 'Space');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'menu'; }), 'no menu');

async function toBackground() {
    const other = await browser.newPage();
    await other.bringToFront();
    check(await waitFor(page, () => document.visibilityState === 'hidden'), 'the game\'s tab never went to the background');
    return other;
}
async function toFront(other) {
    await page.bringToFront();
    await other.close();
    check(await waitFor(page, () => document.visibilityState === 'visible'), 'the game\'s tab never came back');
}

// In the menu: the tab goes and comes, the menu stays.
let other = await toBackground();
await sleep(500);
await toFront(other);
await sleep(500);
let state = await gameState(page);
check(state && state.screen === 'menu', `the menu did not stay while the tab was away (${state && state.screen})`);

// In a stage: the tab goes, the stage pauses; it comes back still paused.
await tap(page, 'F1');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'play' && s.stage_running; }),
      'the stage did not start');
await sleep(3000);
other = await toBackground();
const paused = await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'pause' && s; }, null, 10000);
check(paused, 'the stage did not pause when its tab went to the background');
await toFront(other);
await sleep(1000);
state = await gameState(page);
check(state && state.screen === 'pause', `coming back ended the pause (${state && state.screen})`);
await closeBrowser();
finish();
