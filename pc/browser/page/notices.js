// Words beside the picture instead of a black page: the loading bar while
// the game's files arrive, and the page's notices (what failed, what the
// game does instead, a new version to reload). Notices sit in a bar below
// the picture and never cover it; each kind of notice is shown once.
'use strict';

const dorvaneNotices = (() => {
    const bar = document.getElementById('notices');
    const loading = document.getElementById('loading');
    const loadingFill = document.getElementById('loading-fill');
    const loadingText = document.getElementById('loading-text');
    const shown = new Map();  // kind -> element
    const notices = { shown: [] };  // the texts shown, for tests

    // kind: a word that names the notice (a second one of a kind replaces
    // the first); action: { label, run } for a button in the notice, or a
    // list of them.
    notices.show = (kind, text, action = null) => {
        let item = shown.get(kind);
        if (!item) {
            item = document.createElement('div');
            item.className = 'notice';
            item.dataset.kind = kind;
            bar.appendChild(item);
            shown.set(kind, item);
        }
        item.textContent = text;
        for (const each of Array.isArray(action) ? action : action ? [action] : []) {
            const button = document.createElement('button');
            button.textContent = each.label;
            button.addEventListener('click', each.run);
            item.appendChild(button);
        }
        bar.hidden = false;
        notices.shown.push({ kind, text });
    };
    notices.clear = (kind) => {
        const item = shown.get(kind);
        if (!item) return;
        item.remove();
        shown.delete(kind);
        bar.hidden = shown.size === 0;
    };

    // The loading bar: a fraction from 0 to 1, or null when the size is unknown.
    notices.progress = (received, total) => {
        loading.hidden = false;
        const kib = Math.round(received / 1024);
        if (total > 0) {
            loadingFill.style.width = Math.min(100, 100 * received / total).toFixed(1) + '%';
            loadingText.textContent = `Loading the game: ${kib} of ${Math.round(total / 1024)} KB`;
        } else {
            loadingText.textContent = `Loading the game: ${kib} KB`;
        }
    };
    notices.loaded = () => { loading.hidden = true; };
    return notices;
})();
