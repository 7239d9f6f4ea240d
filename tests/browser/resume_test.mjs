// A game that survives a killed tab: the page keeps the running game's
// recording in IndexedDB; a page killed mid-stage (its target closed over
// CDP, no beforeunload) offers "Continue the interrupted game" at the next
// start, which plays the game to the state of the last write, hands over
// to live input there and takes the slot away; declining takes it away too, and a game that ends by its own
// keys leaves none.
import { check, closeBrowser, finish, openBrowser, siteUrl, sleep, tap, waitFor } from './harness.mjs';

const browser = await openBrowser();
const slotText = (page) => page.evaluate(() => dorvaneResumeSlot.read().then((found) => found && found.text));

async function open(address = 'index.html?seed=1001') {
    const page = await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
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

// ---- a game given up leaves no slot once it is over ------------------------
{
    const { page } = await pausedStage();
    await tap(page, 'KeyP');
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'play' && s.stage_running; },
                        null, 10000), 'the stage did not go on');
    await tap(page, 'F10');
    check(await screenIs(page, 'out_of_time'), 'F10 did not give the stage up');
    await tap(page, 'Space');
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && ['game_over', 'name_entry', 'highscores',
                                                                            'menu'].includes(s.screen); }, null, 20000),
          'giving up did not end the game');
    check(await waitFor(page, () => dorvaneResumeSlot.read().then((found) => found === null), null, 5000),
          'a game that is over left a slot');
    await page.close();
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
