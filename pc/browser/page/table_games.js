// The highscore table's entries beside the picture while the game shows its
// table (the highscores screen, after a name was typed or from the menu),
// each entry that keeps its game's recording (scores/highscore_games.h)
// with a "Share this game" button that copies the link of that recording.
// The game draws none of this: the list sits in the bar beside the picture.
// It follows the table as the game saved it (/save/dorvane.hsc, whose
// entries alone have recordings) and the folder beside it.
'use strict';

const dorvaneTableGames = (() => {
    const TABLE = '/save/dorvane.hsc';
    const GAMES = TABLE + '.games';
    const RECORDING_START = 'dorvane-replay ';
    const panel = document.getElementById('entries');
    const games = { shown: [] };  // for tests: { name, score, file, link } of the entries listed, best first
    let shownKey = null;
    dorvaneLayout.entriesShown = () => !panel.hidden;

    // An entry's recording's name, as the game gives it: the FNV-1a (64
    // bits) of its 20 bytes, and its place among equal entries from the top.
    function gameName(bytes, row) {
        const entry = bytes.subarray(20 * row, 20 * row + 20);
        let digest = 0xcbf29ce484222325n;
        for (const byte of entry) digest = BigInt.asUintN(64, (digest ^ BigInt(byte)) * 0x100000001b3n);
        let place = 1;
        for (let above = 9; above > row; --above) {
            const other = bytes.subarray(20 * above, 20 * above + 20);
            if (other.every((byte, i) => byte === entry[i])) ++place;
        }
        return digest.toString(16).padStart(16, '0') + '-' + place + '.replay';
    }
    games.gameName = gameName;

    function recordingAt(path) {
        try {
            if (!Module.FS.isFile(Module.FS.stat(path).mode)) return false;
            const start = Module.FS.readFile(path).subarray(0, RECORDING_START.length);
            return String.fromCharCode(...start) === RECORDING_START;
        } catch (error) {
            return false;
        }
    }

    // The saved table's entries, best first, with their recordings' files.
    function entries() {
        let bytes;
        try {
            bytes = Module.FS.readFile(TABLE);
        } catch (error) {
            return [];
        }
        const table = new Uint8Array(200);
        table.set(bytes.subarray(0, 200));
        const view = new DataView(table.buffer);
        const found = [];
        for (let row = 9; row >= 0; --row) {
            let name = '';
            for (let i = 0; i < 15 && table[20 * row + i]; ++i) name += String.fromCharCode(table[20 * row + i]);
            const file = GAMES + '/' + gameName(table, row);
            found.push({ name, score: view.getInt32(20 * row + 16, true), file: recordingAt(file) ? file : null });
        }
        return found;
    }

    function show(list) {
        panel.replaceChildren();
        games.shown = list.map((entry) => ({ ...entry, link: null }));
        list.forEach((entry, i) => {
            const line = document.createElement('div');
            line.className = 'entry';
            const text = document.createElement('span');
            text.textContent = `${i + 1}. ${entry.name} ${Math.max(0, Math.min(99999, entry.score))}`;
            line.append(text);
            if (entry.file) {
                const shown = games.shown[i];
                const button = document.createElement('button');
                button.type = 'button';
                button.tabIndex = -1;
                button.textContent = 'Share this game';
                button.title = 'copy a link that plays the game of this entry back';
                button.disabled = true;
                dorvaneDeal.linkOf(entry.file).then((link) => {
                    shown.link = link;
                    button.disabled = link === null;
                });
                button.addEventListener('click', () => { if (shown.link) dorvaneDeal.share(shown.link); });
                line.append(button);
            }
            panel.append(line);
        });
        panel.hidden = !list.some((entry) => entry.file);
        dorvanePage.fit();
    }

    function hide() {
        if (panel.hidden && shownKey === null) return;
        panel.hidden = true;
        shownKey = null;
        games.shown = [];
        dorvanePage.fit();
    }

    // Only a live game's table: a replay saves into a copy of its own.
    games.follow = () => dorvanePage.followState((state) => {
        if (!state || state.screen !== 'highscores') {
            hide();
            return;
        }
        const list = entries();
        const key = JSON.stringify(list);
        if (key === shownKey) return;
        shownKey = key;
        show(list);
    });
    return games;
})();
