// The audio worklet: the game's mix (mono, 16-bit, the context runs at the
// mix's rate) is played from a queue. The page hands it over through a ring
// in shared memory where the page is cross-origin isolated (the page writes,
// the worklet reads; no message and no wake-up of either side per chunk),
// else in batched messages. Playing starts at START_MS queued
// (MESSAGES_START_MS with messages); a queue that runs dry after that is an
// underrun (counted, then the queue fills to that depth again). A queue deeper than MAX_MS (the page's clock and the audio
// device's differ) drops its oldest samples. Twice a second the counts go to
// the page, with how deep the queue was on average (the latency the queue
// adds between the mix and the loudspeaker).
'use strict';

// A retrace's chunk is about 14.3 ms. From the ring the worklet takes each
// chunk at the next render quantum after the page wrote it; playing starts
// at exactly START_MS queued (what a chunk brought beyond it is dropped),
// so the queue runs between START_MS and a chunk less (36 to 22 ms, about
// 29 on average), and a chunk may come 22 ms late before it runs dry.
// Messages come in batches of two chunks or so (page.js): the batch's time
// is added.
const START_MS = 36;
const MESSAGES_START_MS = 56;
const MAX_MS = 200;
const REPORT_EVERY_MS = 500;

class DorvaneOutput extends AudioWorkletProcessor {
    constructor() {
        super();
        this.queue = new Float32Array(Math.ceil(sampleRate));  // one second
        this.read = 0;
        this.count = 0;
        this.playing = false;
        this.startSamples = Math.round(sampleRate * MESSAGES_START_MS / 1000);
        this.maxSamples = Math.round(sampleRate * MAX_MS / 1000);
        this.stats = { received: 0, nonSilent: 0, peak: 0, played: 0, underruns: 0, dropped: 0,
                       starts: 0, queued: 0, queuedMs: 0, ring: false };
        this.sinceReport = 0;
        this.depthSum = 0;
        this.depthQuanta = 0;
        // The shared ring: counts[0] samples written, counts[1] samples
        // read (both from the start, modulo 2^32); the samples at
        // (count modulo their length).
        this.ring = null;
        this.port.onmessage = (event) => {
            if (event.data instanceof Int16Array) this.take(event.data);
            else if (event.data && event.data.ring) {
                this.ring = { counts: new Int32Array(event.data.ring.counts),
                              samples: new Int16Array(event.data.ring.samples) };
                this.stats.ring = true;
                this.startSamples = Math.round(sampleRate * START_MS / 1000);
            }
        };
    }

    // Samples that arrived: into the queue in one pass (counted as they go);
    // a queue that overflows, or one deeper than MAX_MS, loses its oldest
    // samples.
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

    // What the page has written into the ring since the last quantum.
    takeFromRing() {
        const { counts, samples } = this.ring;
        const written = Atomics.load(counts, 0);
        let read = counts[1];
        const waiting = (written - read) | 0;
        if (waiting <= 0) return;
        const size = samples.length;
        const at = (read >>> 0) % size;
        const first = Math.min(waiting, size - at);
        this.take(samples.subarray(at, at + first));
        if (waiting > first) this.take(samples.subarray(0, waiting - first));
        Atomics.store(counts, 1, (read + waiting) | 0);
    }

    // Per render quantum: at most two copies out of the queue.
    process(inputs, outputs) {
        if (this.ring) this.takeFromRing();
        const out = outputs[0][0];
        if (!this.playing && this.count >= this.startSamples) {
            const drop = this.count - this.startSamples;
            this.read = (this.read + drop) % this.queue.length;
            this.count -= drop;
            this.stats.dropped += drop;
            this.playing = true;
            this.stats.starts++;
        }
        if (this.playing) {
            this.depthSum += this.count;
            this.depthQuanta++;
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
            if (this.depthQuanta > 0) this.stats.queuedMs = this.depthSum / this.depthQuanta / sampleRate * 1000;
            this.depthSum = this.depthQuanta = 0;
            this.port.postMessage(Object.assign({}, this.stats));
        }
        return true;
    }
}

registerProcessor('dorvane-output', DorvaneOutput);
