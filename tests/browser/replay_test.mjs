// The recorded games of tests/replays/, replayed in the browser (headless
// timing), end in the same state JSON and the same frame as the native
// headless replay, byte for byte, and as the recording says (its
// .state.json and the frame hash in its .frame).
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { check, closeBrowser, finish, frameHash, openBrowser, pngPixels, runInBrowser, runNative,
         SOURCE } from './harness.mjs';

const CORPUS = join(SOURCE, 'tests', 'replays');
const replays = readdirSync(CORPUS).filter((name) => name.endsWith('.replay')).sort();
check(replays.length > 0, 'no recorded games in ' + CORPUS);

// The moment of the player's close, in ms: where the recording took its state and frame.
function endMs(text) {
    const line = text.split('\n').find((l) => /^[0-9]/.test(l) && l.includes(' close'));
    return line ? Math.floor(Number(line.split(' ')[0]) / 1000) : 0;
}

await openBrowser();
for (const name of replays) {
    const stem = name.replace(/\.replay$/, '');
    const replay = readFileSync(join(CORPUS, name));
    const script = `wait ${endMs(replay.toString())}\nstate end.json\nshot end.png\n`;
    const native = runNative(['--replay', name], script, { [name]: replay });
    const web = await runInBrowser(['--replay', '/work/' + name],
                                   script.replace('state end.json', 'state /work/end.json')
                                         .replace('shot end.png', 'shot /work/end.png'),
                                   { [name]: replay });
    const webState = (await web.read('/work/end.json')).toString();
    check(webState === native.read('end.json').toString(), `${stem}: the browser's final state differs from native`);
    check(webState === readFileSync(join(CORPUS, stem + '.state.json')).toString(),
          `${stem}: the browser's final state differs from the recording's`);
    const webPixels = await pngPixels(web.page, await web.read('/work/end.png'));
    const nativePixels = await pngPixels(web.page, native.read('end.png'));
    const webBytes = Buffer.from(webPixels, 'base64'), nativeBytes = Buffer.from(nativePixels, 'base64');
    let differing = Math.abs(webBytes.length - nativeBytes.length);
    for (let i = 0; i < Math.min(webBytes.length, nativeBytes.length); ++i) if (webBytes[i] !== nativeBytes[i]) differing++;
    check(differing === 0, `${stem}: ${differing} bytes of the browser's final frame differ from native`);
    check(frameHash(webPixels) === readFileSync(join(CORPUS, stem + '.frame')).toString().trim(),
          `${stem}: the browser's final frame is not the recording's`);
    const errors = (await web.log()).filter((line) => line.startsWith('dorvane:'));
    check(errors.length === 0, `${stem}: the browser said ${errors.join(' / ')}`);
    await web.close();
    native.remove();
}
await closeBrowser();
finish();
