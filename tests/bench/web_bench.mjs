// The web build's figures beside the native window's, on this machine:
//   the download (every file of the folder, gzip -9, and their sum),
//   the first frame (page load event to the first frame on the canvas, the
//     game started at the load event; median of N runs), and after the
//     player's click on a page whose processor is slowed 4 times,
//   a tap on a stone to its mark on the canvas (an emulated phone: from the
//     finger's lift to the frame that shows the stone marked, median),
//   a key during a stage to the canvas's next changed frame (the key event's
//     time to the requestAnimationFrame timestamp of the frame that shows
//     the change; median and 90th percentile),
//   the audio latency on the menu (the worklet's queue, on average; what the
//     browser's output adds, as the browser says it, beside it) and the
//     underruns,
//   a 10-minute game kept in the page's slot of an interrupted game: from
//     the click on "Continue the interrupted game" to the paused stage on
//     the canvas at the end of its recording (median), and its link's length,
//   processor use while the menu waits with FM music: the whole browser
//     (every chromium process: page, audio, GPU, browser), the page's main
//     thread alone (Chrome's TaskDuration: the game, the page, drawing), and the native
//     window (the game process, on an Xvfb of its own, SDL's dummy audio),
//     each over the same 6 s of the menu (and again 12 s later, the page's code
//     optimised by then), summed from /proc/PID/task/*/schedstat, with the
//     wake-ups (the times a thread was put on a processor): the whole
//     browser, its renderer, the page's main thread, the native window.
// Run by tests/bench/web.sh; never by the test suite.
import { execFileSync, spawn } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { closeBrowser, NATIVE, openBrowser, openGame, SITE, sleep } from '../browser/harness.mjs';

const RUNS = Number(process.env.DORVANE_BENCH_RUNS || 5);
const MENU_ONLY = Boolean(process.env.DORVANE_BENCH_MENU_ONLY);
const SAMPLE_FROM_S = 4.5;
const SAMPLE_TO_S = 10.5;
// The same menu later, the page's code optimised by then (the wasm runs in
// the browser's baseline tier for its first seconds).
const LATER_FROM_S = 16.5;
const LATER_TO_S = 22.5;
const percentile = (values, p) => { const v = [...values].sort((a, b) => a - b); return v[Math.min(v.length - 1, Math.ceil(p / 100 * v.length) - 1)]; };
const median = (values) => { const v = [...values].sort((a, b) => a - b); const m = v.length >> 1; return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2; };
const rows = [];
const row = (figure, value, goal, met) => { rows.push([figure, value, goal, met === undefined ? '' : met ? 'yes' : 'NO']); };

// ---- download -----------------------------------------------------------------
let total = 0;
for (const name of readdirSync(SITE).sort()) {
    const bytes = readFileSync(join(SITE, name));
    const packed = gzipSync(bytes, { level: 9 }).length;
    total += packed;
    row(`download: ${name}`, `${(bytes.length / 1024).toFixed(1)} KB, ${(packed / 1024).toFixed(1)} KB gzip`, '', undefined);
}
row('download: the whole folder, gzip', `${(total / 1024).toFixed(1)} KB`, '<= 400 KB', total <= 400 * 1024);

// ---- processor time of processes ------------------------------------------------
// Per thread, from /proc/PID/task/*/schedstat: the time on a processor (ns)
// and how many times it was put on one (its wake-ups, near enough), with the
// thread's name.
function threads(pid) {
    const all = [];
    try {
        for (const task of readdirSync(`/proc/${pid}/task`))
            try {
                const [ns, , slices] = readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ').map(Number);
                const name = readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim();
                all.push({ id: `${pid}/${task}`, name, ns, slices, main: task === String(pid) });
            } catch {}
    } catch {}
    return all;
}
const cpuNs = (pid) => threads(pid).reduce((s, t) => s + t.ns, 0);
const isRenderer = (pid) => { try { return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer'); } catch { return false; } };
// The process and all its descendants.
function family(root) {
    const children = new Map();
    for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(ppid)) children.set(ppid, []);
            children.get(ppid).push(Number(entry));
        } catch {}
    }
    const all = [];
    const walk = (pid) => { all.push(pid); for (const c of children.get(pid) || []) walk(c); };
    walk(root);
    return all;
}
// The threads of the browser (all its processes), keyed by process/thread.
function browserThreads(root) {
    const map = new Map();
    for (const pid of family(root)) {
        const renderer = isRenderer(pid);
        for (const t of threads(pid)) map.set(t.id, { ...t, renderer });
    }
    return map;
}
// What the threads took between two looks: the whole browser, its renderer
// processes, and of them the audio worklet's thread; time (ns) and wake-ups.
function browserUse(before, after) {
    const use = { all: { ns: 0, slices: 0 }, renderer: { ns: 0, slices: 0 }, worklet: { ns: 0, slices: 0 },
                  main: { ns: 0, slices: 0 } };
    for (const [id, t] of after) {
        const b = before.get(id) || { ns: 0, slices: 0 };
        const ns = t.ns - b.ns, slices = t.slices - b.slices;
        const add = (into) => { into.ns += ns; into.slices += slices; };
        add(use.all);
        if (t.renderer) add(use.renderer);
        if (t.renderer && t.main) add(use.main);  // the renderer's main thread: the page's
        // (chromium names the worklet's thread "Realtime AudioWorklet thread", cut to 15 characters)
        if (t.renderer && /^Realtime|Worklet/i.test(t.name)) add(use.worklet);
    }
    return use;
}

// ---- the browser ----------------------------------------------------------------
const browser = await openBrowser();
const firstFrames = [], throttledFrames = [], tapMarks = [], keyFrames = [], resumeMs = [];
let resumeLink = 0;
// DORVANE_BENCH_MENU_ONLY: only the figures of the waiting menu (processor, wake-ups, audio).
if (!MENU_ONLY) {
    for (let run = 0; run < RUNS; ++run) {
        const page = await openGame({ autostart: true });
        await page.waitForFunction(() => dorvanePage.firstFrameMs !== null, { timeout: 30000 });
        firstFrames.push(await page.evaluate(() => dorvanePage.firstFrameMs - dorvanePage.loadMs));
        await page.close();
    }
    row('first frame after the load event (median)', `${median(firstFrames).toFixed(0)} ms`, '<= 500 ms',
        median(firstFrames) <= 500);

    // The first frame after the click on "click to start", the page's
    // processor slowed four times (a phone's, roughly).
    for (let run = 0; run < RUNS; ++run) {
        const page = await openGame();
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await page.waitForFunction(() => dorvanePage.ready, { timeout: 60000 });
        await page.evaluate(() => document.getElementById('start').addEventListener('click',
            () => { window.clickMs = performance.now(); }, { capture: true }));
        await page.click('#start');
        await page.waitForFunction(() => dorvanePage.firstFrameMs !== null, { timeout: 60000 });
        throttledFrames.push(await page.evaluate(() => dorvanePage.firstFrameMs - window.clickMs));
        await page.close();
    }
    row('first frame after the click, processor 4x slower (median)', `${median(throttledFrames).toFixed(0)} ms`,
        '<= 500 ms', median(throttledFrames) <= 500);

    // From "click to start" through the title and the menu (F1) into the first
    // stage, once its title has passed.
    async function intoFirstStage(page) {
        await page.click('#start');
        const screenIs = (name) => page.waitForFunction((n) => { const s = dorvanePage.state(); return s && s.screen === n; },
                                                        { timeout: 30000 }, name);
        await screenIs('title');
        await page.keyboard.press('Space');
        await screenIs('menu');
        await page.keyboard.press('F1');
        await screenIs('play');
        await sleep(3000);
    }

    // A tap on a stone to the frame that shows it marked, on an emulated phone.
    const RETRACE_MS = 1000 / 70.086;
    {
        const page = await openGame({ args: ['--seed', '1001', 'ADLIB'] });
        await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        await page.reload({ waitUntil: 'load' });  // a touch screen is known at load
        await intoFirstStage(page);
        // Each frame shown is checked; the first that shows the tapped stone
        // marked ends the wait.
        await page.evaluate(() => {
            const present = dorvanePage.present;
            dorvanePage.present = (rgba) => {
                present(rgba);
                if (window.liftMs !== undefined && window.markedMs === undefined &&
                    dorvanePage.state().marked_cell === window.expectedCell)
                    window.markedMs = performance.now();
            };
            document.getElementById('screen').addEventListener('touchend', () => { window.liftMs = performance.now(); },
                                                               { capture: true });
        });
        for (let run = 0; run < RUNS * 2; ++run) {
            // A stone on top at some place that is not the one marked now: the mark moves to it.
            const target = await page.evaluate((first) => {
                const s = dorvanePage.state();
                for (let k = 0; k < 96; k++) {
                    const place = (first + k * 7) % 96;  // rows and columns in a spread order
                    for (let layer = 2; layer >= 0; layer--) {
                        const cell = layer * 96 + place;
                        if (s.board[cell]) {
                            if (cell !== s.marked_cell) return { cell, row: Math.floor(place / 16), column: place % 16 };
                            break;
                        }
                    }
                }
                return null;
            }, run * 13);
            if (target === null) continue;
            const at = await page.evaluate((x, y) => {
                const r = document.getElementById('screen').getBoundingClientRect();
                return { x: r.left + (x + 0.5) * r.width / 320, y: r.top + (y + 0.5) * r.height / 200 };
            }, 32 + 16 * target.column + 8, 36 + 20 * target.row + 10);
            await page.evaluate((cell) => { window.liftMs = undefined; window.markedMs = undefined; window.expectedCell = cell; },
                                target.cell);
            await page.touchscreen.tap(at.x, at.y);
            const ms = await page.waitForFunction(() => window.markedMs !== undefined && window.markedMs - window.liftMs,
                                                  { timeout: 5000 }).then((h) => h.jsonValue(), () => NaN);
            if (!Number.isNaN(ms)) tapMarks.push(ms);
            await sleep(1800);  // a pair's removal or "No Way  !" passes
        }
        await page.close();
    }
    const tapMark = median(tapMarks);
    row('tap on a stone to its mark on the canvas (median)', `${tapMark.toFixed(1)} ms, ${(tapMark / RETRACE_MS).toFixed(2)} retraces`,
        '<= 2 retraces', tapMark <= 2 * RETRACE_MS);

    // A key during a stage to the canvas's next changed frame. The page says
    // at which animation frame it put a frame on the canvas (shownMs, the
    // requestAnimationFrame timestamp); a page that draws at once is seen at
    // the first animation frame after the change.
    {
        const page = await openGame({ args: ['--seed', '1001', 'ADLIB'] });
        await intoFirstStage(page);
        // The arrow keys move the pointer over the board. A frame whose board
        // differs from the frame before is noted as it is handed to the page, with the page's count of
        // frames put on the canvas before it; the first animation frame after
        // that count has grown shows it (the clock's digits change on their own
        // and are left out).
        await page.evaluate(() => {
            window.keyFrames = [];
            let boardHash = 0;
            window.boardChanges = 0;
            window.framesBeforeBoardChange = [];  // per board change, from the first
            const present = dorvanePage.present;
            dorvanePage.present = (rgba) => {
                let hash = 2166136261;
                for (let y = 36; y < 156; ++y)
                    for (let i = (y * 320 + 32) * 4, end = (y * 320 + 288) * 4; i < end; i += 4)
                        hash = Math.imul(hash ^ rgba[i] ^ (rgba[i + 1] << 8) ^ (rgba[i + 2] << 16), 16777619) >>> 0;
                const frames = dorvanePage.frames;
                present(rgba);
                if (hash !== boardHash) {
                    boardHash = hash;
                    window.framesBeforeBoardChange[window.boardChanges++] = frames;
                }
            };
            window.addEventListener('keydown', (event) => {
                const keyMs = event.timeStamp, changesBefore = window.boardChanges;
                const look = (rafMs) => {
                    if (window.boardChanges > changesBefore && dorvanePage.frames > window.framesBeforeBoardChange[changesBefore])
                        window.keyFrames.push((typeof dorvanePage.shownMs === 'number' ? dorvanePage.shownMs : rafMs) - keyMs);
                    else if (rafMs - keyMs < 1000)
                        requestAnimationFrame(look);
                };
                requestAnimationFrame(look);
            }, { capture: true });
        });
        // The pointer goes right and back, at moments spread over the retrace.
        for (let press = 0; press < Math.max(30, RUNS * 6); ++press) {
            await page.keyboard.press(press % 2 ? 'ArrowLeft' : 'ArrowRight');
            await sleep(250 + (press * 37) % 100);
        }
        keyFrames.push(...await page.evaluate(() => window.keyFrames));
        await page.close();
    }
    row('key during a stage to the next changed frame (median)', `${median(keyFrames).toFixed(1)} ms`, '<= 10 ms',
        median(keyFrames) <= 10);
    row('  90th percentile', `${percentile(keyFrames, 90).toFixed(1)} ms`, '<= 17 ms', percentile(keyFrames, 90) <= 17);

    // A 10-minute game, recorded natively: a stage started and paused, then the
    // mouse moved every retrace; its recording cut where a killed tab would
    // leave it (before the close), kept in the page's slot, then continued.
    {
        const dir = mkdtempSync(join(tmpdir(), 'dorvane-bench-resume-'));
        const moves = [];
        const RETRACES = Math.round(600 * 70.086);
        for (let i = 0; i < RETRACES; ++i) moves.push(`mouse ${40 + (i * 7) % 240} ${30 + (i * 3) % 140}\nwait 14`);
        writeFileSync(join(dir, 'script.txt'), `wait 2500\nkey Space\nwait 1000\nkey F1\nwait 1500\nkey P\nwait 500\n${moves.join('\n')}\n`);
        execFileSync(NATIVE, ['--headless', '--seed', '1001', '--script', 'script.txt', '--record', 'game.replay', 'ADLIB'],
                     { cwd: dir });
        const lines = readFileSync(join(dir, 'game.replay'), 'utf8').split('\n').filter((l) => !/ close$/.test(l));
        writeFileSync(join(dir, 'cut.replay'), lines.join('\n'));
        resumeLink = execFileSync(NATIVE, ['--link', 'cut.replay'], { cwd: dir, encoding: 'utf8' }).trim().length;
        const text = lines.join('\n');
        rmSync(dir, { recursive: true, force: true });
        for (let run = 0; run < RUNS; ++run) {
            const page = await openGame();
            await page.evaluate((t) => dorvaneResumeSlot.keep(t), text);
            await page.reload({ waitUntil: 'load' });
            await page.waitForFunction(() => dorvanePage.ready && dorvaneNotices.shown.some((n) => n.kind === 'resume'),
                                       { timeout: 30000 });
            await page.evaluate(() => {
                window.clickMs = performance.now();
                [...document.querySelectorAll('#notices button')].find((b) => b.textContent.startsWith('Continue')).click();
            });
            await page.waitForFunction(() => { const s = dorvanePage.state(); return s && s.screen === 'pause' &&
                                               !Module._dorvane_replay_pending(); }, { timeout: 120000, polling: 10 });
            resumeMs.push(await page.evaluate(() => performance.now() - window.clickMs));
            await page.close();
        }
    }
    row('continue a 10-minute game to its paused stage (median)', `${median(resumeMs).toFixed(0)} ms`, '<= 1000 ms',
        median(resumeMs) <= 1000);
    row('  the link of that game (the mouse moved every retrace)', `${resumeLink} characters`, '<= 8000', resumeLink <= 8000);
}

const browserPid = browser.process().pid;
const cpuShares = [];
const mainShares = [], laterMainShares = [];
const rendererShares = [], workletShares = [];
const browserWakes = [], rendererWakes = [], mainWakes = [];
const audioLatencies = [];  // the worklet's queue, ms
const outputLatencies = [];  // what the browser's output adds after it, ms
let underruns = 0;
// The page's main thread (the game, the page's script, drawing): Chrome's
// own count of the time its tasks took.
async function taskSeconds(cdp) {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
}
for (let run = 0; run < RUNS; ++run) {
    const page = await openGame();
    // (Chrome's counting is switched on before the game starts: switching
    // it on costs the main thread some time of its own.)
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    await page.click('#start');
    const started = Date.now();
    await sleep(1500);
    await page.keyboard.press('Space');
    await sleep(SAMPLE_FROM_S * 1000 - (Date.now() - started));
    const tasksBefore = await taskSeconds(cdp);
    const before = browserThreads(browserPid), t0 = process.hrtime.bigint();
    await sleep((SAMPLE_TO_S - SAMPLE_FROM_S) * 1000);
    const use = browserUse(before, browserThreads(browserPid)), wall = Number(process.hrtime.bigint() - t0);
    const used = use.all.ns;
    rendererShares.push(use.renderer.ns / wall * 100);
    workletShares.push(use.worklet.ns / wall * 100);
    browserWakes.push(use.all.slices / wall * 1e9);
    rendererWakes.push(use.renderer.slices / wall * 1e9);
    mainWakes.push(use.main.slices / wall * 1e9);
    mainShares.push((await taskSeconds(cdp) - tasksBefore) * 1e9 / wall * 100);
    const stats = await page.evaluate(() => dorvanePage.audioStats);
    if (!stats || stats.nonSilent === 0) console.error('warning: no music was heard in this run');
    if (stats) {
        // (a page that does not report them gives none)
        if (typeof stats.queuedMs === 'number') audioLatencies.push(stats.queuedMs);
        if (typeof stats.outputMs === 'number') outputLatencies.push(stats.outputMs);
        underruns += stats.underruns;
    }
    cpuShares.push(used / wall * 100);
    await sleep(LATER_FROM_S * 1000 - (Date.now() - started));
    const laterBefore = await taskSeconds(cdp), t1 = process.hrtime.bigint();
    await sleep((LATER_TO_S - LATER_FROM_S) * 1000);
    laterMainShares.push((await taskSeconds(cdp) - laterBefore) * 1e9 / Number(process.hrtime.bigint() - t1) * 100);
    await page.close();
}
await closeBrowser();
const browserCpu = median(cpuShares);

// ---- the native window -------------------------------------------------------------
function nativeWindowCpu() {
    return new Promise((done) => {
        const dir = mkdtempSync(join(tmpdir(), 'dorvane-web-bench-'));
        writeFileSync(join(dir, 'menu.txt'), `wait 1500\nkey Space\nwait ${LATER_TO_S * 1000 + 1000}\nquit\n`);
        const display = ':' + (90 + Math.floor(Math.random() * 400));
        const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
        setTimeout(() => {
            const game = spawn(NATIVE, ['--script', 'menu.txt', 'ADLIB'], { cwd: dir, stdio: 'ignore',
                env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy' } });
            const look = () => threads(game.pid).reduce((s, t) => ({ ns: s.ns + t.ns, slices: s.slices + t.slices }),
                                                        { ns: 0, slices: 0 });
            const use = { share: NaN, wakes: NaN, later: NaN };
            const sample = (from, to, keep) => {
                let before = null, t0 = 0n;
                setTimeout(() => { before = look(); t0 = process.hrtime.bigint(); }, from * 1000);
                setTimeout(() => {
                    const after = look(), wall = Number(process.hrtime.bigint() - t0);
                    keep((after.ns - before.ns) / wall * 100, (after.slices - before.slices) / wall * 1e9);
                }, to * 1000);
            };
            sample(SAMPLE_FROM_S, SAMPLE_TO_S, (share, wakes) => { use.share = share; use.wakes = wakes; });
            sample(LATER_FROM_S, LATER_TO_S, (share) => { use.later = share; });
            game.on('exit', () => { xvfb.kill(); rmSync(dir, { recursive: true, force: true }); done(use); });
        }, 1000);
    });
}
const windowShares = [], windowWakes = [], laterWindowShares = [];
for (let run = 0; run < RUNS; ++run) {
    const { share, wakes, later } = await nativeWindowCpu();
    windowShares.push(share);
    windowWakes.push(wakes);
    laterWindowShares.push(later);
}
const windowCpu = median(windowShares);

row('processor, menu with music: the whole browser (median)', `${browserCpu.toFixed(2)} % of a core`, '', undefined);
row('  of it the page\'s main thread (game, script, drawing)', `${median(mainShares).toFixed(2)} % of a core`, '', undefined);
row('  the renderer (main thread, audio worklet, compositor, raster)', `${median(rendererShares).toFixed(2)} % of a core`, '',
    undefined);
row('  of it the audio worklet\'s thread', `${median(workletShares).toFixed(2)} % of a core`, '', undefined);
row('wake-ups, menu with music: the whole browser (median)', `${median(browserWakes).toFixed(0)} a second`, '', undefined);
row('  the renderer', `${median(rendererWakes).toFixed(0)} a second`, '', undefined);
row('  of it the page\'s main thread', `${median(mainWakes).toFixed(0)} a second`, '', undefined);
row('  the native window (all threads, SDL\'s dummy audio)', `${median(windowWakes).toFixed(0)} a second`, '', undefined);
const ms = (values) => values.length ? `${median(values).toFixed(1)} ms` : 'not reported';
row('audio latency on the menu: the worklet\'s queue (median)', ms(audioLatencies), '<= 45 ms',
    audioLatencies.length > 0 && median(audioLatencies) <= 45);
row('  the browser\'s output after it (its buffer and the device\'s, median)', ms(outputLatencies), '', undefined);
row('  underruns after the start (all runs)', `${underruns}`, '0', underruns === 0);
row('processor, menu with music: the native window (median)', `${windowCpu.toFixed(2)} % of a core`, '', undefined);
row('  the page\'s main thread / the native window', `${(median(mainShares) / windowCpu).toFixed(2)} x`, '<= 1 x',
    median(mainShares) <= windowCpu);
row('  browser / window', `${(browserCpu / windowCpu).toFixed(1)} x`, '', undefined);
const laterWindowCpu = median(laterWindowShares);
row(`the same menu ${LATER_FROM_S} to ${LATER_TO_S} s in: the page's main thread`,
    `${median(laterMainShares).toFixed(2)} % of a core`, '', undefined);
row('  the native window', `${laterWindowCpu.toFixed(2)} % of a core`, '', undefined);
row('  the page\'s main thread / the native window', `${(median(laterMainShares) / laterWindowCpu).toFixed(2)} x`, '<= 1 x',
    median(laterMainShares) <= laterWindowCpu);

const width = [0, 1, 2].map((i) => Math.max(...rows.map((r) => r[i].length)));
console.log(['figure', 'value', 'goal', 'met'].map((h, i) => h.padEnd(width[i] || 3)).join('  '));
for (const r of rows) console.log(r.map((v, i) => v.padEnd(width[i] || 3)).join('  '));
console.log('(first frames: ' + firstFrames.map((v) => v.toFixed(0)).join(', ') + ' ms; after the click, slowed: ' +
            throttledFrames.map((v) => v.toFixed(0)).join(', ') + ' ms; tap to mark: ' +
            tapMarks.map((v) => v.toFixed(1)).join(', ') + ' ms; key to frame: ' +
            keyFrames.map((v) => v.toFixed(1)).join(', ') + ' ms; browser: ' +
            cpuShares.map((v) => v.toFixed(2)).join(', ') + ' %; main thread: ' +
            mainShares.map((v) => v.toFixed(2)).join(', ') + ' %; window: ' + windowShares.map((v) => v.toFixed(2)).join(', ') + ' %)');
