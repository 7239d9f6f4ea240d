// A worklet that stops taking the sound's records for a while (its
// AudioContext suspended, as a phone's page in the background may have it
// while its scripts run on): the page refuses what it has no room for, the
// game keeps the changes as their latest values, and once the worklet takes
// records again its chip is brought to them. Nothing is lost: at the end
// the worklet's chip has the machine's OPL2 registers.
import { check, closeBrowser, finish, openBrowser, openGame, serveFiles, sleep,
         waitFor } from './harness.mjs';

// The menu's song plays on; the test pauses the game (the replay controls'
// pace 0, which leaves the machine's registers as they are) soon after the
// worklet runs again, before the song rewrites what the worklet missed.
const SCRIPT = 'wait 2500\nkey Space\nwait 60000\nquit\n';
// The timer registers are the machine's alone: the synthesiser never sees them.
const TIMER_REGISTERS = new Set([0x02, 0x03, 0x04]);

const browser = await openBrowser();
// The ring does not fill in those seconds, but a worklet that took nothing
// for a second has stopped; with messages, a small bound (260 records, the
// least) is passed.
const CASES = [
    { name: 'the ring', audioMessages: false, ringRecords: 0 },
    { name: 'messages', audioMessages: true, ringRecords: 260 },
];
for (const { name, audioMessages, ringRecords } of CASES) {
    const page = await browser.newPage();
    // The page's own AudioContext, kept where the test can suspend it.
    await page.evaluateOnNewDocument(() => {
        const Context = window.AudioContext;
        window.AudioContext = class extends Context {
            constructor(options) {
                super(options);
                window.dorvaneTestContext = this;
            }
        };
    });
    await openGame({ args: ['--seed', '7', 'ADLIB', '--script', '/work/script.txt'],
                     files: serveFiles({ 'script.txt': SCRIPT }), audioMessages, ringRecords }, page);
    await page.click('#start');
    check(await waitFor(page, () => dorvanePage.audioStats && dorvanePage.audioStats.rendered > 0, null, 10000),
          `${name}: the worklet never rendered`);
    await sleep(2000);  // into the menu's music
    const refusedBefore = await page.evaluate(() => window.dorvaneTestContext.suspend().then(() => dorvanePage.audioRefused));
    await sleep(6000);
    const refused = await page.evaluate(() => dorvanePage.audioRefused);
    check(refused > refusedBefore,
          `${name}: no hand-over was refused while the worklet stood still, the case shows nothing`);
    const taken = await page.evaluate(() => window.dorvaneTestContext.resume().then(() => dorvanePage.audioStats.taken));
    check(await waitFor(page, (n) => dorvanePage.audioStats.taken !== n, taken, 5000),
          `${name}: the worklet took no records after the context resumed`);
    await page.evaluate(() => Module._dorvane_set_pace(0));
    await sleep(1200);  // the last records taken, and the worklet's report after them
    const stats = await page.evaluate(() => dorvanePage.audioStats);
    const machine = await page.evaluate(() => dorvanePage.machineRegisters());
    const worklet = await page.evaluate(() => dorvanePage.workletRegisters());
    const differ = [];
    for (let reg = 0; reg < 256; ++reg)
        if (!TIMER_REGISTERS.has(reg) && machine[reg] !== worklet[reg])
            differ.push(`${reg.toString(16)}h: ${worklet[reg]} for ${machine[reg]}`);
    console.log(`${name}:`, JSON.stringify({ refusedBefore, refused, taken, stats, differ }));
    check(machine.some((value, reg) => value !== 0 && !TIMER_REGISTERS.has(reg)),
          `${name}: the machine's OPL2 was never written, the case shows nothing`);
    check(differ.length === 0, `${name}: the worklet's chip differs from the machine's OPL2: ${differ.join(', ')}`);
    check(stats.lost === 0, `${name}: the worklet lost ${stats.lost} records`);
    await page.close();
}
await closeBrowser();
finish();
