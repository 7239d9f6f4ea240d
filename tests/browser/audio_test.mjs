// Sound in the browser. The mix (libadplug's YM3812 from third_party/adplug
// and the speaker) equals the native build's sample for sample: the same
// script written with --audio-out gives the same WAV bytes, with FM music
// and with the speaker's effects. And in a real page the Web Audio graph
// gets nothing before the first click, then non-silent samples, with no
// underrun once it has started.
import { createHash } from 'node:crypto';
import { check, tap, closeBrowser, finish, openBrowser, openGame, runInBrowser, runNative, serveFiles, sleep,
         waitFor } from './harness.mjs';

const CASES = [
    { name: 'FM music: the menu and a stage', args: ['--seed', '7', 'ADLIB'],
      script: 'wait 2500\nkey Space\nwait 5000\nkey F1\nwait 3000\nkey Alt-S\nwait 500\nquit\n' },
    { name: 'the speaker: a joker\'s effect without ADLIB', args: ['--seed', '1001'],
      script: 'wait 2500\nkey Space\nwait 3500\nkey F1\nwait 3500\nmouse 56 66\nclick right\nwait 300\nclick left\n' +
              'wait 2000\nkey F10\nwait 2000\nquit\n' },
];
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
// 16-bit samples after the 44-byte header that are not zero.
function nonSilent(wav) {
    let count = 0;
    for (let i = 44; i + 1 < wav.length; i += 2) if (wav.readInt16LE(i) !== 0) count++;
    return count;
}

await openBrowser();
for (const c of CASES) {
    const native = runNative([...c.args, '--audio-out', 'out.wav'], c.script);
    const web = await runInBrowser([...c.args, '--audio-out', '/work/out.wav'], c.script);
    const nativeWav = native.read('out.wav');
    const webWav = await web.read('/work/out.wav');
    check(nonSilent(nativeWav) > 1000, `${c.name}: the native run is silent, the case shows nothing`);
    check(webWav.length === nativeWav.length, `${c.name}: ${webWav.length} bytes of WAV in the browser, ${nativeWav.length} native`);
    check(sha(webWav) === sha(nativeWav), `${c.name}: the browser's samples differ from native`);
    await web.close();
    native.remove();
}

// In a live page the worklet renders the sound from the machine's log; the
// page's --audio-out file is rendered on the main thread as in the cases
// above (the native samples). The worklet renders every sample of it, the
// same, through the ring and through messages.
for (const { name, audioMessages } of [{ name: 'the ring', audioMessages: false },
                                       { name: 'messages', audioMessages: true }]) {
    const c = CASES[0];
    const page = await openGame({ args: [...c.args, '--script', '/work/script.txt', '--audio-out', '/work/out.wav'],
                                  files: serveFiles({ 'script.txt': c.script }), audioMessages });
    await page.click('#start');
    check(await waitFor(page, () => dorvanePage.closedMs !== null, null, 60000), `${name}: the live game did not end`);
    const wavSamples = await page.evaluate(() => (Module.FS.stat('/work/out.wav').size - 44) / 2);
    // The worklet's last report comes within half a second.
    const stats = await waitFor(page, (n) => { const s = dorvanePage.audioStats; return s && s.rendered >= n && s; },
                                wavSamples, 3000) || await page.evaluate(() => dorvanePage.audioStats);
    // The file's first samples as the worklet hashes what it renders: FNV-1a
    // over their bytes (16-bit little-endian after the 44-byte header).
    const file = await page.evaluate((samples) => {
        const wav = Module.FS.readFile('/work/out.wav');
        let hash = 0x811c9dc5, nonSilent = 0;
        for (let i = 44; i < 44 + samples * 2; ++i) hash = Math.imul(hash ^ wav[i], 16777619);
        for (let i = 44; i + 1 < wav.length; i += 2) if (wav[i] !== 0 || wav[i + 1] !== 0) nonSilent++;
        return { hash: hash >>> 0, nonSilent };
    }, stats ? stats.rendered : 0);
    console.log(`${name}: the worklet's render:`, JSON.stringify({ wavSamples, file, stats }));
    check(file.nonSilent > 1000, `${name}: the live page's file is silent, the case shows nothing`);
    check(stats && stats.rendered === wavSamples,
          `${name}: the worklet rendered ${stats && stats.rendered} samples, the file has ${wavSamples}`);
    check(stats && stats.renderedHash === file.hash, `${name}: the worklet's samples differ from the main thread's render`);
    check(stats && stats.lost === 0, `${name}: the worklet lost ${stats && stats.lost} records`);
    await page.close();
}

// The page as a player gets it (FM music by default), the sound handed to
// the worklet through the shared ring (the test server isolates the page)
// and, as on a server that does not, in messages.
for (const { name, audioMessages } of [{ name: 'the ring', audioMessages: false },
                                       { name: 'messages', audioMessages: true }]) {
    const page = await openGame({ audioMessages });
    await sleep(500);
    check(await page.evaluate(() => dorvanePage.audioStats === null && dorvanePage.startMs === null),
          `${name}: audio or the game started before the first click`);
    await page.click('#start');
    await sleep(300);
    await tap(page, 'Space');  // the title waits for a key; the menu plays its song
    const first = await waitFor(page, () => { const s = dorvanePage.audioStats; return s && s.played > 0 && s; });
    check(first, `${name}: the audio worklet never played after the click`);
    check(first && first.ring === !audioMessages, `${name}: the worklet was fed ${first && first.ring ? 'by the ring' : 'by messages'}`);
    // Start-up: the first second (the menu's song starts, the queue fills).
    await sleep(1000);
    const before = await page.evaluate(() => dorvanePage.audioStats);
    const LISTEN_MS = 4000;
    await sleep(LISTEN_MS);
    const after = await page.evaluate(() => dorvanePage.audioStats);
    check(after.nonSilent > before.nonSilent, `${name}: the worklet received only silence (no music in the menu)`);
    check(after.underruns === before.underruns && after.starts === before.starts,
          `${name}: the queue ran dry after start-up (${after.underruns - before.underruns} underruns)`);
    check(after.dropped === before.dropped && await page.evaluate(() => dorvanePage.audioRefused === 0),
          `${name}: samples were dropped on the way to the worklet`);
    const playedMs = (after.played - before.played) / 49716 * 1000;
    check(playedMs > LISTEN_MS * 0.8 && playedMs < LISTEN_MS * 1.2,
          `${name}: the worklet played ${playedMs.toFixed(0)} ms in ${LISTEN_MS} ms`);
    console.log(`${name}: audio after start-up:`, JSON.stringify({ before, after }));
    await page.close();
}
await closeBrowser();
finish();
