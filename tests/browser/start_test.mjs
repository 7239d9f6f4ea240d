// A player's start in the browser, step by step against the native build's
// frames: the title, the menu, F5 (training mode; the page must not reload),
// F1 (a stage), a pair picked with the mouse, P and the pause picture, and
// Alt-S. Keys and the mouse come as a player's, through the page; each
// frame must appear on the canvas exactly as the native headless run of
// the same input shows it (the frames are watched as they are shown: the
// pause picture pulses). In the pause, the browser's own keys (F1 help,
// F3 find, F5 reload, F10 and Alt menus, Backspace back) are suppressed while
// the canvas has the focus, and only then.
import { check, tap, closeBrowser, finish, gameState, openBrowser, openGame, runNative, screenPoint, sleep,
         waitFor, waitForShown, watchFrames } from './harness.mjs';

const ARGS = ['--seed', '1001', 'ADLIB'];
// Two stones of one code on the first stage of this seed, by screen pixel.
const PAIR = [[56, 66], [72, 66]];

const native = runNative(ARGS, `
wait 2500
shot title.png
key Space
wait 3500
shot menu.png
key F5
wait 300
state training.json
key F1
wait 3500
shot stage.png
state stage.json
mouse ${PAIR[0][0]} ${PAIR[0][1]}
click left
wait 300
shot marked.png
mouse ${PAIR[1][0]} ${PAIR[1][1]}
click left
wait 1500
shot picked.png
state picked.json
key P
wait 2000
shot pause.png
key P
wait 500
key Alt-S
wait 300
state music.json
`);
const nativeState = (name) => JSON.parse(native.read(name));

await openBrowser();
const page = await openGame({ args: ARGS });
await watchFrames(page);
await page.click('#start');

async function expectFrame(name) {
    check(await waitForShown(page, native.read(name)), `${name}: the page never showed the native frame`);
}

await expectFrame('title.png');
await tap(page, 'Space');
await expectFrame('menu.png');

await page.evaluate(() => { window.notReloaded = true; });
await tap(page, 'F5');
const training = await waitFor(page, () => { const s = dorvanePage.state(); return s && s.training_mode === 1 && s; });
check(training && nativeState('training.json').training_mode === 1, 'F5 did not switch training mode on');
check(await page.evaluate(() => window.notReloaded === true), 'F5 reloaded the page');

await tap(page, 'F1');
await expectFrame('stage.png');
const stage = await gameState(page);
check(stage && JSON.stringify(stage.board) === JSON.stringify(nativeState('stage.json').board),
      'the stage\'s board differs from the native one of the same seed');

for (const [index, [x, y]] of PAIR.entries()) {
    const point = await screenPoint(page, x, y);
    await page.mouse.click(point.x, point.y, { delay: 50 });
    await expectFrame(index === 0 ? 'marked.png' : 'picked.png');
}
const picked = await gameState(page);
check(picked && picked.remaining_stones === nativeState('picked.json').remaining_stones &&
      picked.remaining_stones === stage.remaining_stones - 2,
      `the mouse pick did not remove the pair (${picked && picked.remaining_stones} stones left)`);

// The pick's message and sound pass before the play loop reads keys again
// (native: the 1500 ms after the click).
await sleep(1500);
await tap(page, 'p');
await expectFrame('pause.png');

// The browser's own keys, with the canvas focused and without: a listener of
// the window's sees each key after the canvas's handler. F5 never reloads a
// running game, focused or not.
await page.evaluate(() => {
    window.seenKeys = [];
    window.addEventListener('keydown', (event) => window.seenKeys.push([event.code, event.defaultPrevented]));
});
const BROWSER_KEYS = ['F1', 'F3', 'F5', 'F10', 'Backspace', 'Alt'];
for (const focused of [true, false]) {
    await page.evaluate((f) => {
        window.seenKeys.length = 0;
        if (f) document.getElementById('screen').focus(); else document.activeElement.blur();
    }, focused);
    for (const key of BROWSER_KEYS) await tap(page, key);
    const seen = await page.evaluate(() => window.seenKeys);
    for (const key of BROWSER_KEYS) {
        const entry = seen.find(([code]) => code.startsWith(key));
        const prevented = focused || key === 'F5';
        check(entry && entry[1] === prevented,
              `${key} with the canvas ${focused ? 'focused' : 'not focused'}: default ${entry && entry[1] ? '' : 'not '}prevented`);
    }
}
check(await page.evaluate(() => window.notReloaded === true), 'a key reloaded the page');
await page.focus('#screen');
const paused = await gameState(page);
check(paused && paused.screen === 'pause', `the pause did not hold through the browser's keys (${paused && paused.screen})`);

// The context menu stays closed over the canvas.
check(await page.evaluate(() => !document.getElementById('screen').dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))),
      'the context menu was not suppressed over the canvas');

await tap(page, 'p');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'play'; }),
      'P did not end the pause');
await sleep(500);
await page.keyboard.down('Alt');
await tap(page, 's');
await page.keyboard.up('Alt');
const music = await waitFor(page, () => { const s = dorvanePage.state(); return s && s.music_on === 0 && s; });
check(music && nativeState('music.json').music_on === 0, 'Alt-S did not switch the music off');

native.remove();
await closeBrowser();
finish();
