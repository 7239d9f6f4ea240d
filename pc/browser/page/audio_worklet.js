// The audio worklet: the game's sound rendered where it is heard. The page
// hands over the machine's log of what is heard, records of four words
// (pc/browser/sound_records.h), through a ring in shared memory where the
// page is cross-origin isolated (the page writes, the worklet reads; no
// message and no wake-up of either side per retrace), else in batched
// messages. The worklet's own module (chip_worklet.wasm, the mix's C++ and
// the same YM3812, handed over compiled as the node is made) renders them
// into samples at the mix's rate, the context's own, and they are played
// from a queue. Playing starts at START_MS queued (MESSAGES_START_MS with
// messages); a queue that runs dry after that is an underrun (counted, then
// the queue fills to that depth again). A queue deeper than MAX_MS (the
// page's clock and the audio device's differ) drops its oldest samples.
// Twice a second the counts go to the page, with how deep the queue was on
// average (the latency the queue adds between the mix and the loudspeaker)
// and, for the tests, how many samples were rendered and an FNV-1a hash of
// them (as 16-bit little-endian bytes, as a WAV file has them); `taken`,
// the words of records taken (the page holds back what the worklet has not
// taken beyond a ring's worth), and, asked, the chip's registers.
'use strict';

// A retrace's samples are about 14.3 ms. From the ring the worklet renders
// a retrace's records at the next render quantum after the page wrote them;
// on a static screen the page hands two retraces over at once (every 28.5
// ms). Playing starts at exactly START_MS queued (what a hand-over brought
// beyond it is dropped), so the queue runs between START_MS and a retrace
// less (44 to 30 ms, about 36 on average; on a static screen 44 to 16),
// and a hand-over may come 16 ms late before it runs dry. Messages come in
// batches of 20 ms or more (page.js): the batch's time is added.
const START_MS = 44;
const MESSAGES_START_MS = 64;
const MAX_MS = 200;
const REPORT_EVERY_MS = 500;
const RECORD_WORDS = 4;

class DorvaneOutput extends AudioWorkletProcessor {
    constructor(options) {
        super();
        this.queue = new Float32Array(Math.ceil(sampleRate));  // one second
        this.read = 0;
        this.count = 0;
        this.playing = false;
        this.startSamples = Math.round(sampleRate * MESSAGES_START_MS / 1000);
        this.maxSamples = Math.round(sampleRate * MAX_MS / 1000);
        this.stats = { received: 0, nonSilent: 0, peak: 0, played: 0, underruns: 0, dropped: 0,
                       starts: 0, queued: 0, queuedMs: 0, ring: false, rendered: 0, renderedHash: 0x811c9dc5,
                       lost: 0, taken: 0 };
        this.sinceReport = 0;
        this.depthSum = 0;
        this.depthQuanta = 0;
        // The chip's module: its records and samples live in its memory.
        const chip = new WebAssembly.Instance(options.processorOptions.chip, {}).exports;
        chip._initialize();  // its static data (a module without a main)
        this.chip = chip;
        this.recordsRoom = 4096;  // CHIP_RECORDS_ROOM (pc/browser/chip_worklet.h)
        this.records = new Int32Array(chip.memory.buffer, chip.chip_records(), this.recordsRoom * RECORD_WORDS);
        this.out = new Int16Array(chip.memory.buffer, chip.chip_out(), 2048);  // CHIP_RENDER_SAMPLES
        // The shared ring: counts[0] words written, counts[1] words read
        // (both from the start, modulo 2^32); the words at (count modulo
        // their length).
        this.ring = null;
        this.port.onmessage = (event) => {
            if (event.data instanceof Int32Array) this.feed(event.data);
            else if (event.data && event.data.registers) {
                const at = this.chip.chip_registers();
                this.port.postMessage({ registers: Array.from(new Uint8Array(this.chip.memory.buffer, at, 256)) });
            } else if (event.data && event.data.ring) {
                this.ring = { counts: new Int32Array(event.data.ring.counts),
                              words: new Int32Array(event.data.ring.words) };
                this.stats.ring = true;
                this.startSamples = Math.round(sampleRate * START_MS / 1000);
            }
        };
    }

    // Records that arrived: handed to the chip's module, and what it renders
    // from them into the queue. The module takes records up to a point where
    // what came before must be rendered first.
    feed(words) {
        this.stats.taken = (this.stats.taken + words.length) | 0;
        const records = words.length / RECORD_WORDS;
        let at = 0;
        while (at < records) {
            const n = Math.min(records - at, this.recordsRoom);
            this.records.set(words.subarray(at * RECORD_WORDS, (at + n) * RECORD_WORDS));
            const taken = this.chip.chip_take(n);
            const rendered = this.renderAll();
            at += taken === 0 && rendered === 0 ? 1 : taken;  // (never: the module renders what stopped it)
        }
    }

    renderAll() {
        let all = 0;
        for (;;) {
            const n = this.chip.chip_render();
            if (n === 0) return all;
            const samples = this.out.subarray(0, n);
            let hash = this.stats.renderedHash;
            for (let i = 0; i < n; ++i) {
                const value = samples[i];
                hash = Math.imul(hash ^ (value & 0xff), 16777619);
                hash = Math.imul(hash ^ ((value >> 8) & 0xff), 16777619);
            }
            this.stats.renderedHash = hash >>> 0;
            this.stats.rendered += n;
            this.take(samples);
            all += n;
        }
    }

    // Samples rendered: into the queue in one pass (counted as they go);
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
        const { counts, words } = this.ring;
        const written = Atomics.load(counts, 0);
        const read = counts[1];
        const waiting = (written - read) | 0;
        if (waiting <= 0) return;
        const size = words.length;
        const at = (read >>> 0) % size;
        const first = Math.min(waiting, size - at);
        this.feed(words.subarray(at, at + first));
        if (waiting > first) this.feed(words.subarray(0, waiting - first));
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
            this.stats.lost = this.chip.chip_lost();
            if (this.depthQuanta > 0) this.stats.queuedMs = this.depthSum / this.depthQuanta / sampleRate * 1000;
            this.depthSum = this.depthQuanta = 0;
            this.port.postMessage(Object.assign({}, this.stats));
        }
        return true;
    }
}

registerProcessor('dorvane-output', DorvaneOutput);
