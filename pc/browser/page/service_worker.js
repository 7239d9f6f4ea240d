// The page's service worker: the site kept for a visit without the network.
// The build writes the folder's files and a version stamp (a digest of all
// of them) into this file, so every build is a new worker with a cache of
// its own. A new worker fills its cache in the background and then waits:
// the page that runs a game keeps the files it started with, and offers
// the new version with a notice ("reload"), which tells the waiting worker
// to take over (message 'activate'). Only same-origin GETs are answered
// from the cache; the address's query (?args=, ?seed=) does not name a file.
'use strict';

const SITE_VERSION = '@SITE_VERSION@';
const CACHE_PREFIX = 'dorvane-site-';
const CACHE_NAME = CACHE_PREFIX + SITE_VERSION;
const SITE_FILES = [
    './',
    @SITE_FILES@
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE_NAME).then((cache) =>
        cache.addAll(SITE_FILES.map((file) => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys().then((names) => Promise.all(names
        .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME)
        .map((name) => caches.delete(name)))).then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
    if (event.data === 'activate') self.skipWaiting();
    else if (event.data === 'version' && event.source) event.source.postMessage({ version: SITE_VERSION });
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(caches.open(CACHE_NAME).then((cache) =>
        cache.match(request, { ignoreSearch: true }).then((kept) => kept || fetch(request))));
});
