// A static file server for the web build's folder, on 127.0.0.1 only unless
// told to serve the local network too.
//   node scripts/serve-web.mjs FOLDER [PORT] [--lan]   (PORT 0, none or taken: a free one)
// prints "http://127.0.0.1:PORT/" (with --lan also an address of each of the
// machine's network interfaces, to open on a phone) and serves until
// stopped. The browser tests import serveFolder() and add folders of their
// own under other paths.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { networkInterfaces } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json', '.txt': 'text/plain',
    '.webmanifest': 'application/manifest+json',
};

// mounts: { '/': folder, '/replays/': other folder, ... }; the longest prefix wins.
export function serveFolder(mounts, port = 0, host = '127.0.0.1') {
    const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
    const server = createServer(async (request, response) => {
        // A target that is no URL, or a path of broken escapes: any page the
        // player visits may send one, and it must not stop the server.
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        const prefix = prefixes.find((p) => path.startsWith(p));
        if (prefix === undefined) {
            response.writeHead(404).end();
            return;
        }
        const root = resolve(mounts[prefix]);
        let file = normalize(join(root, path.slice(prefix.length)));
        if (file !== root && !file.startsWith(root + sep)) {
            response.writeHead(403).end();
            return;
        }
        if (path.endsWith('/')) file = join(file, 'index.html');
        try {
            const body = await readFile(file);
            // Cross-origin isolated (everything is our own): the page hands
            // the sound to its worklet through shared memory.
            response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                                      'Content-Length': body.length, 'Cache-Control': 'no-store',
                                      'Cross-Origin-Opener-Policy': 'same-origin',
                                      'Cross-Origin-Embedder-Policy': 'require-corp' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    // A port in use gives way to a free one.
    return new Promise((done) => {
        server.once('error', () => server.listen(0, host));
        server.once('listening', () => done(server));
        server.listen(port, host);
    });
}

// The machine's own addresses on its networks (IPv4, not the loopback).
function networkAddresses() {
    return Object.values(networkInterfaces()).flat()
        .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const args = process.argv.slice(2);
    const lan = args.includes('--lan');
    const [folder, port] = args.filter((a) => a !== '--lan');
    if (!folder || (port !== undefined && !/^\d+$/.test(port))) {
        console.error('usage: serve-web.mjs FOLDER [PORT] [--lan]');
        process.exit(2);
    }
    const server = await serveFolder({ '/': folder }, Number(port || 0), lan ? '0.0.0.0' : '127.0.0.1');
    const actual = server.address().port;
    console.log(`http://127.0.0.1:${actual}/`);
    if (lan) {
        for (const address of networkAddresses()) console.log(`http://${address}:${actual}/   (on the local network)`);
        console.log('A phone on the same network opens the address above. Browsers keep sound, offline use and');
        console.log('installing for secure pages (https or this machine itself): over plain http from another');
        console.log('device the game plays, silent, and is not kept offline.');
    }
}
