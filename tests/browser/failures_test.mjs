// What the page says instead of a black page: a .wasm that does not
// arrive, a browser without WebAssembly, an audio worklet or its chip module
// that cannot start (the game then runs silent and says so), and the
// loading bar while the .wasm arrives.
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { SITE, check, closeBrowser, finish, openBrowser, siteUrl, waitFor } from './harness.mjs';

// Copies of the site without its audio worklet and without the worklet's
// chip module, served beside it: the request fails as on a host that lost
// the file.
const copyWithout = (file) => {
    const copy = mkdtempSync(join(tmpdir(), 'dorvane-no-file-'));
    cpSync(SITE, copy, { recursive: true });
    rmSync(join(copy, file));
    return copy;
};
const copies = { '/no-worklet/': copyWithout('audio_worklet.js'), '/no-chip/': copyWithout('chip_worklet.wasm') };
const browser = await openBrowser(copies);

// Each case in a fresh context: no service worker of an earlier case
// answers in place of the blocked file.
async function openWith({ block = null, before = null, path = 'index.html', slow = false } = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 960, height: 720 });
    if (before) await page.evaluateOnNewDocument(before);
    if (block) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
            if (request.url().endsWith(block)) request.abort('blockedbyclient');
            else request.continue();
        });
    }
    if (slow) {
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions',
                       { offline: false, latency: 40, downloadThroughput: 1 << 20, uploadThroughput: 1 << 20 });
    }
    await page.goto(siteUrl(path), { waitUntil: 'load' });
    return { page, close: () => context.close() };
}
const noticeOf = (page, kind) => waitFor(page, (k) => {
    const item = document.querySelector(`#notices .notice[data-kind="${k}"]`);
    return item && !document.getElementById('notices').hidden ? item.textContent : null;
}, kind, 20000);

const CASES = [
    { name: 'a blocked .wasm', block: 'dorvane.wasm', kind: 'load', words: /could not be loaded/ },
    { name: 'a blocked dorvane.js', block: 'dorvane.js', kind: 'load', words: /dorvane\.js did not arrive/ },
    { name: 'no WebAssembly', before: () => { delete window.WebAssembly; }, kind: 'load', words: /WebAssembly/ },
];
for (const c of CASES) {
    const { page, close } = await openWith(c);
    const text = await noticeOf(page, c.kind);
    check(text && c.words.test(text), `${c.name}: the page said ${JSON.stringify(text)}`);
    await close();
}

// The worklet or its module (the sound's render) missing: the game starts
// all the same, silent, and says so.
for (const c of [{ name: 'a missing worklet', path: 'no-worklet/index.html' },
                 { name: 'a missing chip module', path: 'no-chip/index.html' }]) {
    const { page, close } = await openWith(c);
    await page.click('#start');
    const text = await noticeOf(page, 'audio');
    check(text && /runs silent/.test(text), `${c.name}: the page said ${JSON.stringify(text)}`);
    check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'title'; }, null, 20000),
          `${c.name}: the game did not start`);
    check(await page.evaluate(() => !dorvanePage.audioReady() && dorvanePage.audioStats === null),
          `${c.name}: the page still reports a worklet`);
    await close();
}

// On a slow line the loading bar moves while the .wasm arrives, and it is
// gone once the game is in.
{
    const { page, close } = await openWith({
        slow: true,
        before: () => {
            window.loadingSeen = [];
            document.addEventListener('DOMContentLoaded', () => new MutationObserver(() => {
                const text = document.getElementById('loading-text');
                if (!document.getElementById('loading').hidden) window.loadingSeen.push(text.textContent);
            }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true }));
        },
    });
    check(await waitFor(page, () => dorvanePage.ready
                                    && document.getElementById('loading').hidden, null, 20000),
          'the loading bar did not go once the game was in');
    const seen = await page.evaluate(() => window.loadingSeen);
    check(seen.some((t) => /Loading the game: \d+ of \d+ KB/.test(t)),
          `the loading bar never showed the .wasm's progress (${JSON.stringify(seen.slice(-3))})`);
    await close();
}

await closeBrowser();
for (const copy of Object.values(copies)) rmSync(copy, { recursive: true, force: true });
finish();
