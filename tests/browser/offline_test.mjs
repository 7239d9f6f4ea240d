// The page as an installed app: chromium finds nothing in the way of
// installing it (manifest, icons, a service worker that answers offline);
// after one visit it starts with no server at all, and a game runs; a new
// build found later is fetched in the background and offered with a notice,
// while the running game goes on with the files it started with.
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveFolder } from '../../scripts/serve-web.mjs';
import { SITE, check, closeBrowser, finish, gameState, openBrowser, sleep, tap, waitFor } from './harness.mjs';

const browser = await openBrowser();

// A server of this test's own, on a port that stays the page's origin: it
// is stopped to take the network away, and started again with a new build.
const folder = mkdtempSync(join(tmpdir(), 'dorvane-offline-'));
cpSync(SITE, folder, { recursive: true });
let server = await serveFolder({ '/': folder });
const port = server.address().port;
const url = `http://127.0.0.1:${port}/`;
function stopServer() {
    server.closeAllConnections();
    return new Promise((done) => server.close(done));
}

const page = await browser.newPage();
await page.setViewport({ width: 960, height: 720 });
page.on('pageerror', (error) => check(false, 'page error: ' + error.message));
await page.goto(url, { waitUntil: 'load' });
const controlled = await waitFor(page, async () => {
    const registration = await navigator.serviceWorker.ready;
    return registration.active && registration.active.state === 'activated';
}, null, 30000);
check(controlled, 'the service worker never became active');

const cdp = await page.createCDPSession();
const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
check(installabilityErrors.length === 0,
      `chromium finds the page not installable: ${JSON.stringify(installabilityErrors)}`);

// No server: the second visit comes from the cache, and a game starts.
await stopServer();
await page.reload({ waitUntil: 'load' });
await page.click('#start');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'title'; }, null, 20000),
      'offline: the title never came');
await tap(page, 'Space');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'menu'; }, null, 20000),
      'offline: the menu never came');
await tap(page, 'F1');
check(await waitFor(page, () => { const s = dorvanePage.state(); return s && s.screen === 'play'; }, null, 20000),
      'offline: F1 started no stage');

// A new build on the same address: the page finds it (the browser's check
// at a visit; here asked for at once), fetches it in the background and
// offers it; the game that runs goes on.
const workerFile = join(folder, 'service_worker.js');
writeFileSync(workerFile, readFileSync(workerFile, 'utf8').replace(/const SITE_VERSION = '[^']*'/,
                                                                  "const SITE_VERSION = 'a-newer-build'"));
server = await serveFolder({ '/': folder }, port);
check(server.address().port === port, 'the test server could not come back on its port');
await page.evaluate(() => dorvaneOffline.registration.update());
const offered = await waitFor(page, () => dorvaneOffline.updateOffered, null, 30000);
check(offered, 'the new build was never offered');
check(await page.evaluate(() => [...document.querySelectorAll('#notices .notice')]
          .some((n) => n.dataset.kind === 'update' && !n.closest('[hidden]'))),
      'the update notice is not shown');
const before = await gameState(page);
await sleep(500);
const after = await gameState(page);
check(before && after && after.screen === 'play' && after.time_left <= before.time_left,
      'the running game did not go on while the update waited');

// The player says reload: the page comes back under the new worker.
await Promise.all([page.waitForNavigation({ waitUntil: 'load', timeout: 30000 }),
                   page.click('#notices .notice[data-kind="update"] button')]);
const version = await page.evaluate(() => new Promise((done) => {
    navigator.serviceWorker.addEventListener('message', (event) => done(event.data.version), { once: true });
    navigator.serviceWorker.controller.postMessage('version');
}));
check(version === 'a-newer-build', `after the reload the page runs ${version}, not the new build`);

await closeBrowser();
await stopServer();
rmSync(folder, { recursive: true, force: true });
finish();
