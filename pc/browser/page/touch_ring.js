// A finger held on the picture becomes the right button (the joker) after
// half a second; a ring around the finger fills up meanwhile, so that the
// player sees the long press coming and can lift the finger before it. The
// ring is the page's, over the canvas, and never takes a touch itself; the
// game's input (tap, long press, drag) comes from the touch events in the
// backend, by the host's input policy.
'use strict';

const dorvaneTouchRing = (() => {
    const canvas = document.getElementById('screen');
    const ring = document.getElementById('touch-ring');
    const LONG_PRESS_MS = 500;   // as the input policy's long press
    const SLOP_PIXELS = 4;       // screen pixels a finger may move and still tap
    const touchRing = { shown: 0 };  // rings shown, for tests
    let finger = null;           // { id, x, y } of the finger the ring follows

    function screenPixels(touch) {
        const r = canvas.getBoundingClientRect();
        return { x: (touch.clientX - r.left) * 320 / r.width, y: (touch.clientY - r.top) * 200 / r.height };
    }
    function hide() {
        finger = null;
        ring.hidden = true;
        ring.classList.remove('filling');
    }
    canvas.addEventListener('touchstart', (event) => {
        if (event.touches.length !== 1) { hide(); return; }
        const touch = event.changedTouches[0];
        finger = { id: touch.identifier, ...screenPixels(touch) };
        ring.style.left = touch.clientX + 'px';
        ring.style.top = touch.clientY + 'px';
        ring.style.animationDuration = LONG_PRESS_MS + 'ms';
        ring.hidden = false;
        ring.classList.remove('filling');
        void ring.offsetWidth;  // start the animation again
        ring.classList.add('filling');
        touchRing.shown++;
    }, { passive: true });
    canvas.addEventListener('touchmove', (event) => {
        if (!finger) return;
        for (const touch of event.changedTouches) {
            if (touch.identifier !== finger.id) continue;
            const at = screenPixels(touch);
            if (Math.abs(at.x - finger.x) > SLOP_PIXELS || Math.abs(at.y - finger.y) > SLOP_PIXELS) hide();
        }
    }, { passive: true });
    canvas.addEventListener('touchend', hide, { passive: true });
    canvas.addEventListener('touchcancel', hide, { passive: true });
    return touchRing;
})();
