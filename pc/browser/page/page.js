// The page around the game: the canvas (4:3, letterboxed, sized in whole
// device pixels and drawn at that size, sharp or ?scaler=nearest), the
// "click to start" page (browsers start audio only after a click or a key),
// the audio worklet, the highscore folder in IndexedDB, and `dorvanePage`,
// which the game's C++ side calls (pc/browser/page_bridge.cpp). The game's
// own script (dorvane.js) is loaded from here once the page knows that the
// browser runs WebAssembly; the .wasm arrives through a fetch of ours, which
// drives the loading bar and says what failed instead of a black page.
'use strict';

const DORVANE_RATE_HZ = 49716;  // the mix's rate (the YM3812's own)

const dorvanePage = (() => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', { alpha: false });
    // The frame as the game gives it, and the frame repeated a whole number
    // of times in each direction (sharp only).
    const frame = document.createElement('canvas');
    frame.width = 320;
    frame.height = 200;
    const frameContext = frame.getContext('2d', { alpha: false });
    const image = frameContext.createImageData(320, 200);
    const whole = document.createElement('canvas');
    const wholeContext = whole.getContext('2d', { alpha: false });
    const startButton = document.getElementById('start');
    const page = {
        frames: 0,
        loadMs: null,
        startMs: null,
        firstFrameMs: null,
        closedMs: null,
        exitCode: null,
        log: [],
        audioStats: null,   // the worklet's latest report (audio_worklet.js)
        scaler: new URLSearchParams(location.search).get('scaler') === 'nearest' ? 'nearest' : 'sharp',
        ready: false,       // the runtime is in: the game can start
        loadError: null,    // what kept the game from loading
    };
    let audioContext = null;
    let audioNode = null;
    let started = false;

    // ---- the game's calls --------------------------------------------------
    // The game hands over only a frame that changed; it goes on the canvas
    // at the next animation frame (the display's retrace), the newest one
    // if several came in meanwhile. shownMs: that animation frame's time.
    let drawOwed = false;
    page.shownMs = null;
    function showFrame(rafMs) {
        if (!drawOwed) return;
        drawOwed = false;
        frameContext.putImageData(image, 0, 0);
        draw();
        page.shownMs = rafMs;
        if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
        page.frames++;
    }
    page.present = (rgba) => {
        image.data.set(rgba);
        if (!drawOwed) requestAnimationFrame(showFrame);
        drawOwed = true;
    };
    // The sound goes to the worklet as the machine's log, records of four
    // words (pc/browser/sound_records.h) that the worklet's own module
    // renders: through a ring in shared memory where the page is
    // cross-origin isolated (nothing but a store of the count per retrace),
    // else in messages of at least BATCH_MS each. A hand-over the ring has
    // no room for (or, with messages, more words than the ring holds not yet
    // taken by the worklet: it stopped, as a suspended AudioContext does) is
    // refused whole; the game keeps its changes as their latest values until
    // a hand-over is taken again (pc/browser/page_sound.cpp), so none is
    // lost. DORVANE_AUDIO_RING_RECORDS, for the tests: a smaller ring, never
    // smaller than what brings the worklet's chip up at once (every register,
    // the speaker's two values and two marks), or it could never be taken.
    const RECORD_WORDS = 4;
    const RING_WORDS = RECORD_WORDS * Math.max(260, window.DORVANE_AUDIO_RING_RECORDS || 16384);  // some seconds of the busiest music
    const BATCH_MS = 20;
    const STALLED_MS = 1000;
    let ring = null;
    const batch = new Int32Array(RING_WORDS);
    let batched = 0;
    let batchStartMs = 0;
    let batchTimer = null;
    let postedWords = 0;  // with messages: all words posted, against the worklet's `taken`
    page.audioRefused = 0;  // hand-overs refused (a worklet that stopped taking records)
    function openRing() {
        if (!self.crossOriginIsolated || typeof SharedArrayBuffer !== 'function' || window.DORVANE_AUDIO_MESSAGES)
            return;
        const shared = { counts: new SharedArrayBuffer(8), words: new SharedArrayBuffer(RING_WORDS * 4) };
        ring = { counts: new Int32Array(shared.counts), words: new Int32Array(shared.words), lastRead: 0,
                 lastReadMs: 0, taking: false };
        audioNode.port.postMessage({ ring: shared });
    }
    // counts[0]: words written, counts[1]: words read, both from the start
    // (modulo 2^32); whole records only, so none is cut at the ring's end.
    // A worklet that has taken nothing for STALLED_MS while records wait
    // (once it has begun taking them) has stopped: what waits would come far
    // later than its queue can bridge, so nothing more is written then either.
    function writeRing(words) {
        const written = ring.counts[0];
        const read = Atomics.load(ring.counts, 1);
        const now = performance.now();
        if (read !== ring.lastRead || read === written) {
            ring.taking = ring.taking || read !== 0;
            ring.lastRead = read;
            ring.lastReadMs = now;
        } else if (ring.taking && now - ring.lastReadMs > STALLED_MS) {
            return false;
        }
        const free = RING_WORDS - ((written - read) | 0);
        if (words.length > free) return false;
        const n = words.length;
        const at = (written >>> 0) % RING_WORDS;
        const first = Math.min(n, RING_WORDS - at);
        ring.words.set(words.subarray(0, first), at);
        if (n > first) ring.words.set(words.subarray(first, n), 0);
        Atomics.store(ring.counts, 0, (written + n) | 0);
        return true;
    }
    page.audioReady = () => audioNode !== null;
    // True if the worklet gets the words (or nobody listens), false if they
    // were refused whole.
    page.soundRecords = (words) => {
        if (!audioNode) return true;
        if (ring) {
            if (writeRing(words)) return true;
            page.audioRefused++;
            return false;
        }
        const taken = page.audioStats ? page.audioStats.taken : 0;
        if (((postedWords - taken) | 0) + batched + words.length > RING_WORDS) {
            page.audioRefused++;
            return false;
        }
        const now = performance.now();
        if (batched === 0) {
            batchStartMs = now;
            // A batch no hand-over follows (a paused game: its last changes
            // and `unheard`) goes on its own.
            batchTimer = setTimeout(postBatch, 2 * BATCH_MS);
        }
        batch.set(words, batched);
        batched += words.length;
        if (now - batchStartMs >= BATCH_MS || batched >= batch.length / 2) postBatch();
        return true;
    };
    function postBatch() {
        clearTimeout(batchTimer);
        batchTimer = null;
        if (batched === 0) return;
        audioNode.port.postMessage(batch.slice(0, batched));
        postedWords = (postedWords + batched) | 0;
        batched = 0;
    }
    // For the tests: the OPL2's registers, the machine's and (a promise)
    // those the worklet's chip has heard, 256 each.
    page.machineRegisters = () => {
        const at = Module._dorvane_opl2_registers();
        return Array.from(Module.HEAPU8.subarray(at, at + 256));
    };
    let registersAnswer = null;
    page.workletRegisters = () => new Promise((resolve) => {
        registersAnswer = resolve;
        audioNode.port.postMessage({ registers: true });
    });
    // A sleep ends at its time, or at once when input comes (wake); a sleep
    // of 0 only lets waiting tasks run (a message, not a clamped timeout).
    // A timeout counts whole milliseconds and would cut a fraction off: the
    // sleep is rounded up, so that it never ends just short of its moment
    // and has to sleep again for the rest.
    let sleepId = 0;
    let sleepEnd = null;
    let sleepTimer = null;
    const channel = new MessageChannel();
    channel.port1.onmessage = (event) => finishSleep(event.data);
    function finishSleep(id) {
        if (id !== sleepId || !sleepEnd) return;
        const end = sleepEnd;
        sleepEnd = null;
        clearTimeout(sleepTimer);
        lookAtState(performance.now());  // between two turns of the game
        end();
    }
    page.sleep = (ms) => new Promise((resolve) => {
        const id = ++sleepId;
        sleepEnd = resolve;
        if (ms <= 0) channel.port2.postMessage(id);
        else sleepTimer = setTimeout(() => finishSleep(id), Math.ceil(ms));
    });
    page.wake = () => { if (sleepEnd) channel.port2.postMessage(sleepId); };
    // A screenshot: the browser's PNG encoder, into the page's file system.
    page.writePng = async (rgba, path) => {
        try {
            const picture = new OffscreenCanvas(320, 200);
            picture.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), 320, 200), 0, 0);
            const blob = await picture.convertToBlob({ type: 'image/png' });
            Module.FS.writeFile(path, new Uint8Array(await blob.arrayBuffer()));
            return 1;
        } catch (error) {
            page.log.push('dorvane: cannot write the screenshot ' + path + ': ' + error);
            return 0;
        }
    };
    // The game state as it is now (the harness's JSON), or null.
    page.state = () => {
        const json = started ? Module._dorvane_state_json() : 0;
        return json ? JSON.parse(Module.UTF8ToString(json)) : null;
    };
    // The parts of the page that follow what the game shows (the key strip,
    // the status line) share one look at its state, taken as the game wakes
    // (no timer of its own: a waiting screen wakes the page no more often
    // for it) at most every STATE_EVERY_MS; each listener gets the state,
    // and null once the game has ended.
    const STATE_EVERY_MS = 200;
    const stateListeners = [];
    let stateLookedMs = -Infinity;
    function lookAtState(nowMs) {
        if (stateListeners.length === 0 || nowMs - stateLookedMs < STATE_EVERY_MS) return;
        stateLookedMs = nowMs;
        let state = null;
        try {
            if (page.closedMs === null) state = page.state();
        } catch (error) {
            state = null;
        }
        for (const follow of stateListeners) follow(state);
    }
    page.followState = (listener) => { stateListeners.push(listener); };
    page.closed = () => {
        if (audioNode) postBatch();  // the sound's last records
        showFrame(performance.now());
        page.closedMs = performance.now();
        stateLookedMs = -Infinity;
        lookAtState(page.closedMs);  // null: the game has ended
        document.getElementById('ended').hidden = false;
        dorvaneDeal.ended();
    };
    // A replay's seed and a recorded game's link (deal.js).
    page.replaySeed = (seed) => dorvaneDeal.replaySeed(seed);
    page.recorded = (link) => dorvaneDeal.recorded(link);
    // Links the game makes when the page asks (pc/browser/page_links.cpp):
    // the files wanted, and each answer (deal.js).
    page.linkWanted = [];
    page.linkMade = (file, link) => dorvaneDeal.linkMade(file, link);

    // ---- the canvas --------------------------------------------------------
    // The picture is drawn at the canvas's own size, one canvas pixel a device
    // pixel, so the browser scales nothing. Sharp (the default): the frame
    // repeated the largest whole number of times that fits in each direction,
    // then filtered linearly to the exact box, so that every row and column
    // gets the same share (nearest-neighbour gives some a device pixel more);
    // ?scaler=nearest: the frame straight to the box, nearest-neighbour.
    function draw() {
        if (page.scaler === 'sharp') {
            wholeContext.imageSmoothingEnabled = false;
            wholeContext.drawImage(frame, 0, 0, whole.width, whole.height);
            context.imageSmoothingEnabled = true;
            context.imageSmoothingQuality = 'low';  // bilinear
            context.drawImage(whole, 0, 0, canvas.width, canvas.height);
        } else {
            context.imageSmoothingEnabled = false;
            context.drawImage(frame, 0, 0, canvas.width, canvas.height);
        }
    }
    // The largest 4:3 box in whole device pixels (a multiple of 4 wide, so
    // that the height is whole too) in the room the layout leaves beside the
    // page's buttons (layout.js); the page centres it between black bars.
    function fit() {
        const ratio = window.devicePixelRatio || 1;
        const room = dorvaneLayout.arrange();
        const width = Math.max(4, Math.floor(Math.min(room.width * ratio, room.height * ratio * 4 / 3) / 4) * 4);
        const height = width * 3 / 4;
        canvas.style.width = (width / ratio) + 'px';
        canvas.style.height = (height / ratio) + 'px';
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
            whole.width = Math.max(1, Math.floor(width / 320)) * 320;
            whole.height = Math.max(1, Math.floor(height / 200)) * 200;
            draw();
        }
    }
    // A change of the device pixel ratio (another screen, the zoom) fires no
    // resize: a media query for the present ratio tells it, once.
    function watchRatio() {
        matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
            .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
    }
    page.fit = fit;
    window.addEventListener('resize', fit);
    fit();
    watchRatio();
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
    canvas.addEventListener('mousedown', () => canvas.focus());
    // A click or tap anywhere in the page (the bars, the buttons beside the
    // picture) leaves the keyboard with the game, and F5 never reloads a
    // running game, wherever the focus went.
    document.addEventListener('pointerup', () => {
        if (started && document.activeElement !== canvas) canvas.focus({ preventScroll: true });
    });
    window.addEventListener('keydown', (event) => {
        if (started && page.closedMs === null && event.key === 'F5') event.preventDefault();
    });
    // Without the Fullscreen API (an iPhone) the installed page runs
    // standalone instead (the manifest), and the button goes.
    const fullscreenButton = document.getElementById('fullscreen');
    fullscreenButton.hidden = !document.fullscreenEnabled;
    fullscreenButton.addEventListener('click', () => {
        if (document.fullscreenElement) document.exitFullscreen();
        else document.documentElement.requestFullscreen().catch(() => {});
        canvas.focus();
    });

    // ---- the highscore folder: /save, kept in IndexedDB (table_store.js) ----
    // The game starts once the table is read (or the player has said what
    // to do with one that cannot be read).
    let folderRead = null;  // resolves once /save holds what IndexedDB kept
    function mountSaveFolder() {
        Module.addRunDependency('save-folder');
        folderRead = dorvaneTableStore.mount(Module).catch((error) => {
            page.log.push('dorvane: the saved highscores could not be read: ' + error);
        }).then(() => Module.removeRunDependency('save-folder'));
    }

    // Files a test hands in (window.DORVANE_FILES: path -> URL), fetched
    // before the game starts and written once the save folder is read (its
    // reading would otherwise take back what was written into it).
    function preloadFiles() {
        const files = window.DORVANE_FILES || {};
        for (const [path, url] of Object.entries(files)) {
            Module.addRunDependency('file ' + path);
            Promise.all([fetch(url).then((response) => response.arrayBuffer()), folderRead]).then(([bytes]) => {
                const dir = path.substring(0, path.lastIndexOf('/'));
                if (dir) Module.FS.mkdirTree(dir);
                Module.FS.writeFile(path, new Uint8Array(bytes));
                Module.removeRunDependency('file ' + path);
            });
        }
    }

    // ---- the deal (deal.js) ---------------------------------------------------
    // The deal of the day's seed of a UTC date, as the native --daily takes it.
    page.dailySeed = (year, month, day) => dorvaneDeal.dailySeed(year, month, day);
    page.seed = null;  // the game's seed, once known

    // The game's arguments: a test's (window.DORVANE_ARGS), the address's
    // ?args=..., or FM music on, as the desktop entry starts it.
    // A link in the address plays its game; a live game is recorded, and
    // the address may name its seed (deal.js).
    function gameArguments() {
        if (Array.isArray(window.DORVANE_ARGS)) return window.DORVANE_ARGS;
        const given = new URLSearchParams(location.search).get('args');
        return dorvaneDeal.gameArguments(given !== null ? given.split(' ').filter((a) => a !== '') : ['ADLIB']);
    }

    // ---- loading: the game's script, then its .wasm with a loading bar ------
    function fail(text) {
        page.loadError = text;
        page.log.push('dorvane: ' + text);
        dorvaneNotices.loaded();
        dorvaneNotices.show('load', text);
    }
    async function fetchWasm(url) {
        const response = await fetch(url);
        if (!response.ok) throw new Error(`${url}: the server answered ${response.status} ${response.statusText}`);
        // A compressed answer's length is not the length of what is read.
        const encoding = response.headers.get('Content-Encoding');
        const total = !encoding || encoding === 'identity' ? Number(response.headers.get('Content-Length')) || 0 : 0;
        if (!response.body) return response.arrayBuffer();
        const reader = response.body.getReader();
        const parts = [];
        let received = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            parts.push(value);
            received += value.length;
            dorvaneNotices.progress(received, total);
        }
        const bytes = new Uint8Array(received);
        let at = 0;
        for (const part of parts) { bytes.set(part, at); at += part.length; }
        return bytes.buffer;
    }
    function instantiateWasm(imports, receive) {
        dorvaneNotices.progress(0, 0);
        fetchWasm('dorvane.wasm')
            .then((bytes) => WebAssembly.instantiate(bytes, imports))
            .then((result) => { dorvaneNotices.loaded(); receive(result.instance, result.module); })
            .catch((error) => fail(`The game could not be loaded: ${error.message || error}. ` +
                                   'Check the connection and reload the page.'));
        return {};
    }
    function loadGame() {
        if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
            fail('This browser cannot run WebAssembly, which the game needs. ' +
                 'Try a current Firefox, Chrome, Edge or Safari, or turn WebAssembly back on.');
            return;
        }
        const script = document.createElement('script');
        script.src = 'dorvane.js';
        script.async = true;
        script.onerror = () => fail('The game could not be loaded: dorvane.js did not arrive. ' +
                                    'Check the connection and reload the page.');
        document.body.appendChild(script);
    }

    // ---- start: the first click or key ------------------------------------
    let runtimeReady = false, startWanted = false, audioReady = Promise.resolve();
    function startAudio() {
        try {
            audioContext = new AudioContext({ sampleRate: DORVANE_RATE_HZ, latencyHint: 'interactive' });
        } catch (error) {
            silent(error);
            return Promise.resolve();
        }
        audioContext.resume();
        // The worklet's own module (the mix from the log), compiled here and
        // handed to the worklet as it is made.
        const chip = fetch('chip_worklet.wasm').then((response) => {
            if (!response.ok) throw new Error(`chip_worklet.wasm: the server answered ${response.status}`);
            return response.arrayBuffer();
        }).then((bytes) => WebAssembly.compile(bytes));
        return Promise.all([chip, audioContext.audioWorklet.addModule('audio_worklet.js')]).then(([module]) => {
            audioNode = new AudioWorkletNode(audioContext, 'dorvane-output',
                                             { outputChannelCount: [1], processorOptions: { chip: module } });
            // outputMs: what the browser's audio path adds after the
            // worklet's queue (its own buffer and the device's).
            audioNode.port.onmessage = (event) => {
                if (event.data.registers) {
                    if (registersAnswer) registersAnswer(event.data.registers);
                    registersAnswer = null;
                    return;
                }
                page.audioStats = Object.assign(event.data, {
                    outputMs: ((audioContext.baseLatency || 0) + (audioContext.outputLatency || 0)) * 1000 });
            };
            audioNode.onprocessorerror = () => silent(new Error('the audio worklet stopped'));
            openRing();
            audioNode.connect(audioContext.destination);
        }).catch((error) => { silent(error); audioNode = null; });
    }
    function silent(error) {
        page.log.push('dorvane: no audio: ' + error);
        dorvaneNotices.show('audio', 'No sound: the browser could not start the game\'s audio (' + error +
                            '). The game runs silent.');
    }
    function requestStart(withAudio) {
        if (startWanted) return;
        startWanted = true;
        startButton.hidden = true;
        if (withAudio) audioReady = startAudio();
        runIfReady();
    }
    function runIfReady() {
        if (!runtimeReady || !startWanted || started) return;
        started = true;
        audioReady.then(() => {
            page.startMs = performance.now();
            canvas.focus();
            const args = gameArguments();
            page.started = true;
            dorvaneDeal.started();
            Module.callMain(args);
        });
    }
    page.start = () => requestStart(true);
    startButton.addEventListener('click', () => requestStart(true));
    window.addEventListener('keydown', (event) => {
        if (startWanted) return;
        event.preventDefault();
        requestStart(true);
    });
    window.addEventListener('load', () => {
        page.loadMs = performance.now();
        if (window.DORVANE_AUTOSTART) requestStart(false);
    });

    // The game's exit(): emscripten throws ExitStatus to unwind the game's
    // stack; that is the end of the game, not an error of the page.
    const isExit = (thrown) => thrown && thrown.name === 'ExitStatus';
    window.addEventListener('error', (event) => { if (isExit(event.error)) event.preventDefault(); });
    window.addEventListener('unhandledrejection', (event) => { if (isExit(event.reason)) event.preventDefault(); });

    // ---- the program's end --------------------------------------------------
    // exitCode: null while the program runs, then its exit code. Any other
    // code than 0 is a refusal or a failure: the game's own line (its last
    // on stderr, else the last it printed) goes to the notice bar, a link's
    // beside what the link said. emscripten also reports an end at main's
    // first sleep, as 0, while the game runs on: only an exit() after the
    // machine closed (the game's way out) and main's return (the C++ side's
    // page_exited) are the program's end.
    let lastErr = null;
    const lastOut = [];
    page.exited = (code) => {
        page.exitCode = code;
        if (code === 0) return;
        const line = lastErr !== null ? lastErr
            : lastOut.length ? lastOut.join(' ') : `The game ended with exit code ${code}.`;
        dorvaneNotices.show(dorvaneDeal.replaying ? 'replay' : 'exit', line);
    };

    window.Module = {
        canvas,
        quit: (status, thrown) => {
            if (page.closedMs !== null && page.exitCode === null) page.exited(status);
            throw thrown;
        },
        print: (text) => {
            page.log.push(text);
            console.log(text);
            lastOut.push(text);
            if (lastOut.length > 2) lastOut.shift();
        },
        printErr: (text) => {
            page.log.push(text);
            lastErr = text;
            console.warn(text);
            // A link that cannot play here (damaged, another build's) says why.
            if (dorvaneDeal.replaying && text.startsWith('dorvane:')) dorvaneNotices.show('replay', text);
        },
        preRun: [mountSaveFolder, preloadFiles],
        instantiateWasm,
        onAbort: (what) => fail('The game stopped: ' + what + '. Reload the page to start again.'),
        onRuntimeInitialized: () => { runtimeReady = page.ready = true; runIfReady(); },
    };
    loadGame();
    return page;
})();
