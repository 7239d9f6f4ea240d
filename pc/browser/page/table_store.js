// The page's highscore folder: /save in the game's file system (the game's
// current directory, so its table is /save/dorvane.hsc), kept in the
// browser's IndexedDB in a database named after the game. The table is read
// before the game starts; a save of the game stores the new table when the
// game syncs it (its fsync, which emscripten hands to this folder's type),
// so that the game's save ends as saved or as refused with the reason,
// within a bound, and the game goes on either way.
//
// What the game does natively, the page does too: a table that is there but
// cannot be read is never saved over (the game finds a folder in its place,
// loads the built-in table and refuses S), unless the player lets it be
// replaced; records of other names are never touched. Tabs of the origin
// that save at once take turns (a Web Lock), and each save first brings the
// game's file up to date with what another tab stored, so that the game
// puts its entry into that table.
//
// Beside the table, the folder of its entries' recordings
// (/save/dorvane.hsc.games/, scores/highscore_games.h) is kept too, a record
// a file under its path: read with the table, stored at each sync (a file
// the game wrote or changed is put, one it removed goes from the storage
// only if the storage still holds what this tab knew of it, so that another
// tab's newer recording at that name stays), and brought up to date at a
// save's turn, so that the game finds the other tabs' recordings of the
// table it saves into.
'use strict';

const dorvaneTableStore = (() => {
    const DB_NAME = 'dorvane';
    const DB_VERSION = 1;
    const STORE = 'files';
    // Where earlier builds kept the folder (emscripten's IDBFS names the
    // database after the mount point): read once, never written.
    const LEGACY_DB = '/save';
    const LEGACY_STORE = 'FILE_DATA';
    const FOLDER = '/save';
    const TABLE_NAME = 'dorvane.hsc';
    const TABLE = FOLDER + '/' + TABLE_NAME;
    const TABLE_TEMP = /^dorvane\.hsc\.tmp-[A-Za-z0-9]{6}$/;  // the game's new table before its rename
    const BOUND_MS = 5000;  // any one step with the storage
    const LOCK_NAME = 'dorvane-table';
    const S_IFMT = 0o170000, S_IFREG = 0o100000, S_IFDIR = 0o040000;
    const GAMES = TABLE + '.games';
    const GAME_NAME = /^[0-9a-f]{16}-[1-9][0-9]*\.replay$/;  // an entry's recording

    const store = {
        state: 'unread',  // 'loaded', 'none' (no table kept), 'kept' (one that cannot be read), 'unreachable'
        reason: null,     // why the table could not be read
        log: [],          // what the store said, for tests
    };
    let FS = null;
    let connection = null;
    let stored = null;  // the bytes the database holds at the table's name, as far as this tab knows
    const storedGames = new Map();  // name -> the bytes the database holds for it, as far as this tab knows

    const describe = (error) => (error && (error.name && error.message ? error.name + ': ' + error.message
                                                                          : error.message || error.name)) || String(error);

    function bounded(promise, what) {
        let timer;
        const late = new Promise((_, failed) => {
            timer = setTimeout(() => failed(new Error(`${what}: no answer within ${BOUND_MS / 1000} s`)), BOUND_MS);
        });
        return Promise.race([promise, late]).finally(() => clearTimeout(timer));
    }

    function open() {
        if (connection) return Promise.resolve(connection);
        return bounded(new Promise((done, failed) => {
            let request;
            try {
                request = indexedDB.open(DB_NAME, DB_VERSION);
            } catch (error) {
                failed(error);
                return;
            }
            request.onupgradeneeded = () => {
                if (!request.result.objectStoreNames.contains(STORE)) request.result.createObjectStore(STORE);
            };
            request.onsuccess = () => {
                const db = request.result;
                // A newer version wanted by another page of the origin: it gets
                // the database, and this tab's next save says it cannot save.
                db.onversionchange = () => { db.close(); if (connection === db) connection = null; };
                db.onclose = () => { if (connection === db) connection = null; };
                connection = db;
                done(db);
            };
            request.onerror = (event) => { event.preventDefault(); failed(request.error); };
        }), 'opening the storage');
    }

    function readRecord(db, storeName, key) {
        return bounded(new Promise((done, failed) => {
            const transaction = db.transaction([storeName], 'readonly');
            const request = transaction.objectStore(storeName).get(key);
            request.onsuccess = () => done(request.result);
            request.onerror = (event) => { event.preventDefault(); failed(request.error); };
            transaction.onabort = () => failed(transaction.error || new Error('the reading was aborted'));
        }), 'reading the table');
    }

    // What a record at the table's name holds: { bytes }, { none }, or { why }.
    function tableOf(record) {
        if (record === undefined) return { none: true };
        if (!record || typeof record !== 'object') return { why: 'the record is not a file' };
        const mode = record.mode;
        if (typeof mode !== 'number') return { why: 'the record has no mode' };
        if ((mode & S_IFMT) === S_IFDIR) return { why: 'a folder stands at the table\'s name' };
        if ((mode & S_IFMT) !== S_IFREG) return { why: 'the record is of an odd mode, 0' + mode.toString(8) };
        const contents = record.contents;
        if (contents instanceof Uint8Array) return { bytes: contents };
        if (contents instanceof ArrayBuffer) return { bytes: new Uint8Array(contents) };
        return { why: 'the record has no contents' };
    }

    // The table an earlier build kept, if this browser has its database.
    async function legacyTable() {
        if (!indexedDB.databases) return { none: true };
        const names = (await bounded(indexedDB.databases(), 'listing the storage')).map((d) => d.name);
        if (!names.includes(LEGACY_DB)) return { none: true };
        const db = await bounded(new Promise((done, failed) => {
            const request = indexedDB.open(LEGACY_DB);
            request.onsuccess = () => done(request.result);
            request.onerror = (event) => { event.preventDefault(); failed(request.error); };
        }), 'opening the earlier storage');
        try {
            if (!db.objectStoreNames.contains(LEGACY_STORE)) return { none: true };
            const found = tableOf(await readRecord(db, LEGACY_STORE, TABLE));
            return found.bytes ? found : { none: true };  // an earlier table that cannot be read is no table
        } finally {
            db.close();
        }
    }

    const same = (a, b) => a && b && a.length === b.length && a.every((byte, i) => byte === b[i]);

    // The table in the game's file system (null: none, or a folder kept in its place).
    function gameFile() {
        try {
            return FS.isFile(FS.stat(TABLE).mode) ? FS.readFile(TABLE) : null;
        } catch (error) {
            return null;
        }
    }
    function writeGameFile(bytes) {
        FS.writeFile(TABLE, bytes);
        FS.chmod(TABLE, 0o644);
    }

    function tell(text) {
        store.log.push(text);
        dorvaneNotices.show('table', text);
    }

    // The game reads no table from a folder and saves none over it: the
    // table that cannot be read is kept as it is.
    function keep(state, why) {
        store.state = state;
        store.reason = why;
        FS.mkdir(TABLE);
    }

    function askToReplace(why) {
        return new Promise((done) => {
            const answer = (replace) => () => { dorvaneNotices.clear('table'); done(replace); };
            const text = `The highscore table kept in this browser cannot be read (${why}). ` +
                         'Replace it with a new table when you save, or keep it as it is (then no highscores are saved)?';
            store.log.push(text);
            dorvaneNotices.show('table', text, [{ label: 'Replace it', run: answer(true) },
                                                { label: 'Keep it', run: answer(false) }]);
        });
    }

    async function load() {
        let found;
        try {
            const db = await open();
            found = tableOf(await readRecord(db, STORE, TABLE));
            if (found.bytes) stored = found.bytes.slice();
            else if (found.none) found = await legacyTable();  // not in this database yet: the first S puts it there
        } catch (error) {
            keep('unreachable', describe(error));
            tell(`This browser's storage could not be read (${describe(error)}): ` +
                 'the highscores it may hold are kept, and none are saved in this tab.');
            return;
        }
        try {
            await takeStoredGames(await open());
        } catch (error) {
            store.log.push('the recordings of the table could not be read: ' + describe(error));
        }
        if (found.bytes) {
            writeGameFile(found.bytes);
            store.state = 'loaded';
        } else if (found.none) {
            store.state = 'none';
        } else if (await askToReplace(found.why)) {
            store.state = 'none';
            store.reason = found.why;
        } else {
            keep('kept', found.why);
        }
    }

    // ---- the recordings of the entries ------------------------------------------------
    // The records under the folder's path: { name: bytes } of those that hold a file.
    function storedGameRecords(db) {
        return bounded(new Promise((done, failed) => {
            const transaction = db.transaction([STORE], 'readonly');
            const range = IDBKeyRange.bound(GAMES + '/', GAMES + '/\uffff');
            const request = transaction.objectStore(STORE).openCursor(range);
            const found = new Map();
            request.onsuccess = () => {
                const at = request.result;
                if (!at) { done(found); return; }
                const name = String(at.key).substring(GAMES.length + 1);
                const file = tableOf(at.value);
                if (GAME_NAME.test(name) && file.bytes) found.set(name, file.bytes);
                at.continue();
            };
            request.onerror = (event) => { event.preventDefault(); failed(request.error); };
            transaction.onabort = () => failed(transaction.error || new Error('the reading was aborted'));
        }), 'reading the recordings');
    }
    // The game's recordings folder: { name: bytes } of its recordings.
    function gameGames() {
        const found = new Map();
        let names = [];
        try { names = FS.readdir(GAMES); } catch (error) { return found; }
        for (const name of names) {
            try {
                if (GAME_NAME.test(name) && FS.isFile(FS.stat(GAMES + '/' + name).mode))
                    found.set(name, FS.readFile(GAMES + '/' + name));
            } catch (error) { /* gone meanwhile */ }
        }
        return found;
    }
    // What the storage holds goes into the game's folder: new and changed
    // recordings, and those this tab knew that the storage no longer has.
    async function takeStoredGames(db) {
        const records = await storedGameRecords(db);
        const here = gameGames();
        for (const [name, bytes] of records) {
            if (!same(bytes, here.get(name))) {
                FS.mkdirTree(GAMES);
                FS.chmod(GAMES, 0o755);
                FS.writeFile(GAMES + '/' + name, bytes);
                FS.chmod(GAMES + '/' + name, 0o644);
            }
            storedGames.set(name, bytes.slice());
        }
        for (const name of [...storedGames.keys()]) {
            if (records.has(name)) continue;
            if (here.has(name) && same(here.get(name), storedGames.get(name))) FS.unlink(GAMES + '/' + name);
            storedGames.delete(name);
        }
    }
    // The game's folder into the storage, in one transaction.
    function putGames(db) {
        const here = gameGames();
        const changed = [...here].filter(([name, bytes]) => !same(bytes, storedGames.get(name)));
        const gone = [...storedGames.keys()].filter((name) => !here.has(name));
        if (changed.length === 0 && gone.length === 0) return Promise.resolve();
        return bounded(new Promise((done, failed) => {
            const transaction = db.transaction([STORE], 'readwrite');
            const files = transaction.objectStore(STORE);
            for (const [name, bytes] of changed)
                files.put({ timestamp: new Date(), mode: S_IFREG | 0o644, contents: bytes }, GAMES + '/' + name);
            for (const name of gone) {
                const known = storedGames.get(name);
                const request = files.get(GAMES + '/' + name);
                request.onsuccess = () => {
                    const file = tableOf(request.result);
                    if (file.bytes && same(file.bytes, known)) files.delete(GAMES + '/' + name);
                };
            }
            transaction.oncomplete = () => {
                for (const [name, bytes] of changed) storedGames.set(name, bytes.slice());
                for (const name of gone) storedGames.delete(name);
                done();
            };
            transaction.onerror = (event) => event.preventDefault();
            transaction.onabort = () => failed(transaction.error || new Error('the saving was aborted'));
        }), 'saving the recordings');
    }

    // The game's new table: the temporary file it syncs before renaming it
    // over the table, or the table itself; null when the storage has it.
    function pending() {
        let bytes = null;
        for (const name of FS.readdir(FOLDER)) {
            if (TABLE_TEMP.test(name) && FS.isFile(FS.stat(FOLDER + '/' + name).mode)) {
                bytes = FS.readFile(FOLDER + '/' + name);
                break;
            }
        }
        if (!bytes) {
            try {
                if (FS.isFile(FS.stat(TABLE).mode)) bytes = FS.readFile(TABLE);
            } catch (error) {
                return null;  // no table yet
            }
        }
        return bytes && !same(bytes, stored) ? bytes : null;
    }

    function put(db, bytes) {
        return bounded(new Promise((done, failed) => {
            const transaction = db.transaction([STORE], 'readwrite');
            transaction.objectStore(STORE).put({ timestamp: new Date(), mode: S_IFREG | 0o644, contents: bytes }, TABLE);
            transaction.oncomplete = () => done();
            transaction.onerror = (event) => event.preventDefault();
            transaction.onabort = () => failed(transaction.error || new Error('the saving was aborted'));
        }), 'saving the table');
    }

    // emscripten hands the failure of a sync to the game as success (this
    // version's fsync): a save's end asks whether one failed (saveEnds).
    let failedDuringSave = false;
    async function persist() {
        const bytes = pending();
        if (store.state !== 'kept' && store.state !== 'unreachable') {
            try {
                await putGames(await open());
            } catch (error) {
                store.log.push('the recordings of the table could not be saved: ' + describe(error));
            }
        }
        if (!bytes) return;
        try {
            if (store.state === 'kept' || store.state === 'unreachable')
                throw new Error('the table kept in this browser could not be read and is not saved over');
            await put(await open(), bytes);
        } catch (error) {
            failedDuringSave = true;
            tell(`The highscores could not be saved in this browser (${describe(error)}). ` +
                 'The game goes on; S tries again.');
            throw error;
        }
        stored = bytes.slice();
        failedDuringSave = false;  // what the save ends with is kept
        store.log.push('saved');
        dorvaneNotices.clear('table');
    }

    // The folder's file system: emscripten's in-memory one, with a sync of
    // its own (the game's fsync waits for it).
    function folderType() {
        const MEMFS = FS.filesystems.MEMFS;
        return {
            mount: (mount) => MEMFS.mount(mount),
            syncfs: (mount, populate, callback) => {
                persist().then(() => callback(null), (error) => callback(error || new Error('failed')));
            },
        };
    }

    // Mounts the folder and reads the table; resolves when the game may start.
    store.mount = (Module) => {
        FS = Module.FS;
        FS.mkdir(FOLDER);
        FS.mount(folderType(), {}, FOLDER);
        FS.chdir(FOLDER);
        return load();
    };

    // ---- a save's turn: the game calls these around each save -------------------
    let release = null;
    let before = null;  // the game's file as the save began: put back if the storage does not keep the new one
    store.saveBegins = async () => {
        failedDuringSave = false;
        if (navigator.locks && !release) {
            let abandoned = false;
            const granted = new Promise((held) => {
                navigator.locks.request(LOCK_NAME, () => new Promise((letGo) => {
                    if (abandoned) letGo();
                    else release = letGo;
                    held();
                }));
            });
            await bounded(granted, 'waiting for another tab\'s save').catch(() => { abandoned = true; });
        }
        before = gameFile();
        if (store.state !== 'loaded' && store.state !== 'none') return;
        try {
            const db = await open();
            const found = tableOf(await readRecord(db, STORE, TABLE));
            if (found.bytes && !same(found.bytes, before)) {
                writeGameFile(found.bytes);  // another tab saved: the game adds its entry to that
                stored = found.bytes.slice();
                before = found.bytes.slice();
            }
            await takeStoredGames(db);  // and finds that tab's recordings of it
        } catch (error) {
            // The save's own storing says what is wrong.
        }
    };
    store.saveEnds = (saved) => {
        const kept = !saved || !failedDuringSave;
        if (!kept) {
            // The game's file as the storage has it, so that the next S
            // starts from what is kept.
            if (before) writeGameFile(before);
            else if (gameFile()) FS.unlink(TABLE);
        }
        failedDuringSave = false;
        if (release) release();
        release = null;
        return kept;
    };
    return store;
})();
