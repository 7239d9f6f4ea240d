// What the player cannot see on the picture, beside it in the page: the
// status line says "Training mode" from F5 in the menu on, the jokers left
// in a stage and "Joker armed" once one is called; the tab's title says
// training mode too.
import { check, closeBrowser, finish, openBrowser, openGame, sleep, tap, waitFor } from './harness.mjs';

await openBrowser();
const page = await openGame({ args: ['--seed', '7'] });
await page.click('#start');
await waitFor(page, () => dorvanePage.state() && dorvanePage.state().screen === 'title');
await tap(page, 'Space');
check(await waitFor(page, () => dorvanePage.state().screen === 'menu'), 'the menu never came');
const status = () => page.evaluate(() => ({
    text: document.getElementById('status').textContent,
    hidden: document.getElementById('status').hidden,
    title: document.title,
}));
await sleep(600);
let now = await status();
check(now.hidden && now.title === 'DORVANE', `in the menu the status line says "${now.text}", the title "${now.title}"`);

const says = (text) => waitFor(page, (t) => document.getElementById('status').textContent === t, text, 5000);
await tap(page, 'F5');
check(await says('Training mode'), `after F5 the status line says "${(await status()).text}"`);
now = await status();
check(!now.hidden && now.title === 'DORVANE - Training mode', `after F5 the title is "${now.title}"`);

await tap(page, 'F1');
check(await waitFor(page, () => dorvanePage.state().screen === 'play', null, 10000), 'the stage never began');
check(await says('Training mode\n2 jokers left'), `in the stage the status line says "${(await status()).text}"`);
await tap(page, 'Backspace');
check(await says('Training mode\n1 joker left\nJoker armed'),
      `after a joker's call the status line says "${(await status()).text}"`);
await closeBrowser();
finish();
