// A static file server for the web build's folder, on 127.0.0.1 only.
//   node scripts/serve-web.mjs FOLDER [PORT]     (PORT 0, none or taken: a free one)
// prints "http://127.0.0.1:PORT/" and serves until stopped. The browser
// tests import serveFolder() and add folders of their own under other paths.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
    '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json', '.txt': 'text/plain',
};

// mounts: { '/': folder, '/replays/': other folder, ... }; the longest prefix wins.
export function serveFolder(mounts, port = 0) {
    const prefixes = Object.keys(mounts).sort((a, b) => b.length - a.length);
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const prefix = prefixes.find((p) => path.startsWith(p));
        const root = resolve(mounts[prefix]);
        let file = normalize(join(root, path.slice(prefix.length)));
        if (file !== root && !file.startsWith(root + sep)) {
            response.writeHead(403).end();
            return;
        }
        if (path.endsWith('/')) file = join(file, 'index.html');
        try {
            const body = await readFile(file);
            response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                                      'Cache-Control': 'no-store' });
            response.end(body);
        } catch {
            response.writeHead(404).end();
        }
    });
    // A port in use gives way to a free one.
    return new Promise((done) => {
        server.once('error', () => server.listen(0, '127.0.0.1'));
        server.once('listening', () => done(server));
        server.listen(port, '127.0.0.1');
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const folder = process.argv[2];
    if (!folder) {
        console.error('usage: serve-web.mjs FOLDER [PORT]');
        process.exit(2);
    }
    const server = await serveFolder({ '/': folder }, Number(process.argv[3] || 0));
    console.log(`http://127.0.0.1:${server.address().port}/`);
}
