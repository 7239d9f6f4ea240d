// The audio worklet: the game's mix (mono, 16-bit, the context runs at the
// mix's rate) arrives in chunks, one a retrace, and is played from a queue.
// Playing starts once START_MS are queued; a queue that runs dry after that
// is an underrun (counted, then the queue fills to START_MS again). A queue
// deeper than MAX_MS (the page's clock and the audio device's differ) drops
// its oldest samples. Twice a second the counts go to the page.
'use strict';

const START_MS = 40;
const MAX_MS = 200;
const REPORT_EVERY_MS = 500;

class DorvaneOutput extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = new Float32Array(Math.ceil(sampleRate));  // one second
        this.read = 0;
        this.count = 0;
        this.playing = false;
        this.startSamples = Math.round(sampleRate * START_MS / 1000);
        this.maxSamples = Math.round(sampleRate * MAX_MS / 1000);
        this.stats = { received: 0, nonSilent: 0, peak: 0, played: 0, underruns: 0, dropped: 0,
                       starts: 0, queued: 0 };
        this.sinceReport = 0;
        this.port.onmessage = (event) => this.take(event.data);
    }

    take(samples) {
        const size = this.queue.length;
        for (let i = 0; i < samples.length; ++i) {
            const value = samples[i];
            if (value !== 0) {
                this.stats.nonSilent++;
                this.stats.peak = Math.max(this.stats.peak, Math.abs(value));
            }
            if (this.count === size) {  // full: the oldest goes
                this.read = (this.read + 1) % size;
                this.count--;
                this.stats.dropped++;
            }
            this.queue[(this.read + this.count) % size] = value / 32768;
            this.count++;
        }
        this.stats.received += samples.length;
        if (this.count > this.maxSamples) {
            const drop = this.count - this.startSamples;
            this.read = (this.read + drop) % size;
            this.count -= drop;
            this.stats.dropped += drop;
        }
    }

    process(inputs, outputs) {
        const out = outputs[0][0];
        if (!this.playing && this.count >= this.startSamples) {
            this.playing = true;
            this.stats.starts++;
        }
        if (this.playing) {
            const size = this.queue.length;
            const n = Math.min(out.length, this.count);
            for (let i = 0; i < n; ++i) out[i] = this.queue[(this.read + i) % size];
            this.read = (this.read + n) % size;
            this.count -= n;
            this.stats.played += n;
            if (n < out.length) {
                out.fill(0, n);
                this.playing = false;
                this.stats.underruns++;
            }
        }
        this.sinceReport += out.length;
        if (this.sinceReport >= sampleRate * REPORT_EVERY_MS / 1000) {
            this.sinceReport = 0;
            this.stats.queued = this.count;
            this.port.postMessage(Object.assign({}, this.stats));
        }
        return true;
    }
}

registerProcessor('dorvane-output', DorvaneOutput);
