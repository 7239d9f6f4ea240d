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

    // Per chunk: the samples go into the ring in one pass (counted as they
    // go); a ring that overflows, or a queue deeper than MAX_MS, loses its
    // oldest samples.
    take(samples) {
        const size = this.queue.length;
        let nonSilent = 0;
        let peak = this.stats.peak;
        let write = (this.read + this.count) % size;
        for (let i = 0; i < samples.length; ++i) {
            const value = samples[i];
            if (value !== 0) {
                nonSilent++;
                const level = value < 0 ? -value : value;
                if (level > peak) peak = level;
            }
            this.queue[write] = value / 32768;
            if (++write === size) write = 0;
        }
        this.count += samples.length;
        this.stats.received += samples.length;
        this.stats.nonSilent += nonSilent;
        this.stats.peak = peak;
        const limit = this.count > size ? size : this.maxSamples;
        if (this.count > limit) {
            const keep = this.count > size ? size : this.startSamples;
            const drop = this.count - keep;
            this.read = (this.read + drop) % size;
            this.count = keep;
            this.stats.dropped += drop;
        }
    }

    // Per render quantum: at most two copies out of the ring.
    process(inputs, outputs) {
        const out = outputs[0][0];
        if (!this.playing && this.count >= this.startSamples) {
            this.playing = true;
            this.stats.starts++;
        }
        if (this.playing) {
            const size = this.queue.length;
            const n = Math.min(out.length, this.count);
            const first = Math.min(n, size - this.read);
            out.set(this.queue.subarray(this.read, this.read + first));
            if (n > first) out.set(this.queue.subarray(0, n - first), first);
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
