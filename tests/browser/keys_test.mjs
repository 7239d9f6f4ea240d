// The game's keys in the page, step by step against the native build doing
// the same: F3 (the highscores) and Escape back, F2 (Game B), Backspace (a
// joker), F10 (the stage given up), Alt-X (the game ends, and the page says
// so). Each step's state (screen, game, joker) must be the native one's.
import { check, closeBrowser, finish, gameState, openBrowser, openGame, runNative, sleep, tap,
         waitFor } from './harness.mjs';

const STEPS = [
    { keys: ['Space'], settle_ms: 3500 },
    { keys: ['F3'], settle_ms: 2500 },
    { keys: ['Escape'], settle_ms: 3000 },
    { keys: ['F2'], settle_ms: 3500 },
    { keys: ['Backspace'], settle_ms: 500 },
    { keys: ['F10'], settle_ms: 3000 },
];
const FIELDS = ['screen', 'game_mode', 'stage_running', 'joker_armed', 'jokers_left'];

let script = 'wait 2500\n';
STEPS.forEach((step, i) => {
    for (const key of step.keys) script += `key ${key}\n`;  // the page's names are the script's here
    script += `wait ${step.settle_ms}\nstate step${i}.json\n`;
});
script += 'key Alt-X\nwait 3000\n';
const native = runNative(['--seed', '1001', 'ADLIB'], script);

await openBrowser();
const page = await openGame({ args: ['--seed', '1001', 'ADLIB'] });
await page.click('#start');
await sleep(2500);
for (const [i, step] of STEPS.entries()) {
    for (const key of step.keys) await tap(page, key);
    const expected = JSON.parse(native.read(`step${i}.json`));
    const pick = (s) => JSON.stringify(FIELDS.map((f) => s[f]));
    const seen = await waitFor(page, (want) => {
        const s = dorvanePage.state();
        return s && JSON.stringify(want.fields.map((f) => s[f])) === want.value && s;
    }, { fields: FIELDS, value: pick(expected) }, step.settle_ms + 5000);
    const now = seen || await gameState(page);
    check(seen, `${step.keys.join(' ')}: ${pick(now || {})} in the page, ${pick(expected)} natively`);
}
await page.keyboard.down('Alt');
await tap(page, 'x');
await page.keyboard.up('Alt');
check(await waitFor(page, () => dorvanePage.closedMs !== null), 'Alt-X did not end the game');
check(await page.evaluate(() => dorvanePage.exitCode === 0 && !document.getElementById('ended').hidden),
      'the page did not say that the game ended (exit code 0)');
native.remove();
await closeBrowser();
finish();
