// The deal beside the picture: the game's seed, "Deal of the day", "Same
// deal again" and "Share this game" after a game, and a replay link opened
// from the address (#r=...) with its controls (pause, 1x, 2x, 8x, to the
// end, "Play this deal"). The game itself draws none of this: the buttons
// sit in the bar beside the picture (layout.js).
//
// The address: ?seed=N plays the deal of seed N (the game's --seed N),
// ?daily the deal of the day (--daily), #r=... plays the recording of the
// link (--replay). A live game is recorded (--record) into the page's file
// system, which gives its seed while it runs and its link at its end.
'use strict';

const dorvaneDeal = (() => {
    const RECORD_DIR = '/rec';
    const RECORD_NAME = 'game.replay';
    const bar = document.getElementById('deal');
    const seedText = document.getElementById('deal-seed');
    const again = document.getElementById('deal-again');
    const endedAgain = document.getElementById('ended-again');
    const controls = document.getElementById('replay-controls');
    const RESUME_PATH = RECORD_DIR + '/interrupted.replay';
    const IN_GAME = new Set(['play', 'memory', 'pause', 'out_of_time', 'stage_completed', 'password']);
    // Where a game is no longer under way: back at the menu (or the title).
    const AT_REST = new Set(['menu', 'title']);
    const deal = { seed: null, link: null, replaying: false, resuming: false, pace: 1 };
    let resumeText = null;  // the interrupted game the player chose to continue

    // The deal of the day's seed for a UTC date (month 1..12), as the game's
    // --daily takes it (pc/daily_seed.h): the days since 1970-01-01 times
    // 40503, modulo 65536.
    deal.dailySeed = (year, month, day) => {
        const days = Math.round(Date.UTC(year, month - 1, day) / 86400000);
        return ((days * 40503) % 65536 + 65536) % 65536;
    };
    deal.todaysSeed = () => {
        const now = new Date();
        return deal.dailySeed(now.getUTCFullYear(), now.getUTCMonth() + 1, now.getUTCDate());
    };

    // The link in the address's fragment ("r=..."), or null.
    deal.linkInAddress = () => {
        const at = location.hash.indexOf('r=');
        if (!location.hash.startsWith('#') || at !== 1) return null;
        return location.hash.substring(1);
    };
    // The game's arguments for the address: a link's replay, or a live game
    // (the given ones, the seed the address asks for) that is recorded.
    deal.gameArguments = (given) => {
        if (resumeText !== null) {
            // The interrupted game runs to where it stopped, as fast as it
            // goes, and plays on live from there (--resume), its stage paused.
            // It is recorded again, the part replayed included, so that it
            // is kept for a next interruption and its end can be shared.
            Module.FS.mkdirTree(RECORD_DIR);
            Module.FS.writeFile(RESUME_PATH, resumeText);
            deal.replaying = deal.resuming = deal.recording = true;
            deal.pace = -1;
            return ['--resume', RESUME_PATH, '--record', RECORD_DIR + '/' + RECORD_NAME];
        }
        const link = deal.linkInAddress();
        if (link !== null) {
            deal.replaying = true;
            return ['--replay', link];
        }
        const query = new URLSearchParams(location.search);
        const args = [...given];
        const seed = query.get('seed');
        if (seed !== null && /^[0-9]{1,5}$/.test(seed) && Number(seed) <= 65535) {
            args.push('--seed', String(Number(seed)));
            showSeed(Number(seed));
        } else if (query.has('daily')) {
            args.push('--daily');
        }
        Module.FS.mkdirTree(RECORD_DIR);
        args.push('--record', RECORD_DIR + '/' + RECORD_NAME);
        deal.recording = true;
        return args;
    };

    // Beside the picture: the seed, and "Same deal again" (the address with
    // that seed) there and below the game's end.
    function showSeed(seed) {
        deal.seed = dorvanePage.seed = seed;
        seedText.textContent = 'Seed ' + seed;
        again.href = endedAgain.href = '?seed=' + seed;
        again.hidden = endedAgain.hidden = false;
    }
    // The recording as far as it is written (the game writes it line by line
    // into a temporary file beside its name until it ends), or null.
    deal.recordingSoFar = () => {
        if (typeof Module === 'undefined' || !Module.FS) return null;
        let names;
        try { names = Module.FS.readdir(RECORD_DIR); } catch (error) { return null; }
        const name = names.find((n) => n.startsWith(RECORD_NAME));
        if (!name) return null;
        try { return Module.FS.readFile(RECORD_DIR + '/' + name, { encoding: 'utf8' }); } catch (error) { return null; }
    };
    // Called about once a second while a live game runs (and by the slot).
    deal.watch = (text) => {
        if (deal.seed !== null || text === null) return;
        const found = /^seed ([0-9]+)$/m.exec(text);
        if (found) showSeed(Number(found[1]));
    };
    deal.replaySeed = (seed) => showSeed(seed);

    function go(query) {
        location.assign(location.pathname + query);
    }
    function button(id, label, run) {
        const b = document.getElementById(id);
        b.textContent = label;
        b.addEventListener('click', run);
        return b;
    }
    const share = button('share', 'Share this game', () => shareLink(deal.link));

    // The link of a recording as an address of this page.
    deal.address = (link) => location.origin + location.pathname + '#' + link;
    async function shareLink(link) {
        const address = deal.address(link);
        let copied = false;
        try {
            await navigator.clipboard.writeText(address);
            copied = true;
        } catch (error) { /* the address is shown either way */ }
        dorvaneNotices.show('share', (copied ? 'Copied the link of this game: ' : 'The link of this game: ') + address);
        return address;
    }
    deal.share = shareLink;

    // The link of a recording the game's file system holds ('': the running
    // game's recording so far), made by the game at its next turn; null
    // when it gives none or the game no longer runs.
    const linksWaiting = new Map();  // file -> the promises' answers
    deal.linkOf = (file) => new Promise((done) => {
        if (!dorvanePage.started || dorvanePage.closedMs !== null) {
            done(null);
            return;
        }
        if (!linksWaiting.has(file)) {
            linksWaiting.set(file, []);
            dorvanePage.linkWanted.push(file);
        }
        linksWaiting.get(file).push(done);
        Module._dorvane_want_links();
    });
    deal.linkMade = (file, link) => {
        const waiting = linksWaiting.get(file) || [];
        linksWaiting.delete(file);
        for (const done of waiting) done(link || null);
    };

    // The game has ended: its link (a live game's) came just before.
    deal.recorded = (link) => { deal.link = link; };
    deal.ended = () => {
        // A game that ended by its own keys leaves no slot to continue.
        if (deal.recording) dorvaneResumeSlot.remove();
        // A link watched to its end can be passed on as it came.
        if (deal.replaying && !deal.resuming && deal.link === null) deal.link = deal.linkInAddress();
        share.hidden = deal.link === null;
        if (deal.replaying) controls.hidden = true;
    };

    // ---- a replay link's controls ---------------------------------------------
    const paceButtons = [];
    function setPace(pace) {
        deal.pace = pace;
        if (dorvanePage.started) Module._dorvane_set_pace(pace);
        for (const [b, p] of paceButtons) b.setAttribute('aria-pressed', String(p === pace));
    }
    for (const [id, label, pace] of [['pause', 'Pause', 0], ['pace1', '1x', 1], ['pace2', '2x', 2],
                                     ['pace8', '8x', 8], ['to-end', 'To the end', -1]])
        paceButtons.push([button(id, label, () => setPace(pace)), pace]);
    button('play-deal', 'Play this deal', () => go(deal.seed !== null ? '?seed=' + deal.seed : ''));
    deal.setPace = setPace;
    // The page's start: what the address asks for is shown.
    deal.started = () => {
        dorvaneNotices.clear('resume');
        if (deal.replaying) {
            controls.hidden = deal.resuming;
            setPace(deal.pace);
        }
        if (!deal.recording) return;
        dorvaneTableGames.follow();
        // A game over (or a game given up) while the page runs: its link,
        // the recording so far, is offered until the next game begins.
        let wasInGame = false;
        let endings = 0;
        dorvanePage.followState((state) => {
            if (!state) return;
            const inGame = IN_GAME.has(state.screen);
            if (inGame && !wasInGame) share.hidden = true;
            if (wasInGame && !inGame) {
                const ending = ++endings;
                deal.linkOf('').then((link) => {
                    if (link === null || ending !== endings || wasInGame || dorvanePage.closedMs !== null) return;
                    deal.link = link;
                    share.hidden = false;
                });
            }
            wasInGame = inGame;
        });
        // A new game: the slot is this game's from now on.
        dorvaneResumeSlot.remove();
        // A game under way is kept, as the native game keeps it: from its
        // first stage screen until it is back at the menu, its game over,
        // name entry and table included, so that a tab killed at the name
        // entry loses neither the game nor its highscore. Before that (the
        // title, the menu, the table looked at from there) nothing is kept.
        let underWay = false;
        const follow = (state) => {
            if (!state) return;
            if (IN_GAME.has(state.screen)) underWay = true;
            else if (AT_REST.has(state.screen) && underWay) {
                underWay = false;
                dorvaneResumeSlot.remove();
            }
        };
        dorvanePage.followState(follow);
        const keep = () => {
            if (dorvanePage.closedMs !== null) return;
            const text = deal.recordingSoFar();
            deal.watch(text);
            follow(dorvanePage.state());
            if (underWay) dorvaneResumeSlot.keep(text);
        };
        const timer = setInterval(() => {
            if (dorvanePage.closedMs !== null) clearInterval(timer);
            else keep();
        }, 1000);
        window.addEventListener('pagehide', keep);
        document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') keep(); });
    };

    // ---- an interrupted game: offered before the page starts -------------------
    deal.offerResume = () => {
        if (Array.isArray(window.DORVANE_ARGS) || deal.linkInAddress() !== null) return Promise.resolve(null);
        return dorvaneResumeSlot.read().then((found) => {
            if (!found || dorvanePage.started) return null;
            const minutes = Math.max(0, Math.round((Date.now() - found.savedMs) / 60000));
            dorvaneNotices.show('resume', `A game was left ${minutes ? minutes + ' min' : 'just now'} ago.`, [
                { label: 'Continue the interrupted game', run: () => {
                    resumeText = found.text;
                    dorvaneResumeSlot.remove();
                    dorvaneNotices.clear('resume');
                    dorvanePage.start();
                } },
                { label: 'Decline', run: () => {
                    dorvaneResumeSlot.remove();
                    dorvaneNotices.clear('resume');
                } },
            ]);
            return found;
        });
    };
    deal.resumeOffered = deal.offerResume();
    bar.hidden = false;
    return deal;
})();
