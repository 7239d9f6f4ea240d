// The server of ./play --web (scripts/serve-web.mjs): it prints its address
// on 127.0.0.1, serves the folder with the types a browser needs (the wasm
// as application/wasm, or streaming compilation fails), answers 404 for
// what is not there, never serves a file outside the folder, and gives way
// to a free port when the one asked for is taken. A malformed request
// target (a broken escape, a URL that does not parse) is answered 400 and
// the server goes on serving.
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { join } from 'node:path';
import { check, finish, SITE, SOURCE } from './harness.mjs';

function startServer(port) {
    const child = spawn(process.execPath, [join(SOURCE, 'scripts', 'serve-web.mjs'), SITE, String(port)],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    return new Promise((done) => {
        let text = '';
        child.stdout.on('data', (chunk) => {
            text += chunk;
            if (text.includes('\n')) done({ child, address: text.trim() });
        });
    });
}

const { child, address } = await startServer(0);
check(/^http:\/\/127\.0\.0\.1:\d+\/$/.test(address), `the server printed "${address}"`);
const CASES = [
    { path: '', status: 200, type: 'text/html' },
    { path: 'index.html', status: 200, type: 'text/html' },
    { path: 'dorvane.wasm', status: 200, type: 'application/wasm' },
    { path: 'dorvane.js', status: 200, type: 'text/javascript' },
    { path: 'audio_worklet.js', status: 200, type: 'text/javascript' },
    { path: 'icon.png', status: 200, type: 'image/png' },
    { path: 'missing.js', status: 404 },
    // Outside the folder: refused (403), or the browser's own URL rules keep it
    // inside (404).
    { path: '..%2F..%2Fetc%2Fpasswd', status: 403 },
    { path: '%2e%2e/CMakeCache.txt', status: 404 },
    { path: '..%2FCMakeCache.txt', status: 403 },
];
for (const c of CASES) {
    const response = await fetch(address + c.path);
    check(response.status === c.status, `${c.path || '/'}: status ${response.status}, not ${c.status}`);
    if (c.type) check((response.headers.get('content-type') || '').startsWith(c.type),
                      `${c.path || '/'}: served as ${response.headers.get('content-type')}`);
}
const port = Number(new URL(address).port);

// fetch() would mend or refuse these targets itself: they go out as written.
function rawStatus(target) {
    return new Promise((done) => {
        const socket = connect(port, '127.0.0.1', () => {
            socket.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
        });
        let text = '';
        socket.on('data', (chunk) => { text += chunk; });
        socket.on('error', () => done('no answer'));
        socket.on('close', () => {
            const status = /^HTTP\/1\.1 (\d+)/.exec(text);
            done(status ? Number(status[1]) : 'no answer');
        });
    });
}
for (const target of ['/%', '/%zz', '/a%E0%A4%A', 'http://[::1', 'http://[::1]:x/', '/%C0%80']) {
    const status = await rawStatus(target);
    check(status === 400, `${target}: status ${status}, not 400`);
}
const after = await fetch(address + 'index.html');
check(after.status === 200, `after the malformed requests: index.html gave ${after.status}`);
const second = await startServer(port);  // the same port: taken
check(second.address !== address && /^http:\/\/127\.0\.0\.1:\d+\/$/.test(second.address),
      `a taken port gave "${second.address}"`);
second.child.kill();
child.kill();
finish();
