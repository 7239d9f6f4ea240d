// Where the picture and the buttons beside it go. The picture keeps 4:3 and
// is never covered: the bar of the page's own buttons (the key strip, the
// strip's switch, fullscreen) takes a side of its own. Taller than 4:3 (an
// upright phone): the picture full width at the top, the bar below; wider:
// the picture as large as fits, the bar beside it. The notches and rounded
// corners of a phone (the safe area) are kept free by the body's padding.
'use strict';

const dorvaneLayout = (() => {
    const body = document.body;
    const view = document.getElementById('view');
    const side = document.getElementById('side');
    // The bar's least room: the switches alone (a 44-px button and its
    // margins), or with the key strip (rows of 48-px keys).
    const TOOLS_PX = 56;
    const STRIP_TALL_PX = 240;  // below the picture
    const STRIP_WIDE_PX = 200;  // beside the picture
    // The table's entries beside the picture (table_games.js) take the strip's room.
    const layout = { portrait: false, box: { width: 0, height: 0 }, stripShown: () => false, entriesShown: () => false };

    const padding = (style, edge) => parseFloat(style['padding' + edge]) || 0;
    // The room for the picture, in CSS pixels; lays out the bar beside it.
    layout.arrange = () => {
        const style = getComputedStyle(body);
        const width = Math.max(0, window.innerWidth - padding(style, 'Left') - padding(style, 'Right'));
        const height = Math.max(0, window.innerHeight - padding(style, 'Top') - padding(style, 'Bottom'));
        const strip = layout.stripShown() || layout.entriesShown();
        layout.portrait = width * 3 < height * 4;
        body.classList.toggle('portrait', layout.portrait);
        body.classList.toggle('landscape', !layout.portrait);
        if (layout.portrait) {
            const pictureHeight = Math.max(0, Math.min(width * 3 / 4, height - (strip ? STRIP_TALL_PX : TOOLS_PX)));
            layout.box = { width, height: pictureHeight };
            view.style.width = width + 'px';
            view.style.height = pictureHeight + 'px';
            side.style.width = width + 'px';
            side.style.height = (height - pictureHeight) + 'px';
        } else {
            const pictureWidth = Math.max(0, Math.min(height * 4 / 3, width - (strip ? STRIP_WIDE_PX : TOOLS_PX)));
            // The strip takes what the picture leaves; the switches alone keep
            // to their bar, and the picture is centred in the rest.
            const sideWidth = strip ? Math.max(STRIP_WIDE_PX, width - pictureWidth) : TOOLS_PX;
            layout.box = { width: width - sideWidth, height };
            view.style.width = (width - sideWidth) + 'px';
            view.style.height = height + 'px';
            side.style.width = sideWidth + 'px';
            side.style.height = height + 'px';
        }
        return layout.box;
    };
    return layout;
})();
