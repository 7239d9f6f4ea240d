// The picture in the page, as the canvas holds it: sharp by default (each
// frame row and column gets the same share of the device pixels, within a
// sixth of one), nearest-neighbour with ?scaler=nearest (whole device
// pixels, some rows and columns one more than others). The frame given is
// black but for its diagonal; a row's share is read down the middle of its
// column where the columns are scaled a whole number of times, and a
// column's across a row where the rows are.
import { check, closeBrowser, finish, openBrowser, openGame } from './harness.mjs';

const CASES = [
    // 1016 x 720 (the switches' bar beside it): 960 x 720, the rows at 3.6 each, the columns at 3.
    { width: 1016, height: 720, rows: true, repeat: 3 },
    // 1000 x 600 (the switches' bar beside it): 800 x 600, the columns at 2.5, the rows at 3.
    { width: 1000, height: 600, rows: false, repeat: 3 },
];

await openBrowser();
for (const scaler of ['sharp', 'nearest']) {
    for (const c of CASES) {
        const name = `${scaler} at ${c.width} x ${c.height}`;
        const page = await openGame({ query: scaler === 'nearest' ? '?scaler=nearest' : '' });
        await page.setViewport({ width: c.width, height: c.height, deviceScaleFactor: 1 });
        const shares = await page.evaluate(async (rows, repeat) => {
            await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
            dorvanePage.fit();
            const rgba = new Uint8Array(320 * 200 * 4);
            for (let i = 0; i < 320 * 200; i++) rgba[i * 4 + 3] = 255;
            for (let i = 0; i < 200; i++) rgba.fill(255, (i * 320 + i) * 4, (i * 320 + i) * 4 + 3);
            dorvanePage.present(rgba);
            // The frame goes onto the canvas at the next animation frame.
            await new Promise((done) => requestAnimationFrame(done));
            const canvas = document.getElementById('screen');
            const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const along = rows ? canvas.height : canvas.width;
            const result = { w: canvas.width, h: canvas.height, scaler: dorvanePage.scaler, shares: [] };
            for (let i = 0; i < 200; i++) {
                const middle = i * repeat + Math.floor(repeat / 2);
                let sum = 0;
                for (let k = 0; k < along; k++)
                    sum += pixels[((rows ? k : middle) * canvas.width + (rows ? middle : k)) * 4];
                result.shares.push(sum / 255);
            }
            return result;
        }, c.rows, c.repeat);
        check(shares.scaler === scaler, `${name}: the page scales ${shares.scaler}`);
        const mean = (c.rows ? shares.h / 200 : shares.w / 320);
        const least = Math.min(...shares.shares), most = Math.max(...shares.shares);
        console.log(`${name}: a canvas of ${shares.w} x ${shares.h}, shares ${least.toFixed(3)} to ${most.toFixed(3)} ` +
                    `of ${mean}`);
        if (scaler === 'sharp') {
            check(Math.abs(least - mean) <= 0.15 && Math.abs(most - mean) <= 0.15,
                  `${name}: the shares run from ${least} to ${most}, not all near ${mean}`);
        } else {
            check(least === Math.floor(mean) && most === Math.ceil(mean),
                  `${name}: the shares run from ${least} to ${most}, not whole pixels around ${mean}`);
        }
        await page.close();
    }
}
await closeBrowser();
finish();
