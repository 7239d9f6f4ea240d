// The screen in the page: the canvas keeps 4:3, fills the window's width or
// height (letterboxed, centred), measures whole device pixels (crisp on HiDPI
// screens), scales nearest-neighbour, hides the host cursor over it, and
// follows a resize; the fullscreen button takes the page to fullscreen and
// back.
import { check, closeBrowser, finish, openBrowser, openGame, sleep } from './harness.mjs';

const VIEWPORTS = [
    { width: 960, height: 720, scale: 1 },   // exactly 4:3
    { width: 1280, height: 600, scale: 1 },  // wide: bars left and right
    { width: 500, height: 900, scale: 1 },   // tall: bars above and below
    { width: 1000, height: 700, scale: 1 },
    { width: 1000, height: 700, scale: 2 },  // HiDPI, the same size: only the ratio changes
    { width: 1001, height: 701, scale: 1.5 },  // a fractional ratio
];

await openBrowser();
const page = await openGame();
await page.click('#start');
for (const v of VIEWPORTS) {
    await page.setViewport({ width: v.width, height: v.height, deviceScaleFactor: v.scale });
    await sleep(300);  // the page's resize (or ratio) event comes in its own time
    const box = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const r = canvas.getBoundingClientRect();
        const style = getComputedStyle(canvas);
        return { left: r.left, top: r.top, width: r.width, height: r.height, rendering: style.imageRendering,
                 cursor: style.cursor, ratio: window.devicePixelRatio };
    });
    const name = `${v.width} x ${v.height} at ${v.scale}`;
    const deviceW = box.width * box.ratio, deviceH = box.height * box.ratio;
    // Layout keeps 1/64 of a CSS pixel: whole to within that.
    check(Math.abs(deviceW - Math.round(deviceW)) < 0.05 && Math.abs(deviceH - Math.round(deviceH)) < 0.05,
          `${name}: the canvas is ${deviceW} x ${deviceH} device pixels, not whole ones`);
    check(Math.abs(deviceW * 3 - deviceH * 4) < 0.2, `${name}: the canvas is not 4:3 (${deviceW} x ${deviceH})`);
    // Filled to within the 4 device pixels of the rounding to a multiple of 4.
    const slack = 4 / v.scale;
    const fillsWidth = Math.abs(box.width - v.width) < slack, fillsHeight = Math.abs(box.height - v.height) < slack;
    check(fillsWidth || fillsHeight, `${name}: the canvas (${box.width} x ${box.height}) fills neither way`);
    check(box.width <= v.width + 0.5 && box.height <= v.height + 0.5, `${name}: the canvas is larger than the window`);
    check(Math.abs(box.left * 2 + box.width - v.width) <= 1 && Math.abs(box.top * 2 + box.height - v.height) <= 1,
          `${name}: the canvas is not centred (${box.left}, ${box.top})`);
    check(box.rendering === 'pixelated', `${name}: the canvas is scaled ${box.rendering}, not nearest-neighbour`);
    check(box.cursor === 'none', `${name}: the host cursor shows over the canvas`);
}

await page.click('#fullscreen');
check(await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 }).then(() => true, () => false),
      'the fullscreen button did not go fullscreen');
await page.click('#fullscreen');
check(await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 }).then(() => true, () => false),
      'the fullscreen button did not come back');
await closeBrowser();
finish();
