// A game that survives a killed tab: the page keeps the running game's
// recording in IndexedDB while a game is under way (from its first stage to
// the menu, its game over and name entry included); a page killed then (its
// target closed over CDP, no beforeunload) offers "Continue the interrupted
// game" at the next start, which plays the game to the state of the last
// write, hands over to live input there and takes the slot away; declining
// takes it away too, a game back at the menu and a game that ends by its
// own keys leave none.
import { check, closeBrowser, finish, openBrowser, serveFiles, siteUrl, sleep, tableBelowZero, tap, waitFor } from './harness.mjs';

const browser = await openBrowser();
const slotText = (page) => page.evaluate(() => dorvaneResumeSlot.read().then((found) => found && found.text));

async function open(address = 'index.html?seed=1001', files = {}) {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.evaluateOnNewDocument((f) => { window.DORVANE_FILES = f; }, files);
    await page.goto(siteUrl(address), { waitUntil: 'load' });
    await page.evaluate(() => dorvaneDeal.resumeOffered);
    return page;
}
const screenIs = (page, screen) => waitFor(page, (s) => { const t = dorvanePage.state(); return t && t.screen === s; },
                                           screen, 20000);

// A stage started and paused: its state, once the slot holds all of its recording.
async function pausedStage() {
    const page = await open();
    await page.click('#start');
    await sleep(2500);
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'no menu');
    await tap(page, 'F1');
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'play' && s.stage_running; },
                        null, 20000), 'the stage did not start');
    await sleep(1500);
    return { page, state: await pauseAndKeep(page) };
}
// Pauses the running stage and waits until the slot holds all of its
// recording: the state then is what a continued game must reach.
async function pauseAndKeep(page) {
    await tap(page, 'KeyP');
    check(await screenIs(page, 'pause'), 'the stage did not pause');
    check(await waitFor(page, () => dorvaneResumeSlot.last !== null && dorvaneResumeSlot.last === dorvaneDeal.recordingSoFar(),
                        null, 10000), 'the slot never held the whole recording');
    return page.evaluate(() => dorvanePage.state());
}
// The table a stage given up at once enters: its game over leads to the name entry.
const lowTable = () => ({ '/save/dorvane.hsc': serveFiles({ 'dorvane.hsc': tableBelowZero() })['/work/dorvane.hsc'] });
// Whether the slot, once the keep loop (once a second) has looked at least
// twice at the screen shown now, holds the whole recording as it is.
async function slotHoldsAll(page) {
    await sleep(2500);
    return waitFor(page, () => dorvaneDeal.recordingSoFar() !== null &&
                               dorvaneResumeSlot.read().then((found) => found !== null &&
                                                                       found.text === dorvaneDeal.recordingSoFar()),
                   null, 10000);
}
// A stage given up (F10) with the low table: the page at the name entry,
// once the slot holds the game as far as it went.
async function atTheNameEntry() {
    const page = await open('index.html?seed=1001', lowTable());
    await page.click('#start');
    await sleep(2500);
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'no menu');
    await tap(page, 'F1');
    check(await screenIs(page, 'play'), 'F1 started no stage');
    await sleep(1500);
    await tap(page, 'F10');
    check(await screenIs(page, 'out_of_time'), 'F10 did not give the stage up');
    await tap(page, 'Space');
    check(await screenIs(page, 'name_entry'), 'the game over did not lead to the name entry');
    check(await slotHoldsAll(page), 'a game at its name entry is not kept');
    return page;
}
async function kill(page) {
    const session = await browser.target().createCDPSession();
    await session.send('Target.closeTarget', { targetId: page.target()._targetId });
    await session.detach();
}
async function answer(page, label) {
    const offered = await waitFor(page, () => dorvaneNotices.shown.some((n) => n.kind === 'resume'));
    check(offered, 'the interrupted game is not offered');
    if (!offered) return;
    await page.evaluate((l) => [...document.querySelectorAll('#notices button')].find((b) => b.textContent === l).click(),
                        label);
}

// ---- continued: the game stands where the last write left it ---------------
// Continued twice: a continued game is kept again as it goes on, so a second
// interruption loses no more than the first.
{
    let { page, state } = await pausedStage();
    for (const round of ['first', 'second']) {
        await kill(page);
        const again = await open();
        const interrupted = await slotText(again);
        await answer(again, 'Continue the interrupted game');
        const reached = await waitFor(again, (s) => JSON.stringify(dorvanePage.state()) === s, JSON.stringify(state), 60000);
        check(reached, `the ${round} continued game did not reach the state of the last write: ` +
              JSON.stringify(await again.evaluate(() => dorvanePage.state())).slice(0, 300));
        // From there it is live: P goes on with the stage, which is kept again.
        await tap(again, 'KeyP');
        check(await waitFor(again, () => { const s = dorvanePage.state(); return s && s.screen === 'play' && s.stage_running; },
                            null, 10000), `the ${round} continued game does not play on live`);
        await sleep(1500);
        state = await pauseAndKeep(again);
        // The slot now holds the continued game as far as it went, not the
        // interrupted one, which cannot be taken up a second time.
        const kept = await slotText(again);
        check(kept !== null && interrupted !== null && kept.length > interrupted.length,
              `after the ${round} continuation the slot does not hold the game played on`);
        page = again;
    }
    await page.close();
}

// ---- declined: the slot goes, and the next start offers nothing -------------
{
    const { page } = await pausedStage();
    await kill(page);
    const again = await open();
    check(await slotText(again) !== null, 'a killed tab left no slot');
    await answer(again, 'Decline');
    check(await waitFor(again, () => dorvaneResumeSlot.read().then((found) => found === null)),
          'declining did not delete the slot');
    await again.close();
    const third = await open();
    await sleep(300);
    check(!(await third.evaluate(() => dorvaneNotices.shown.some((n) => n.kind === 'resume'))),
          'a declined game is offered again');
    await third.close();
}

// ---- a game given up is kept through its end, and goes at the menu ---------
// As natively: the game over, the name entry and the table are still the
// game's, so its slot stays until the menu is back.
{
    const page = await atTheNameEntry();
    for (const c of 'ANN') await tap(page, 'Key' + c);
    await tap(page, 'Enter');
    check(await screenIs(page, 'highscores'), 'Enter did not end the name entry');
    check(await slotHoldsAll(page), 'the table after a game over is not kept');
    await tap(page, 'Space');
    check(await screenIs(page, 'menu'), 'the table did not lead back to the menu');
    check(await waitFor(page, () => dorvaneResumeSlot.read().then((found) => found === null), null, 5000),
          'a game back at the menu left a slot');
    await page.close();
}

// ---- killed at the name entry: continued, the name entry comes again -------
// Its highscore is not lost: the continued game stands at the name entry
// as it was, and is kept there again.
{
    const page = await atTheNameEntry();
    const state = await page.evaluate(() => dorvanePage.state());
    await kill(page);
    const again = await open();
    await answer(again, 'Continue the interrupted game');
    const reached = await waitFor(again, (s) => JSON.stringify(dorvanePage.state()) === s, JSON.stringify(state), 60000);
    check(reached && state.screen === 'name_entry', 'the continued game did not reach the name entry: ' +
          JSON.stringify(await again.evaluate(() => dorvanePage.state())).slice(0, 300));
    check(await slotHoldsAll(again), 'the continued game at its name entry is not kept again');
    await again.close();
}

// ---- a game ended by its own keys leaves no slot ----------------------------
{
    const { page } = await pausedStage();
    await page.keyboard.down('Alt');
    await tap(page, 'KeyX');
    await page.keyboard.up('Alt');
    check(await waitFor(page, () => dorvanePage.closedMs !== null, null, 20000), 'Alt-X did not end the game');
    check(await waitFor(page, () => dorvaneResumeSlot.read().then((found) => found === null)),
          'a game ended by its own keys left a slot');
    await page.close();
}

await closeBrowser();
finish();
