// The --audio-out capture: a 16-bit mono PCM WAV file at AUDIO_RATE_HZ. The
// header is written with sizes of 0 and patched when the capture ends, so an
// interrupted run still leaves a file that players can mostly read (under
// the temporary name beside the target: pc/safe_file.h puts the capture
// in place only when it is complete).
//
// Header (44 bytes, little-endian):
//   0 "RIFF"  4 file size - 8   8 "WAVE"
//  12 "fmt "  16 16  20 1 (PCM)  22 1 channel  24 rate  28 rate * 2
//  32 2 (block)  34 16 (bits)
//  36 "data"  40 data bytes  44 samples
#include "pc/wav_file.h"

#include "pc/backend.h"
#include "pc/safe_file.h"

#include <array>
#include <cstdio>

namespace {

constexpr size_t HEADER_BYTES = 44;

struct WavCapture {
    std::FILE* file = nullptr;
    SafeWrite capture;
    uint64_t data_bytes = 0;
    bool write_failed = false;
};
WavCapture wav;

void put_u16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(uint8_t* at, uint32_t value)
{
    put_u16(at, value & 0xFFFF);
    put_u16(at + 2, value >> 16);
}

std::array<uint8_t, HEADER_BYTES> header(uint32_t data_size)
{
    std::array<uint8_t, HEADER_BYTES> h{};
    auto tag = [&](size_t at, const char* text) {
        for (size_t i = 0; i < 4; ++i)
            h[at + i] = static_cast<uint8_t>(text[i]);
    };
    tag(0, "RIFF");
    put_u32(&h[4], data_size + HEADER_BYTES - 8);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put_u32(&h[16], 16);
    put_u16(&h[20], 1);
    put_u16(&h[22], 1);
    put_u32(&h[24], AUDIO_RATE_HZ);
    put_u32(&h[28], AUDIO_RATE_HZ * 2);
    put_u16(&h[32], 2);
    put_u16(&h[34], 16);
    tag(36, "data");
    put_u32(&h[40], data_size);
    return h;
}

}  // namespace

bool wav_open(const char* path, FileProblem& problem)
{
    if (wav.file)
        wav_finish(problem);
    wav.file = safe_write_begin(wav.capture, path);
    if (!wav.file) {
        problem = wav.capture.problem;
        return false;
    }
    wav.data_bytes = 0;
    wav.write_failed = false;
    const auto h = header(0);
    if (std::fwrite(h.data(), 1, h.size(), wav.file) != h.size()) {
        safe_write_cancel(wav.capture);
        wav.file = nullptr;
        problem = {"cannot write", 0, true};
        return false;
    }
    return true;
}

void wav_append(const int16_t* samples, size_t count)
{
    if (!wav.file || wav.write_failed)
        return;
    std::array<uint8_t, 2048> bytes{};
    while (count > 0) {
        const size_t n = std::min(count, bytes.size() / 2);
        for (size_t i = 0; i < n; ++i)
            put_u16(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
        if (std::fwrite(bytes.data(), 1, 2 * n, wav.file) != 2 * n)
            wav.write_failed = true;
        wav.data_bytes += 2 * n;
        samples += n;
        count -= n;
    }
}

bool wav_finish(FileProblem& problem)
{
    if (!wav.file)
        return true;
    // A RIFF wav.file cannot describe more than 4 GiB; the sizes saturate.
    const uint32_t size = wav.data_bytes > 0xFFFFFFFFull - HEADER_BYTES
        ? static_cast<uint32_t>(0xFFFFFFFFull - HEADER_BYTES)
        : static_cast<uint32_t>(wav.data_bytes);
    const auto h = header(size);
    bool ok = !wav.write_failed;
    // Back to the end after the header: an in-place rewrite ends there.
    const long end = std::ftell(wav.file);
    if (end < 0 || std::fseek(wav.file, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), wav.file) != h.size() ||
        std::fseek(wav.file, end, SEEK_SET) != 0)
        ok = false;
    wav.file = nullptr;
    if (!ok) {
        safe_write_cancel(wav.capture);
        problem = {"cannot write", 0, true};
        return false;
    }
    if (!safe_write_commit(wav.capture)) {
        problem = wav.capture.problem;
        return false;
    }
    return true;
}
