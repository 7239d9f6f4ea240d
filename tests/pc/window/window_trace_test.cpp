// The window backend's opt-in timing trace and its lean defaults, on SDL's
// offscreen video and dummy audio drivers: with DORVANE_TRACE set the first
// frame and, at the close, every retrace and the audio ring's pulls are accounted for
// on stderr; without it nothing is printed; the picture is drawn by SDL's
// software renderer unless the environment asks for another.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint64_t MS = 1000;

// The number after "key=" in text; -1 when the key is absent.
long long value_of(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return -1;
    return std::atoll(text.c_str() + at + key.size() + 1);
}

class WindowTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_RENDER_DRIVER");
    }
    void TearDown() override { unsetenv("DORVANE_TRACE"); }

    // Starts the window machine, lets 200 ms of a graphics screen pass and
    // closes it; returns what went to stderr meanwhile.
    static std::string run_window()
    {
        testing::internal::CaptureStderr();
        HostOptions options;
        options.headless = false;
        options.open_backend = sdl_backend_open;
        EXPECT_TRUE(host_start(options));
        pc_set_close_handler([] {});
        pc_set_video_mode(0x13);
        pc_wait_until_us(pc_now_us() + 200 * MS);
        machine_shutdown_for_test();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(WindowTraceTest, TheTraceAccountsForTheFirstFrameEveryRetraceAndEveryAudioChunk)
{
    setenv("DORVANE_TRACE", "1", 1);
    const std::string printed = run_window();
    EXPECT_GT(value_of(printed, "first_frame_wall_us"), 0) << printed;
    // 200 ms at 70.086 Hz: 14 retraces (the first may come before the clock's anchor).
    const long long retraces = value_of(printed, "retraces");
    EXPECT_GE(retraces, 13) << printed;
    EXPECT_LE(retraces, 15) << printed;
    const long long on_time = value_of(printed, "on_time");
    EXPECT_GE(on_time, 0) << printed;
    EXPECT_LE(on_time, retraces) << printed;
    // The device pulled its buffers (AUDIO_DEVICE_SAMPLES) and played the
    // machine's sound about AUDIO_LATENCY_US after its moments
    // (pc/window/audio_pace.h).
    EXPECT_GE(value_of(printed, "audio_pulls"), 4) << printed;
    EXPECT_GE(value_of(printed, "latency_max_ms"), 39) << printed;
}

TEST_F(WindowTraceTest, WithoutTheVariableTheWindowPrintsNothing)
{
    unsetenv("DORVANE_TRACE");
    EXPECT_EQ(run_window(), "");
}

TEST_F(WindowTraceTest, TheWindowDrawsWithSdlsSoftwareRendererByDefault)
{
    HostOptions options;
    options.headless = false;
    options.open_backend = sdl_backend_open;
    ASSERT_TRUE(host_start(options));
    SDL_Window* window = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; !window && id < 16; ++id)
        window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    SDL_RendererInfo info{};
    ASSERT_EQ(SDL_GetRendererInfo(SDL_GetRenderer(window), &info), 0);
    EXPECT_STREQ(info.name, "software") << "no GL context: less memory, a quicker first frame";
    machine_shutdown_for_test();
}

}  // namespace
