// The deal in the page: ?seed=N deals the first board --seed N deals
// natively, shows the seed beside the picture with "Same deal again"; the
// page's deal of the day is the native function's for fixed dates, and
// ?daily deals today's.
import { check, closeBrowser, finish, openBrowser, openGame, runNative, sleep, tap, waitFor } from './harness.mjs';

// The values of pc/daily_seed.h, as tests/pc/daily_seed_test.cpp has them.
const DAILY = [[2000, 2, 29, 11960], [2024, 12, 31, 60360], [2027, 1, 3, 61251], [1970, 1, 1, 0]];

const native = runNative(['--seed', '1001', 'ADLIB'],
                         'wait 2500\nkey Space\nwait 3500\nkey F1\nwait 3500\nstate stage.json\n');
const board = JSON.stringify(JSON.parse(native.read('stage.json')).board);

await openBrowser();
const page = await openGame({ query: '?seed=1001' });
for (const [year, month, day, seed] of DAILY) {
    const got = await page.evaluate((y, m, d) => dorvanePage.dailySeed(y, m, d), year, month, day);
    check(got === seed, `the page's seed of ${year}-${month}-${day} is ${got}, natively ${seed}`);
}
await page.click('#start');
await sleep(2500);
await tap(page, 'Space');
await sleep(3500);
await tap(page, 'F1');
const dealt = await waitFor(page, (want) => {
    const s = dorvanePage.state();
    return s && s.stage_running === 1 && JSON.stringify(s.board) === want;
}, board, 15000);
check(dealt, '?seed=1001 dealt another first board than --seed 1001 natively');
const shown = await page.evaluate(() => ({
    seed: document.getElementById('deal-seed').textContent,
    again: document.getElementById('deal-again').getAttribute('href'),
    againShown: !document.getElementById('deal-again').hidden,
    daily: document.getElementById('deal-daily').getAttribute('href'),
}));
check(shown.seed === 'Seed 1001', `beside the picture: "${shown.seed}"`);
check(shown.againShown && shown.again === '?seed=1001', `"Same deal again" leads to ${shown.again}`);
check(shown.daily === '?daily', `"Deal of the day" leads to ${shown.daily}`);
await page.close();

const daily = await openGame({ query: '?daily' });
await daily.click('#start');
const today = await waitFor(daily, () => dorvanePage.seed !== null && {
    seed: dorvanePage.seed,
    expected: dorvanePage.dailySeed(new Date().getUTCFullYear(), new Date().getUTCMonth() + 1, new Date().getUTCDate()),
}, null, 15000);
check(today && today.seed === today.expected, `?daily dealt seed ${today && today.seed}, today's is ${today && today.expected}`);
native.remove();
await closeBrowser();
finish();
