// The screen in the page: the canvas keeps 4:3, is as large as the room
// beside the page's own buttons allows (the key strip, its switch,
// fullscreen), measures whole device pixels (crisp on HiDPI screens),
// scales nearest-neighbour, hides the host cursor over it, and follows a
// resize. Nothing covers the picture: an upright phone has it full width at
// the top and the strip below, a landscape phone or a tablet the strip
// beside it, a desktop the two switches beside it. Every button is at least
// 44 x 44 CSS pixels. The four device sizes are also saved as screenshots
// (layout-WIDTHxHEIGHT.png in the test's folder) with the picture's area.
import { check, closeBrowser, finish, openBrowser, openGame, sleep } from './harness.mjs';

const VIEWPORTS = [
    { width: 960, height: 720, scale: 1 },   // exactly 4:3
    { width: 1280, height: 600, scale: 1 },  // wide: bars left and right
    { width: 500, height: 900, scale: 1 },   // tall: the buttons below
    { width: 1000, height: 700, scale: 1 },
    { width: 1000, height: 700, scale: 2 },  // HiDPI, the same size: only the ratio changes
    { width: 1001, height: 701, scale: 1.5 },  // a fractional ratio
    { width: 390, height: 844, scale: 3, touch: true, shot: true },   // an upright phone
    { width: 844, height: 390, scale: 3, touch: true, shot: true },   // the phone on its side
    { width: 768, height: 1024, scale: 2, touch: true, shot: true },  // a tablet
    { width: 1920, height: 1080, scale: 1, shot: true },              // a desktop
];

await openBrowser();
for (const v of VIEWPORTS) {
    const name = `${v.width} x ${v.height} at ${v.scale}${v.touch ? ' (touch)' : ''}`;
    const page = await openGame();
    await page.setViewport({ width: v.width, height: v.height, deviceScaleFactor: v.scale,
                             isMobile: !!v.touch, hasTouch: !!v.touch });
    // A touch screen is known at load: the page is loaded again under it.
    if (v.touch) await page.reload({ waitUntil: 'load' });
    await page.click('#start');
    await sleep(300);  // the page's resize (or ratio) event comes in its own time
    const box = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const r = canvas.getBoundingClientRect();
        const style = getComputedStyle(canvas);
        const side = document.getElementById('side').getBoundingClientRect();
        // What the page shows at points of the picture: the canvas, or what covers it.
        const covered = [];
        for (let i = 0; i <= 8; i++) for (let j = 0; j <= 8; j++) {
            const x = r.left + 1 + (r.width - 2) * i / 8, y = r.top + 1 + (r.height - 2) * j / 8;
            const at = document.elementFromPoint(x, y);
            if (at !== canvas) covered.push(`${Math.round(x)},${Math.round(y)}: ${at && (at.id || at.tagName)}`);
        }
        const buttons = [...document.querySelectorAll('button')].filter((b) => b.offsetParent !== null)
            .map((b) => { const q = b.getBoundingClientRect(); return { text: b.textContent, width: q.width, height: q.height }; });
        return { left: r.left, top: r.top, width: r.width, height: r.height, rendering: style.imageRendering,
                 cursor: style.cursor, ratio: window.devicePixelRatio, covered, buttons,
                 side: { left: side.left, top: side.top, width: side.width, height: side.height },
                 portrait: dorvaneLayout.portrait, strip: dorvaneKeyStrip.shown };
    });
    const deviceW = box.width * box.ratio, deviceH = box.height * box.ratio;
    // Layout keeps 1/64 of a CSS pixel: whole to within that.
    check(Math.abs(deviceW - Math.round(deviceW)) < 0.05 && Math.abs(deviceH - Math.round(deviceH)) < 0.05,
          `${name}: the canvas is ${deviceW} x ${deviceH} device pixels, not whole ones`);
    check(Math.abs(deviceW * 3 - deviceH * 4) < 0.2, `${name}: the canvas is not 4:3 (${deviceW} x ${deviceH})`);
    check(box.width <= v.width + 0.5 && box.height <= v.height + 0.5, `${name}: the canvas is larger than the window`);
    check(box.covered.length === 0, `${name}: the picture is covered at ${box.covered.slice(0, 3).join('; ')}`);
    check(box.rendering === 'pixelated', `${name}: the canvas is scaled ${box.rendering}, not nearest-neighbour`);
    check(box.cursor === 'none', `${name}: the host cursor shows over the canvas`);
    check(box.strip === !!v.touch, `${name}: the key strip is ${box.strip ? 'shown' : 'hidden'}`);
    for (const b of box.buttons)
        check(b.width >= 44 && b.height >= 44, `${name}: the button "${b.text}" is ${b.width} x ${b.height}`);
    // The room left beside the buttons is filled one way (to within the 4
    // device pixels of the rounding to a multiple of 4).
    const slack = 4 / v.scale;
    const roomW = box.portrait ? v.width : v.width - box.side.width;
    const roomH = box.portrait ? v.height - box.side.height : v.height;
    check(Math.abs(box.width - roomW) < slack || Math.abs(box.height - roomH) < slack,
          `${name}: the canvas (${box.width} x ${box.height}) fills neither way of its room (${roomW} x ${roomH})`);
    if (box.portrait) {
        check(box.top <= 0.5, `${name}: upright, the picture is not at the top (${box.top})`);
        check(box.side.top >= box.top + box.height - 0.5, `${name}: upright, the buttons are not below the picture`);
    } else {
        check(box.side.left >= box.left + box.width - 0.5, `${name}: the buttons are not beside the picture`);
        check(Math.abs(box.top * 2 + box.height - v.height) <= 1, `${name}: the canvas is not centred (${box.top})`);
    }
    if (v.width === 390) {
        check(box.width >= 0.95 * v.width, `${name}: the picture takes ${box.width} of ${v.width} pixels' width`);
    }
    if (v.shot) {
        const file = `layout-${v.width}x${v.height}.png`;
        await page.screenshot({ path: file });
        console.log(`${name}: the picture ${box.width} x ${box.height} CSS px at (${box.left}, ${box.top}), ` +
                    `${(100 * box.width * box.height / (v.width * v.height)).toFixed(1)} % of the page (${file})`);
    }
    if (!v.touch && v.width === 960) {
        await page.click('#fullscreen');
        check(await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 })
                  .then(() => true, () => false), 'the fullscreen button did not go fullscreen');
        await page.click('#fullscreen');
        check(await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 })
                  .then(() => true, () => false), 'the fullscreen button did not come back');
        // The strip's switch shows the keys on a desktop too, and hides them again.
        await page.click('#keys-toggle');
        check(await page.evaluate(() => dorvaneKeyStrip.shown && !document.getElementById('strip').hidden),
              'the switch did not show the key strip');
        await page.click('#keys-toggle');
        check(await page.evaluate(() => !dorvaneKeyStrip.shown), 'the switch did not hide the key strip');
    }
    // A resize is followed.
    if (v.width === 1000 && v.scale === 1) {
        await page.setViewport({ width: 700, height: 1000, deviceScaleFactor: 1 });
        await sleep(300);
        check(await page.evaluate(() => dorvaneLayout.portrait), 'a resize to upright was not followed');
    }
    await page.close();
}
await closeBrowser();
finish();
