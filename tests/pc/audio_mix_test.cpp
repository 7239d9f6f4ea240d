// Sound hardware: the OPL2's status and timers, the speaker's square wave as
// captured in the WAV file, and byte-identical audio from identical runs.
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/audio_mix.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tone_levels.h"
#include "tests/support/true_peak.h"

namespace {

// Drives the emulated sound hardware through its ports and checks the timers live and the sound
// from a WAV capture. Most audio tests hand capture a plain function that plays something; it
// starts a machine, plays, shuts the machine down and returns the file's bytes, which samples_of
// turns into 16-bit samples to measure. Since those functions take no arguments, tone_hz,
// sine_f_number and sine_block carry the parameters and must be set before capture runs.
void opl(uint8_t reg, uint8_t value)
{
    pc_outb(0x388, reg);
    // The chip needs time to take in the register number before the data write, and longer after
    // the data; the status reads serve as that delay.
    for (int i = 0; i < 6; ++i)
        pc_inb(0x388);
    pc_outb(0x389, value);
    for (int i = 0; i < 35; ++i)
        pc_inb(0x388);
}

class OplTest : public MachineTest {};

// Timer 1 counts up from its preset to 256: a preset of 0x80 leaves 128 steps, nominally 128 * 80
// = 10240 µs. With 80.4 µs steps it is nearer 10300, still inside the 80 µs tolerance.
TEST_F(OplTest, TimerOneSetsTheStatusAfterAbout10Ms)
{
    opl(0x04, 0x80);
    EXPECT_EQ(pc_inb(0x388) & 0xE0, 0x00);
    opl(0x02, 0x80);
    // Written directly rather than through opl, whose 35 trailing reads would come before the
    // start time is taken.
    pc_outb(0x388, 0x04);
    pc_outb(0x389, 0x01);
    const uint64_t started = pc_now_us();
    pc_cli();
    int reads = 0;
    // The bound on reads turns a flag that never comes into a failed expectation instead of a
    // hang.
    while (!(pc_inb(0x388) & 0x40) && reads < 65536)
        ++reads;
    pc_sti();
    // The emulated chip counts 80.4 µs steps (its 3.58 MHz clock / 288).
    EXPECT_NEAR(static_cast<double>(pc_now_us() - started), 10240.0, 80.0);
    // Bit 7 says that some timer has expired, bit 6 that it was timer 1.
    EXPECT_EQ(pc_inb(0x388) & 0xE0, 0xC0);
    opl(0x04, 0x80);
    EXPECT_EQ(pc_inb(0x388) & 0xE0, 0x00);
}

TEST_F(OplTest, TimerRearmsWhileRunning)
{
    opl(0x02, 0xFF);  // 80 µs
    opl(0x04, 0x01);
    run_for_us(1000);
    opl(0x04, 0x80);  // flags reset, timer still running
    // This holds only while no 80 µs period ends between the reset and this read, opl's own 35
    // reads included.
    EXPECT_EQ(pc_inb(0x388) & 0x40, 0);
    run_for_us(200);
    EXPECT_EQ(pc_inb(0x388) & 0xC0, 0xC0);
}

// The process id keeps test processes running at the same time off each other's files.
std::string temp_path(const char* name)
{
    return std::string(::testing::TempDir()) + name + std::to_string(::getpid()) + ".wav";
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into the header.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> samples_of(const std::vector<uint8_t>& wav)
{
    std::vector<int16_t> samples;
    // Samples follow the 44-byte header, low byte first: 0x00 0xE0 becomes 0xE000, which is -8192
    // as int16_t. An odd last byte is dropped.
    for (size_t i = 44; i + 1 < wav.size(); i += 2)
        samples.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
    return samples;
}

uint32_t u32_at(const std::vector<uint8_t>& bytes, size_t at)
{
    // The top byte is widened to unsigned first, as shifting a byte of 128 or more by 24 would
    // overflow int. The caller makes sure that four bytes exist from this offset.
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

void speaker_tone(uint32_t frequency_hz, uint64_t duration_us)
{
    // The timer divides its 1193181 Hz clock by a 16-bit whole number: 440 Hz gives 2711.
    // Frequencies below 19 Hz would need a divisor too large for it.
    out_word_divisor(0x42, 0xB6, 1193181 / frequency_hz);
    // The low two bits open the timer's gate and connect it to the speaker; the other bits of the
    // port are kept.
    pc_outb(0x61, pc_inb(0x61) | 0x03);
    run_for_us(duration_us);
    pc_outb(0x61, pc_inb(0x61) & ~0x03);
}

// The options hold only a pointer into path, which outlives the machine here. A caller passing a
// temporary is fine, since it lives until capture returns.
std::vector<uint8_t> capture(const std::string& path, void (*play)())
{
    HostOptions o;
    o.audio_out_path = path.c_str();
    EXPECT_TRUE(machine_start_for_test(o));
    play();
    // Shutdown has to come before the read, because the capture is still being written out there.
    machine_shutdown_for_test();
    auto bytes = read_file(path);
    std::remove(path.c_str());
    return bytes;
}

struct ToneCase {
    uint32_t frequency_hz;
};
void PrintTo(const ToneCase& c, std::ostream* os)
{
    *os << c.frequency_hz << " Hz";
}
class SpeakerToneTest : public ::testing::TestWithParam<ToneCase> {};

// A global because only a lambda without captures converts to the function pointer capture takes.
uint32_t tone_hz = 0;
TEST_P(SpeakerToneTest, WavHoldsTheSquareWaveAtItsFrequency)
{
    tone_hz = GetParam().frequency_hz;
    const auto wav = capture(temp_path("tone"), [] {
        run_for_us(100000);
        speaker_tone(tone_hz, US_PER_SECOND);
        run_for_us(100000);
    });
    ASSERT_GT(wav.size(), 44u);
    // Header fields: the data size at 40, the RIFF size at 4 (all but the first 8 bytes), the
    // sample rate at 24.
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    EXPECT_EQ(u32_at(wav, 24), AUDIO_RATE_HZ);
    const auto samples = samples_of(wav);
    // 100 ms of silence, 1 s of tone and 100 ms of silence make 1.2 s.
    EXPECT_NEAR(static_cast<double>(samples.size()), 1.2 * AUDIO_RATE_HZ, 100.0);
    int crossings = 0;
    int peak = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Zero counts as positive, so silence adds no crossings. A period has two: 250 Hz for one
        // second gives about 500, halved below.
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    // The slack covers the rounded divisor: 4000 Hz uses 298, which really sounds at about 4004
    // Hz.
    EXPECT_NEAR(crossings / 2.0, static_cast<double>(tone_hz), tone_hz * 0.01 + 2);
    // About -12 dBFS, never clipping.
    EXPECT_GT(peak, 6000);
    EXPECT_LT(peak, 10000);
    // Silence before and after the tone.
    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(samples[i], 0);
    EXPECT_LT(std::abs(samples.back()), 2);
}

INSTANTIATE_TEST_SUITE_P(Frequencies, SpeakerToneTest,
                         ::testing::Values(ToneCase{100}, ToneCase{250}, ToneCase{2000}, ToneCase{4000}),
                         [](const ::testing::TestParamInfo<ToneCase>& info) {
                             // Test names may hold only letters, digits and underscores.
                             return std::to_string(info.param.frequency_hz) + "Hz";
                         });

void fm_song()
{
    opl(0x01, 0x20);
    for (int ch = 0; ch < 5; ++ch) {
        // Offsets of each channel's modulator; its carrier sits 3 higher, hence the register pairs
        // below.
        static constexpr uint8_t FIRST_OPERATOR[] = {0, 1, 2, 8, 9};
        const uint8_t op = FIRST_OPERATOR[ch];
        opl(static_cast<uint8_t>(0x20 + op), 0x01);
        opl(static_cast<uint8_t>(0x23 + op), 0x01);
        opl(static_cast<uint8_t>(0x40 + op), 0x10);
        opl(static_cast<uint8_t>(0x43 + op), 0x08);
        opl(static_cast<uint8_t>(0x60 + op), 0xF3);
        opl(static_cast<uint8_t>(0x63 + op), 0xF3);
        opl(static_cast<uint8_t>(0x80 + op), 0x44);
        opl(static_cast<uint8_t>(0x83 + op), 0x44);
        opl(static_cast<uint8_t>(0xC0 + ch), 0x04);
        opl(static_cast<uint8_t>(0xA0 + ch), static_cast<uint8_t>(0x41 + 40 * ch));
        // Key on, block 4 and the F-number's top bits 2. Channel 0 gets F-number 0x241 = 577, or
        // 577 * 49716 / 2^16 = about 438 Hz.
        opl(static_cast<uint8_t>(0xB0 + ch), 0x32);
    }
    run_for_us(300000);
    speaker_tone(440, 100000);
    // The same value without the key-on bit, so the notes are released at an unchanged pitch.
    for (int ch = 0; ch < 5; ++ch)
        opl(static_cast<uint8_t>(0xB0 + ch), 0x12);
    run_for_us(300000);
}

// A pure sine from the chip: channel 0's carrier alone (the modulator at
// total level 63 adds nothing), held at full level. The pitch is
// F-number * 49716 / 2^(20 - block).
uint16_t sine_f_number = 0;
uint8_t sine_block = 0;
void fm_sine()
{
    opl(0x20, 0x20);  // modulator: sustained, multiple 1
    opl(0x40, 0x3F);  // silent
    opl(0x23, 0x21);  // carrier: sustained, multiple 1
    opl(0x43, 0x00);  // loudest
    opl(0x63, 0xF0);  // instant attack, no decay
    opl(0x83, 0x00);  // sustain at full level
    opl(0xC0, 0x00);
    opl(0xA0, static_cast<uint8_t>(sine_f_number & 0xFF));
    // Key on in bit 5, the block in bits 2 to 4, the F-number's top two bits below. F-number 659
    // in block 5 gives 0x36 here and 0x93 in 0xA0.
    opl(0xB0, static_cast<uint8_t>(0x20 | sine_block << 2 | sine_f_number >> 8));
    run_for_us(500000);
}

struct SineCase {
    double frequency_hz;
    double image_below_db;  // the least distance of the image under the tone
};
void PrintTo(const SineCase& c, std::ostream* os)
{
    *os << c.frequency_hz << " Hz, image " << c.image_below_db << " dB below";
}
class FmSineTest : public ::testing::TestWithParam<SineCase> {};

// The chip runs at the mix's own rate: a tone f comes without the image at
// 24858 - f that a chip rendered at half the rate would fold it into, and
// the tone itself passes at its level.
TEST_P(FmSineTest, ComesThroughAtItsPitchWithItsImageFarBelow)
{
    const double f = GetParam().frequency_hz;
    // The lowest block whose F-number fits in 10 bits.
    sine_block = 0;
    while (std::lround(std::ldexp(f, 20 - sine_block) / AUDIO_RATE_HZ) > 1023)
        ++sine_block;
    sine_f_number = static_cast<uint16_t>(std::lround(std::ldexp(f, 20 - sine_block) / AUDIO_RATE_HZ));
    const double tone_hz = std::ldexp(sine_f_number * static_cast<double>(AUDIO_RATE_HZ), sine_block - 20);
    const auto samples = samples_of(capture(temp_path("sine"), fm_sine));
    ASSERT_GT(samples.size(), 20000u);
    const size_t from = 5000, count = 16384;
    const double tone = power_at(samples, from, count, tone_hz);
    const double image = power_at(samples, from, count, AUDIO_RATE_HZ / 2.0 - tone_hz);
    const double elsewhere = power_at(samples, from, count, tone_hz * 1.5);
    EXPECT_GT(10.0 * std::log10(tone / image), GetParam().image_below_db) << "at " << tone_hz << " Hz";
    EXPECT_GT(10.0 * std::log10(tone / elsewhere), 60.0) << "a pure tone";
    int peak = 0;
    for (size_t i = from; i < from + count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    // One voice at full level peaks near 8192 (-12 dBFS) whatever its pitch,
    // taken down by the mix's gain.
    EXPECT_NEAR(peak, audio_chip_gain(8192), 8192 * 0.06);
}

INSTANTIATE_TEST_SUITE_P(Pitches, FmSineTest,
                         ::testing::Values(SineCase{262.0, 80.0}, SineCase{1000.0, 70.0}, SineCase{3000.0, 45.0}),
                         [](const ::testing::TestParamInfo<SineCase>& info) {
                             // Cast to int because a decimal point is not allowed in a test name.
                             return std::to_string(static_cast<int>(info.param.frequency_hz)) + "Hz";
                         });

TEST(AudioCapture, TwoIdenticalRunsGiveIdenticalBytes)
{
    const auto first = capture(temp_path("run_a"), fm_song);
    const auto second = capture(temp_path("run_b"), fm_song);
    ASSERT_GT(first.size(), 44u + 2 * 30000);
    EXPECT_EQ(first, second);
    int peak = 0;
    for (int16_t s : samples_of(first))
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Five voices at a usual level and the speaker over them: loud, with headroom.
    EXPECT_GT(peak, 8000);
    EXPECT_LE(headroom_of(samples_of(first)).true_peak_dbtp, MOST_TRUE_PEAK_DBTP);
}

TEST(AudioCapture, AnUnwritableFileFailsTheStart)
{
    HostOptions o;
    o.audio_out_path = "/nonexistent-dir/x.wav";
    EXPECT_FALSE(machine_start_for_test(o));
}

}  // namespace

namespace {

std::string exit_wav_path;

TEST(PcExit, EndsTheProgramWithACompleteWavFile)
{
    // Fixed before the block, which runs in a child process: temp_path called there would build in
    // another process id.
    exit_wav_path = temp_path("exit");
    EXPECT_EXIT(
        {
            HostOptions o;
            o.audio_out_path = exit_wav_path.c_str();
            machine_start_for_test(o);
            speaker_tone(1000, 200000);
            pc_exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    const auto wav = read_file(exit_wav_path);
    std::remove(exit_wav_path.c_str());
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
    // 200 ms of tone is about 9943 samples. The child never calls the shutdown itself, so pc_exit
    // must have finished the file.
    EXPECT_NEAR(static_cast<double>(wav.size() - 44) / 2, 0.2 * AUDIO_RATE_HZ, 200.0);
}

// Exit code 9 is reached only if pc_idle returns, and then the expected code 0 fails the test.
TEST(PcExit, WithoutACloseHandlerTheCloseRequestExitsCleanly)
{
    EXPECT_EXIT(
        {
            HostOptions o;
            o.headless = true;
            host_start(o);  // not a test machine: the close request is obeyed
            pc_idle();      // headless without a script: the end of input
            std::exit(9);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

size_t first_sound(const std::vector<int16_t>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0)
            return i;
    // A silent capture gives its length, which lies far from the expected position and so fails
    // the check.
    return samples.size();
}

void fm_note_at_100_ms()
{
    opl(0x20, 0x01);
    opl(0x23, 0x01);
    opl(0x43, 0x00);
    opl(0x60, 0xF0);
    opl(0x63, 0xF0);
    opl(0xA0, 0x41);
    pc_wait_until_us(100000);
    // Set up beforehand so that only the key-on falls at 100 ms; opl's six reads between the two
    // writes would delay it.
    pc_outb(0x388, 0xB0);
    pc_outb(0x389, 0x32);  // key on, applied at this moment
    run_for_us(50000);
}

void speaker_at_100_ms()
{
    out_word_divisor(0x42, 0xB6, 1193181 / 440);
    pc_wait_until_us(100000);
    pc_outb(0x61, 0x03);
    run_for_us(50000);
}

TEST(AudioCapture, WritesTakeEffectAtTheirVirtualMoment)
{
    // About sample 4972; the tolerance of 3 samples is some 60 µs.
    const double expected = 0.1 * AUDIO_RATE_HZ;
    const auto fm = samples_of(capture(temp_path("fm_at"), fm_note_at_100_ms));
    EXPECT_NEAR(static_cast<double>(first_sound(fm)), expected, 3.0);
    const auto speaker = samples_of(capture(temp_path("spk_at"), speaker_at_100_ms));
    EXPECT_NEAR(static_cast<double>(first_sound(speaker)), expected, 3.0);
}

}  // namespace

namespace {

TEST(AudioCapture, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    // The disk fills up after 100 bytes of the capture: the write fails
    // (SIGXFSZ ignored, EFBIG), as on a full disk.
    const std::string path = temp_path("full");
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before the machine starts.
    std::ofstream(path) << "an older capture";
    HostOptions o;
    o.audio_out_path = path.c_str();
    ASSERT_TRUE(machine_start_for_test(o));
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; an unprivileged process could not raise the hard one again.
    const rlimit small{100, old_limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    speaker_tone(500, 500000);
    ::testing::internal::CaptureStderr();
    machine_shutdown_for_test();
    const std::string error = ::testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler belong to the whole process, so both are restored before later tests run.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(error, "dorvane: cannot write the audio file " + path + ": cannot write\n");
    const std::vector<uint8_t> kept = read_file(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older capture") << "a failed capture replaced the file";
    std::remove(path.c_str());
}

TEST(AudioCapture, ACaptureIsWrittenOnlyToARegularFile)
{
    const std::string fifo = temp_path("fifo");
    // mkfifo fails if the name already exists.
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    HostOptions o;
    o.audio_out_path = fifo.c_str();
    ::testing::internal::CaptureStderr();
    // Nobody reads the FIFO, so an ordinary blocking open for writing would hang here.
    EXPECT_FALSE(machine_start_for_test(o));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "dorvane: cannot write the audio file " + fifo + ": not a regular file\n");
    struct stat status {};
    EXPECT_EQ(::lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is still a FIFO";
    std::remove(fifo.c_str());
}

}  // namespace
