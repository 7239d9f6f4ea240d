// A click as quick as a touchpad's tap: the press and the release reach the
// page in one batch of events, before the game has looked at the button.
// The host's input policy holds the release back until the game has seen
// the press, so the stone is marked all the same.
import { check, closeBrowser, finish, openBrowser, openGame, screenPoint, sleep, tap, waitFor } from './harness.mjs';

await openBrowser();
const page = await openGame({ args: ['--seed', '1001', 'ADLIB'] });
await page.click('#start');
const screenIs = (name) => waitFor(page, (n) => { const s = dorvanePage.state(); return s && s.screen === n; }, name, 30000);
check(await screenIs('title'), 'the title never came');
await tap(page, 'Space');
check(await screenIs('menu'), 'the menu never came');
await tap(page, 'F1');
check(await screenIs('play'), 'F1 started no stage');
await sleep(3000);

const cdp = await page.createCDPSession();
const at = await screenPoint(page, 56, 66);  // a stone of this seed's first board
await page.mouse.move(at.x, at.y);
await sleep(200);
// Both events sent without waiting for the first to be handled.
const event = (type) => cdp.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
await Promise.all([event('mousePressed'), event('mouseReleased')]);
check(await waitFor(page, () => dorvanePage.state().marked_cell >= 0, null, 5000),
      'a press and release in one batch marked no stone');
await closeBrowser();
finish();
