// What the window remembers between runs: the settings file's text, its
// reading (a damaged file is ignored with one line and kept), its writing
// (the directory made on the first save), and the window that opens as the
// last one closed, unless the command line says otherwise.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/sdl_backend.h"
#include "pc/window/window_settings.h"
#include "tests/support/exe_runner.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/window_keys.h"
#include "tests/support/window_readback.h"

namespace {

namespace fs = std::filesystem;

// Checks the window's settings from text to live window. The parser and formatter are tried on
// strings in memory, then load and save on files in a fresh test directory, with stderr captured
// to count the lines of complaint. The last tests start the real host on SDL's offscreen driver,
// change the window, shut the machine down and look at what the file holds. That order matters:
// the settings are written at the shutdown, so the file is read only after it.
constexpr uint64_t MS = 1000;

TEST(WindowSettingsParse, ReadsScaleAndFullscreenAndRefusesTheDamaged)
{
    struct Case {
        const char* text;
        bool ok;
        int scale;  // after parsing from scale 3, windowed
        bool fullscreen;
    };
    // A refused text must leave the settings whole, not half applied: "scale=2\nscale=4\n" is
    // expected to end at 3, the starting scale, and not at the 2 read first. The limits are probed
    // from just outside, with 0 and 9.
    const Case cases[] = {
        {"scale=2\nfullscreen=yes\n", true, 2, true},
        {"# a comment\n\nfullscreen=no\r\nscale=8", true, 8, false},
        {"", true, 3, false},
        {"scale=1\n", true, 1, false},
        {"volume=11\nscale=4\n", true, 4, false},  // a key of a later version
        {"scale=0\n", false, 3, false},
        {"scale=9\n", false, 3, false},
        {"scale=+2\n", false, 3, false},
        {"scale=2x\n", false, 3, false},
        {"scale=\n", false, 3, false},
        {"scale=2\nscale=4\n", false, 3, false},
        {"fullscreen=true\n", false, 3, false},
        {"fullscreen=yes\nfullscreen=no\n", false, 3, false},
        {"scale 2\n", false, 3, false},
        {"=2\n", false, 3, false},
        {"scale=99999999999999999999\n", false, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WindowSettings settings;
        char why[120] = "";
        EXPECT_EQ(window_settings_parse(c.text, std::strlen(c.text), settings, why, sizeof why), c.ok);
        EXPECT_EQ(settings.scale, c.scale);
        EXPECT_EQ(settings.fullscreen, c.fullscreen);
        // A refusal must also say where: the reason names a line.
        if (!c.ok) {
            EXPECT_NE(std::string(why).find("line "), std::string::npos) << why;
        }
    }
    // A NUL inside a line is damage too, not the end of the text.
    const char with_nul[] = "scale=2\0\nfullscreen=yes\n";
    // The length is passed as sizeof minus 1, which drops only the terminator the compiler adds. A
    // strlen would stop at the inner NUL after 7 characters and hand over a sound "scale=2".
    WindowSettings settings;
    char why[120];
    EXPECT_FALSE(window_settings_parse(with_nul, sizeof with_nul - 1, settings, why, sizeof why));
}

TEST(WindowSettingsParse, WhatIsWrittenReadsBack)
{
    for (int scale = 1; scale <= WINDOW_SCALE_MAX; ++scale) {
        for (bool fullscreen : {false, true}) {
            char text[256];
            const size_t length = window_settings_format({scale, fullscreen}, text, sizeof text);
            ASSERT_GT(length, 0u);
            // Starts with the opposite fullscreen value, so a parse that left the field alone
            // would fail the comparison below.
            WindowSettings back{WINDOW_SCALE_DEFAULT, !fullscreen};
            char why[120];
            ASSERT_TRUE(window_settings_parse(text, length, back, why, sizeof why)) << why;
            EXPECT_EQ(back.scale, scale);
            EXPECT_EQ(back.fullscreen, fullscreen);
        }
    }
}

// stderr of one load or save.
template <class Action>
std::string stderr_of(Action action)
{
    ::testing::internal::CaptureStderr();
    // The action must not capture stderr itself, as GoogleTest allows one capture at a time.
    action();
    return ::testing::internal::GetCapturedStderr();
}

TEST(WindowSettingsFile, AMissingFileIsNoNewsADamagedOneOneLineAndKept)
{
    const fs::path dir = test_directory();
    // Both values differ from the defaults (3, windowed), so a load that reset the settings would
    // show.
    WindowSettings settings{5, true};
    bool ok = false;
    EXPECT_EQ(stderr_of([&] { ok = window_settings_load((dir / "none.conf").c_str(), settings); }), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(settings.scale, 5);

    std::ofstream(dir / "bad.conf") << "scale=huge\n";
    // A directory under the file's name: the path exists but cannot be read as text.
    fs::create_directories(dir / "dir.conf");
    // One byte over the limit, and all of it a comment, so that the size is what gets tested and
    // not a bad key or value.
    std::ofstream(dir / "big.conf") << std::string(WINDOW_SETTINGS_MAX_BYTES + 1, '#');
    for (const char* name : {"bad.conf", "dir.conf", "big.conf"}) {
        SCOPED_TRACE(name);
        // Set anew for each file, so that a change made by one cannot pass for the next one's
        // result.
        settings = {5, true};
        const std::string err = stderr_of([&] { ok = window_settings_load((dir / name).c_str(), settings); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(count_lines(err), 1) << err;
        EXPECT_NE(err.find(name), std::string::npos) << err;
        EXPECT_EQ(settings.scale, 5);
        EXPECT_TRUE(settings.fullscreen);
    }
    EXPECT_EQ(read_text_file(dir / "bad.conf"), "scale=huge\n");
}

TEST(WindowSettingsFile, TheFirstSaveMakesTheDirectoryAndTheFileReadsBack)
{
    const fs::path dir = test_directory();
    const fs::path file = dir / "config/dorvane/window.conf";
    bool ok = false;
    EXPECT_EQ(stderr_of([&] { ok = window_settings_save(file.c_str(), {2, true}); }), "");
    ASSERT_TRUE(ok);
    struct stat info {};
    ASSERT_EQ(::stat((dir / "config/dorvane").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    WindowSettings back;
    EXPECT_TRUE(window_settings_load(file.c_str(), back));
    EXPECT_EQ(back.scale, 2);
    EXPECT_TRUE(back.fullscreen);

    // A file where the directory should be: one line, nothing replaced.
    std::ofstream(dir / "blocked") << "mine";
    const std::string err = stderr_of([&] {
        ok = window_settings_save((dir / "blocked/window.conf").c_str(), {2, true});
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(count_lines(err), 1) << err;
    EXPECT_EQ(read_text_file(dir / "blocked"), "mine");
}

// ---- the window ------------------------------------------------------------------


void open_window(HostOptions options)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    options.headless = false;
    options.open_backend = sdl_backend_open;
    ASSERT_TRUE(host_start(options));
    machine_set_test_mode();
    ASSERT_NE(the_window(), nullptr);
    pc_wait_until_us(pc_now_us() + 5 * MS);
}

bool is_fullscreen()
{
    // SDL's desktop fullscreen flag contains this bit too, so either kind of fullscreen counts.
    return (SDL_GetWindowFlags(the_window()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void window_size(int& w, int& h)
{
    SDL_GetWindowSize(the_window(), &w, &h);
}

void alt_enter()
{
    for (bool down : {true, false})
        push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, down);
    // The key events are only queued so far; the wait gives the backend time to take them before
    // the caller looks at the window.
    pc_wait_until_us(pc_now_us() + 2 * MS);
}

TEST(WindowRemembers, TheWindowOpensAsTheLastOneClosedAndSavesItsStateAtTheClose)
{
    const fs::path dir = test_directory();
    const fs::path file = dir / "dorvane/window.conf";
    HostOptions options;
    options.window_settings_path = file.c_str();

    // First run: no file, the default window; made fullscreen, then closed.
    open_window(options);
    int w = 0, h = 0;
    window_size(w, h);
    // The default scale 3 times 320.
    EXPECT_EQ(w, 960);
    EXPECT_FALSE(fs::exists(dir / "dorvane")) << "the directory waits for the first save";
    // Resized while still a window: 640 by 480 is scale 2, and this is the size the save must keep
    // although the window closes fullscreen.
    SDL_SetWindowSize(the_window(), 640, 480);
    pc_wait_until_us(pc_now_us() + 2 * MS);
    alt_enter();
    EXPECT_TRUE(is_fullscreen());
    machine_shutdown_for_test();
    WindowSettings saved;
    ASSERT_TRUE(window_settings_load(file.c_str(), saved));
    EXPECT_EQ(saved.scale, 2) << "the size it had as a window";
    EXPECT_TRUE(saved.fullscreen);

    // Second run: fullscreen again, at scale 2 when it leaves fullscreen.
    open_window(options);
    EXPECT_TRUE(is_fullscreen());
    // Leaving fullscreen shows the remembered scale, 2 * 320 by 2 * 240, and makes the second
    // close overwrite the saved fullscreen with no.
    alt_enter();
    EXPECT_FALSE(is_fullscreen());
    window_size(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    machine_shutdown_for_test();
    ASSERT_TRUE(window_settings_load(file.c_str(), saved));
    EXPECT_EQ(saved.scale, 2);
    EXPECT_FALSE(saved.fullscreen);
}

TEST(WindowRemembers, TheCommandLineWinsOverTheRememberedScale)
{
    const fs::path dir = test_directory();
    const fs::path file = dir / "window.conf";
    std::ofstream(file) << "scale=2\nfullscreen=no\n";
    HostOptions options;
    options.window_settings_path = file.c_str();
    options.window_scale = 4;
    // Marks the scale as asked for. The expected 1280 by 960 is scale 4; the remembered 2 would
    // give 640 by 480.
    options.window_scale_given = true;
    open_window(options);
    int w = 0, h = 0;
    window_size(w, h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    machine_shutdown_for_test();
}

// A scale remembered from a bigger monitor (after one --scale 8) opens no
// window larger than this display (SDL's offscreen one: 1024 x 768), with
// room for the title bar; an explicit --scale is taken as given.
TEST(WindowRemembers, TheRememberedScaleIsFittedToTheDisplay)
{
    const fs::path dir = test_directory();
    const fs::path file = dir / "window.conf";
    std::ofstream(file) << "scale=8\nfullscreen=no\n";
    HostOptions options;
    options.window_settings_path = file.c_str();
    open_window(options);
    int w = 0, h = 0;
    window_size(w, h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 720);
    machine_shutdown_for_test();
    options.window_scale = 5;
    options.window_scale_given = true;
    open_window(options);
    window_size(w, h);
    EXPECT_EQ(w, 1600);
    machine_shutdown_for_test();
}

TEST(WindowRemembers, ADamagedFileGivesTheDefaultWindowAndIsLeftAsItIs)
{
    const fs::path dir = test_directory();
    const fs::path file = dir / "window.conf";
    std::ofstream(file) << "scale=2\nfullscreen=maybe\n";
    HostOptions options;
    options.window_settings_path = file.c_str();
    ::testing::internal::CaptureStderr();
    open_window(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(count_lines(err), 1) << err;
    int w = 0, h = 0;
    window_size(w, h);
    // The scale=2 line is sound by itself, yet the width is 960 and not 640: one bad line discards
    // the whole file.
    EXPECT_EQ(w, 960);
    EXPECT_FALSE(is_fullscreen());
    machine_shutdown_for_test();
    // Read after the shutdown, because that is when a save would have replaced the text.
    EXPECT_EQ(read_text_file(file), "scale=2\nfullscreen=maybe\n");
}

TEST(WindowRemembers, WithoutASettingsFileNothingIsReadOrWritten)
{
    const fs::path dir = test_directory();
    // Points the usual configuration place at an empty directory, where a fallback path would
    // leave its trace. The switch to fullscreen below gives the close a changed state to save.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    open_window(HostOptions{});
    alt_enter();
    machine_shutdown_for_test();
    // The environment belongs to the whole process, so later tests would inherit the variable.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
