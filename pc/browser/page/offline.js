// The page as an installed app that starts without the network: the
// service worker (service_worker.js, written by the build with the folder's
// files and a version stamp) keeps the site. A newer build, found by the
// browser's own check at each visit, fills its cache in the background and
// waits; the page offers it with a notice and swaps only when the player
// says so, never under a running game.
'use strict';

const dorvaneOffline = (() => {
    const offline = { registration: null, error: null, updateOffered: false };
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return offline;
    let reloadWanted = false;
    function offer(worker) {
        offline.updateOffered = true;
        dorvaneNotices.show('update', 'A new version of DORVANE is ready. ', {
            label: 'Reload',
            run: () => { reloadWanted = true; worker.postMessage('activate'); },
        });
    }
    navigator.serviceWorker.addEventListener('controllerchange', () => { if (reloadWanted) location.reload(); });
    navigator.serviceWorker.register('service_worker.js').then((registration) => {
        offline.registration = registration;
        if (registration.waiting && navigator.serviceWorker.controller) offer(registration.waiting);
        registration.addEventListener('updatefound', () => {
            const worker = registration.installing;
            worker.addEventListener('statechange', () => {
                // The first worker of a visit is no update: nothing to offer.
                if (worker.state === 'installed' && navigator.serviceWorker.controller) offer(worker);
            });
        });
    }).catch((error) => { offline.error = String(error); });
    return offline;
})();
