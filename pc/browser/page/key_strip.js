// The game's own keys on screen, for a phone or a tablet: a strip beside
// the picture with exactly the keys the screen now shown listens to. The
// page learns the screen from the game (the state it dumps for the tests
// and the harness), not by guessing. A button is a key: its press and
// release reach the canvas as the keyboard's would, and so go through the
// one input door with the rest (recorded and replayed like typed keys).
// The strip shows on touch screens; its switch shows and hides it anywhere.
'use strict';

const dorvaneKeyStrip = (() => {
    const canvas = document.getElementById('screen');
    const strip = document.getElementById('strip');
    const toggle = document.getElementById('keys-toggle');
    const CONTINUE = [{ label: 'Continue', code: 'Space', key: ' ' }];
    const letters = [];
    for (const c of 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789') {
        letters.push({ label: c, code: /\d/.test(c) ? 'Digit' + c : 'Key' + c, key: c.toLowerCase(), small: true });
    }
    for (const [label, code, key] of [['-', 'Minus', '-'], ["'", 'Quote', "'"], ['!', 'Digit1', '!'],
                                      ['Space', 'Space', ' ']]) {
        letters.push({ label, code, key, small: label !== 'Space' });
    }
    // The keys of each screen, by the state's `screen`.
    const KEYS = {
        title: [{ label: 'Start', code: 'Space', key: ' ' }],
        menu: [
            { label: 'F1 Game A', code: 'F1', key: 'F1' }, { label: 'F2 Game B', code: 'F2', key: 'F2' },
            { label: 'F3 Highscores', code: 'F3', key: 'F3' }, { label: 'F4 Instructions', code: 'F4', key: 'F4' },
            { label: 'F5 Training', code: 'F5', key: 'F5' }, { label: 'F10 Quit', code: 'F10', key: 'F10' },
        ],
        play: [
            { label: 'Pause', code: 'KeyP', key: 'p' }, { label: 'Joker', code: 'Backspace', key: 'Backspace' },
            { label: 'Give up', code: 'F10', key: 'F10' }, { label: 'Music', code: 'KeyS', key: 's', alt: true },
        ],
        pause: CONTINUE, instructions: CONTINUE, out_of_time: CONTINUE, stage_completed: CONTINUE,
        password: CONTINUE, game_over: CONTINUE,
        highscores: [{ label: 'Save (S)', code: 'KeyS', key: 's' }, ...CONTINUE],
        name_entry: [...letters, { label: 'Delete', code: 'Backspace', key: 'Backspace' },
                     { label: 'Enter', code: 'Enter', key: 'Enter' }],
    };
    KEYS.memory = KEYS.play;

    const keyStrip = { screen: null, shown: false };

    function send(type, button) {
        canvas.dispatchEvent(new KeyboardEvent(type, {
            code: button.code, key: button.key, altKey: !!button.alt, bubbles: true, cancelable: true,
        }));
    }
    function makeButton(button) {
        const element = document.createElement('button');
        element.type = 'button';
        element.tabIndex = -1;
        element.textContent = button.label;
        element.dataset.code = button.code;
        if (button.small) element.classList.add('small');
        let down = false;
        const release = () => {
            if (!down) return;
            down = false;
            element.classList.remove('pressed');
            send('keyup', button);
        };
        element.addEventListener('pointerdown', (event) => {
            event.preventDefault();
            if (down) return;
            down = true;
            element.classList.add('pressed');
            element.setPointerCapture(event.pointerId);
            send('keydown', button);
        });
        element.addEventListener('pointerup', release);
        element.addEventListener('pointercancel', release);
        element.addEventListener('lostpointercapture', release);
        return element;
    }
    function showScreen(screen) {
        if (screen === keyStrip.screen) return;
        keyStrip.screen = screen;
        strip.replaceChildren(...(KEYS[screen] || []).map(makeButton));
        strip.dataset.screen = screen || '';
    }
    dorvanePage.followState((state) => { if (keyStrip.shown && state) showScreen(state.screen); });
    keyStrip.show = (on) => {
        keyStrip.shown = on;
        strip.hidden = !on;
        toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
        if (on) {
            const state = dorvanePage.state();
            if (state) showScreen(state.screen);
        }
        dorvanePage.fit();
    };
    toggle.addEventListener('click', () => keyStrip.show(!keyStrip.shown));
    dorvaneLayout.stripShown = () => keyStrip.shown;
    // A touch screen as the first pointer: the strip is there from the start.
    const touch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
    keyStrip.show(touch);
    return keyStrip;
})();
