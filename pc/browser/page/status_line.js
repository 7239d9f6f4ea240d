// What the player cannot see on the picture, said beside it: the status
// line under the page's buttons says "Training mode" while it is on and,
// in a stage, the jokers left and "Joker armed"; the tab's title says
// training mode as the window's title does. It follows the game's state
// (the one it dumps for the tests) with the page's other followers.
'use strict';

const dorvaneStatusLine = (() => {
    const line = document.getElementById('status');
    const STAGE_SCREENS = ['play', 'memory', 'pause'];
    const TITLE = document.title;
    const statusLine = { text: '' };

    // The words for a state, in the order a player reads them.
    statusLine.wordsOf = (state) => {
        const words = [];
        if (state.training_mode) words.push('Training mode');
        if (STAGE_SCREENS.includes(state.screen)) {
            words.push(state.jokers_left === 1 ? '1 joker left' : `${state.jokers_left} jokers left`);
            if (state.joker_armed) words.push('Joker armed');
        }
        return words;
    };
    function show(state) {
        const words = state ? statusLine.wordsOf(state) : [];
        const text = words.join('\n');
        if (text === statusLine.text) return;
        statusLine.text = text;
        line.textContent = text;
        line.hidden = text === '';
        document.title = state && state.training_mode ? `${TITLE} - Training mode` : TITLE;
    }
    dorvanePage.followState(show);
    return statusLine;
})();
