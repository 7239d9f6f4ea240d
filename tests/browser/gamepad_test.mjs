// A gamepad is joystick A. There is no gamepad on this machine, so the page
// is given one at the Gamepad API (navigator.getGamepads and the
// connect/disconnect events), moved by the test as a hand would: the stage
// finds it when both buttons are pressed (the game's calibration), its
// stick or its d-pad (one stage each) steers the cursor, A marks the stone
// under it, and unplugging it takes the joystick away again.
import { check, closeBrowser, finish, openBrowser, openGame, sleep, tap, waitFor } from './harness.mjs';

const FAKE_PAD = () => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
    const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0], buttons };
    let plugged = false;
    navigator.getGamepads = () => [plugged ? pad : null, null, null, null];
    const announce = (type) => { const event = new Event(type); event.gamepad = pad; window.dispatchEvent(event); };
    window.testPad = {
        plug: (on) => { plugged = on; pad.connected = on; announce(on ? 'gamepadconnected' : 'gamepaddisconnected'); },
        stick: (x, y) => { pad.axes[0] = x; pad.axes[1] = y; pad.timestamp++; },
        button: (b, down) => { pad.buttons[b].pressed = down; pad.buttons[b].value = down ? 1 : 0; pad.timestamp++; },
    };
};
const MOVES = [
    { name: 'the left stick', press: () => testPad.stick(1, 0), release: () => testPad.stick(0, 0) },
    { name: 'the d-pad', press: () => testPad.button(15, true), release: () => testPad.button(15, false) },
];

const browser = await openBrowser();
for (const move of MOVES) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(FAKE_PAD);
    await openGame({ args: ['--seed', '1001'] }, page);
    await page.click('#start');
    await sleep(2500);
    await tap(page, 'Space');
    await sleep(3500);
    await tap(page, 'F1');
    const state = () => page.evaluate(() => dorvanePage.state());
    const until = (fn) => waitFor(page, fn, null, 8000);
    check(await until(() => { const s = dorvanePage.state(); return s && s.screen === 'play' && s.stage_running; }),
          `${move.name}: no stage`);
    await sleep(3500);

    await page.evaluate(() => testPad.plug(true));
    await sleep(300);
    check((await state()).joy_present === 0, `${move.name}: the stick counted before the calibration found it`);
    await page.evaluate(() => { testPad.button(0, true); testPad.button(1, true); });
    await sleep(300);
    await page.evaluate(() => { testPad.button(0, false); testPad.button(1, false); });
    check(await until(() => dorvanePage.state().joy_present === 1), `${move.name}: both buttons did not calibrate the stick`);

    check((await state()).marked_cell === -1, `${move.name}: a stone was marked before A`);
    await page.evaluate(move.press);
    await sleep(250);
    await page.evaluate(move.release);
    await sleep(300);
    await page.evaluate(() => testPad.button(0, true));
    await sleep(150);
    await page.evaluate(() => testPad.button(0, false));
    check(await until(() => dorvanePage.state().marked_cell >= 0), `${move.name} then A: no stone marked`);

    await page.evaluate(() => testPad.plug(false));
    check(await until(() => dorvanePage.state().joy_present === 0), `${move.name}: unplugging left the joystick in the game`);
    await page.close();
}
await closeBrowser();
finish();
