// The interrupted game's slot: the running game's recording, kept in the
// browser's IndexedDB as it grows (at least once a second, and when the page
// is hidden or left), so that a tab closed or killed mid-game loses nothing.
// The next start offers "Continue the interrupted game" in the notice bar.
// One slot: it goes when the game is continued, when the player declines,
// when a new game is recorded over it, when a game is over and back at the
// menu (deal.js says when a game is under way), and when the program ends
// by its own keys (the machine closes in order: a killed tab never gets
// that far).
'use strict';

const dorvaneResumeSlot = (() => {
    const DB_NAME = 'dorvane-resume';
    const STORE = 'slot';
    const KEY = 'game';
    const slot = { writes: 0, last: null, log: [] };
    let connection = null;
    let kept = null;      // the text the database holds, as far as this tab knows
    let writing = null;   // the write under way

    function open() {
        if (connection) return Promise.resolve(connection);
        return new Promise((done, failed) => {
            const request = indexedDB.open(DB_NAME, 1);
            request.onupgradeneeded = () => request.result.createObjectStore(STORE);
            request.onsuccess = () => {
                connection = request.result;
                connection.onversionchange = () => { connection.close(); connection = null; };
                done(connection);
            };
            request.onerror = () => failed(request.error);
            request.onblocked = () => failed(new Error('the storage is held by another page'));
        });
    }
    function step(mode, act) {
        return open().then((db) => new Promise((done, failed) => {
            const transaction = db.transaction(STORE, mode);
            const request = act(transaction.objectStore(STORE));
            transaction.oncomplete = () => done(request.result);
            transaction.onerror = transaction.onabort = () => failed(transaction.error);
        }));
    }
    const said = (what) => (error) => { slot.log.push(what + ': ' + error); };

    // What the slot holds ({ text, savedMs }), or null.
    slot.read = () => step('readonly', (s) => s.get(KEY)).then((found) => {
        kept = found ? found.text : null;
        return found && typeof found.text === 'string' ? found : null;
    }).catch((error) => { said('reading the slot')(error); return null; });

    // Keeps the recording as it is now (a write only when it grew).
    slot.keep = (text) => {
        if (text === null || text === kept) return writing || Promise.resolve();
        kept = text;
        const record = { text, savedMs: Date.now() };
        writing = step('readwrite', (s) => s.put(record, KEY)).then(() => {
            slot.writes++;
            slot.last = text;
        }, said('keeping the game'));
        return writing;
    };
    slot.remove = () => {
        kept = null;
        return step('readwrite', (s) => s.delete(KEY)).catch(said('removing the slot'));
    };
    return slot;
})();
