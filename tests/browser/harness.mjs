// What the browser tests share: Debian's chromium driven by puppeteer-core,
// the web build's folder served on 127.0.0.1, the native build run headless
// for the frames and states to compare with, and pixel comparison of PNGs
// and the canvas inside the browser (its own PNG decoder, no colour
// conversion).
//
// A test file is run by CTest as
//   node tests/browser/<name>_test.mjs --site DIR --native EXE --source DIR
// puppeteer-core is found in DORVANE_NODE_MODULES (scripts/deps.sh installs
// it there), chromium on PATH or in DORVANE_CHROMIUM.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { serveFolder } from '../../scripts/serve-web.mjs';

export function option(name) {
    const at = process.argv.indexOf('--' + name);
    if (at < 0 || at + 1 >= process.argv.length) throw new Error(`missing --${name}`);
    return process.argv[at + 1];
}

export const SITE = resolve(option('site'));
export const NATIVE = resolve(option('native'));
export const SOURCE = resolve(option('source'));

function findChromium() {
    if (process.env.DORVANE_CHROMIUM) return process.env.DORVANE_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
        if (found.status === 0) return found.stdout.trim();
    }
    throw new Error('chromium not found (scripts/deps.sh installs it)');
}

function loadPuppeteer() {
    const modules = process.env.DORVANE_NODE_MODULES;
    if (!modules) throw new Error('DORVANE_NODE_MODULES is not set (scripts/deps.sh installs puppeteer-core)');
    return createRequire(join(modules, 'node_modules') + '/')('puppeteer-core');
}

// ---- failures: a test goes on after a failed check and reports them all --
const failures = [];
export function check(condition, message) {
    if (!condition) {
        failures.push(message);
        console.error('FAILED: ' + message);
    }
    return condition;
}
export function finish() {
    if (failures.length) {
        console.error(`${failures.length} check(s) failed`);
        process.exit(1);
    }
    console.log('all checks passed');
}

// ---- the browser ------------------------------------------------------------
let browser = null;
let server = null;
let profile = null;
let filesDir = null;  // served as /files/: what runInBrowser hands to its pages
let runs = 0;

// extraMounts: { '/replays/': folder } served beside the site.
export async function openBrowser(extraMounts = {}) {
    filesDir = mkdtempSync(join(tmpdir(), 'dorvane-files-'));
    server = await serveFolder({ '/': SITE, '/files/': filesDir, ...extraMounts });
    profile = mkdtempSync(join(tmpdir(), 'dorvane-chromium-'));
    const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await loadPuppeteer().launch({ executablePath: findChromium(), headless: true, args,
                                             protocolTimeout: 120000 });
    return browser;
}

export async function closeBrowser() {
    if (browser) await browser.close();
    if (server) server.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
    if (filesDir) rmSync(filesDir, { recursive: true, force: true });
    browser = server = profile = filesDir = null;
}

export function siteUrl(path = '') {
    return `http://127.0.0.1:${server.address().port}/${path}`;
}

// A page of the game. setup: { args, files, autostart, audioMessages,
// ringRecords } become the page's DORVANE_ARGS, DORVANE_FILES,
// DORVANE_AUTOSTART, DORVANE_AUDIO_MESSAGES (the sound in messages, not the
// shared ring) and DORVANE_AUDIO_RING_RECORDS (a smaller ring) before it
// loads; query ('?scaler=nearest') is the address's own.
export async function openGame(setup = {}, page = null) {
    page = page || await browser.newPage();
    await page.setViewport({ width: 960, height: 720, deviceScaleFactor: 1 });
    page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
    await page.evaluateOnNewDocument((s) => {
        if (s.args) window.DORVANE_ARGS = s.args;
        if (s.files) window.DORVANE_FILES = s.files;
        if (s.autostart) window.DORVANE_AUTOSTART = true;
        if (s.audioMessages) window.DORVANE_AUDIO_MESSAGES = true;
        if (s.ringRecords) window.DORVANE_AUDIO_RING_RECORDS = s.ringRecords;
    }, setup);
    await page.goto(siteUrl('index.html' + (setup.query || '')), { waitUntil: 'load' });
    return page;
}

// A highscore table (its 200 bytes) of ten "LOW" rows, eight below zero,
// then 10 and 20: a game given up with no stone taken (score 0) enters it
// at the third place, so its game over leads to the name entry.
export function tableBelowZero() {
    const table = Buffer.alloc(200);
    for (let row = 0; row < 10; row++) {
        table.write('LOW', row * 20, 'latin1');
        table.writeInt32LE(row < 8 ? -100 + row : 10 * (row - 7), row * 20 + 16);
    }
    return table;
}

// Files for a page ({ name: bytes }), served for it: the page's
// DORVANE_FILES, which puts them into its /work/ folder.
export function serveFiles(files) {
    const run = `run${++runs}`;
    mkdirSync(join(filesDir, run));
    const urls = {};
    for (const [name, bytes] of Object.entries(files)) {
        writeFileSync(join(filesDir, run, name), bytes);
        urls['/work/' + name] = siteUrl(`files/${run}/${name}`);
    }
    return urls;
}

// Runs the web build with --headless timing in a fresh page: the script (and
// files, { name: bytes }) are in the page's /work/ folder; waits for the
// game to end. read(path) gives a file of the page's file system.
export async function runInBrowser(args, script, files = {}, timeoutMs = 120000) {
    const page = await openGame({ args: ['--headless', '--script', '/work/script.txt', ...args],
                                  files: serveFiles({ 'script.txt': script, ...files }), autostart: true });
    await page.waitForFunction(() => dorvanePage.closedMs !== null, { timeout: timeoutMs });
    return {
        page,
        log: () => page.evaluate(() => dorvanePage.log),
        read: async (path) => Buffer.from(await page.evaluate((p) => {
            const bytes = Module.FS.readFile(p);
            let text = '';
            for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
            return btoa(text);
        }, path), 'base64'),
        close: () => page.close(),
    };
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Waits until fn() (run in the page) gives something truthy; null after timeout_ms.
export async function waitFor(page, fn, arg, timeoutMs = 10000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
        const value = await page.evaluate(fn, arg);
        if (value) return value;
        if (Date.now() > end) return null;
        await sleep(25);
    }
}

// A key pressed and let go as one stroke: both events go to the browser
// back to back (press() would wait for the first to be answered, and on a
// loaded machine the game could see the key held past its repeat delay).
export async function tap(page, key) {
    await Promise.all([page.keyboard.down(key), page.keyboard.up(key)]);
}

export async function gameState(page) {
    return page.evaluate(() => dorvanePage.state());
}

// ---- the native build ---------------------------------------------------------
// Runs the native game headless with a script in a fresh folder; returns
// read(name) for the files it wrote.
export function runNative(args, script, files = {}) {
    const dir = mkdtempSync(join(tmpdir(), 'dorvane-native-'));
    writeFileSync(join(dir, 'script.txt'), script);
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dir, name), bytes);
    execFileSync(NATIVE, ['--headless', '--script', 'script.txt', ...args], { cwd: dir, stdio: 'inherit' });
    return {
        dir,
        read: (name) => readFileSync(join(dir, name)),
        remove: () => rmSync(dir, { recursive: true, force: true }),
    };
}

// ---- pixels -------------------------------------------------------------------
// The RGB pixels of a PNG (bytes), decoded by the browser without colour
// conversion, as a base64 string.
export async function pngPixels(page, pngBytes) {
    return page.evaluate(async (b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                               { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        const rgb = new Uint8Array(rgba.length / 4 * 3);
        for (let i = 0, j = 0; i < rgba.length; i += 4) { rgb[j++] = rgba[i]; rgb[j++] = rgba[i + 1]; rgb[j++] = rgba[i + 2]; }
        let text = '';
        for (let i = 0; i < rgb.length; i += 8192) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 8192));
        return btoa(text);
    }, Buffer.from(pngBytes).toString('base64'));
}

// Every frame the page shows from now on is remembered (a hash of its RGB
// pixels), so that a frame that is on the canvas only briefly (the pause
// picture's pulse, a pick's path) is not missed between two looks.
export async function watchFrames(page) {
    await page.evaluate(() => {
        window.rgbHash = (rgba, step) => {
            let hash = 2166136261;
            for (let i = 0; i < rgba.length; i += step)
                for (let k = 0; k < 3; ++k) hash = Math.imul(hash ^ rgba[i + k], 16777619) >>> 0;
            return hash;
        };
        window.shownFrames = new Set();
        const present = dorvanePage.present;
        dorvanePage.present = (rgba) => { present(rgba); window.shownFrames.add(window.rgbHash(rgba, 4)); };
    });
}

// Waits (up to timeout_ms) until the page has shown the PNG's frame exactly,
// as the game gets there in its own time. True when it has.
export async function waitForShown(page, pngBytes, timeoutMs = 10000) {
    const expected = await pngPixels(page, pngBytes);
    const hash = await page.evaluate((b64) => window.rgbHash(Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)), 3), expected);
    return Boolean(await waitFor(page, (h) => window.shownFrames.has(h), hash, timeoutMs));
}

// FNV-1a over RGB pixels given as base64 (the replay corpus's frame hash).
export function frameHash(rgbBase64) {
    let hash = 14695981039346656037n;
    for (const byte of Buffer.from(rgbBase64, 'base64')) hash = BigInt.asUintN(64, (hash ^ BigInt(byte)) * 1099511628211n);
    return hash.toString(16).padStart(16, '0');
}

// The canvas point (page coordinates) at the middle of screen pixel (x, y).
export async function screenPoint(page, x, y) {
    return page.evaluate((px, py) => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return { x: r.left + (px + 0.5) * r.width / 320, y: r.top + (py + 0.5) * r.height / 200 };
    }, x, y);
}
