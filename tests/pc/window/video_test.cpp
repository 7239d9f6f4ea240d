// The window shows each retrace's frame exactly, whether all of it was drawn
// anew or only the rows that changed since the last present: read back from
// SDL's software renderer (offscreen video driver), every shown pixel is the
// frame's pixel under it, nearest-neighbour.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "tests/support/machine_fixture.h"
#include "pc/window/window.h"
#include "tests/support/window_readback.h"

namespace {

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;

uint32_t rgb_of(const std::vector<uint8_t>& dac, uint8_t index)
{
    const auto widen = [](uint8_t v) -> uint32_t { return (v << 2) | (v >> 4); };
    return widen(dac[index * 3]) << 16 | widen(dac[index * 3 + 1]) << 8 | widen(dac[index * 3 + 2]);
}

// Counts the shown pixels that differ from the frame pixel they stand for.
int wrong_pixels_now(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& dac)
{
    SDL_Renderer* renderer = SDL_GetRenderer(the_window());
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<uint32_t> shown(static_cast<size_t>(w) * h);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4) != 0)
        return -1;
    // The largest 4:3 rectangle, centred.
    int fw = w, fh = w * 3 / 4;
    if (fh > h) {
        fh = h;
        fw = h * 4 / 3;
    }
    const int fx = (w - fw) / 2, fy = (h - fh) / 2;
    int wrong = 0;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            const uint8_t index = frame[static_cast<size_t>(y * FRAME_H / fh) * FRAME_W + x * FRAME_W / fw];
            if ((shown[static_cast<size_t>(fy + y) * w + fx + x] & 0xFFFFFFu) != rgb_of(dac, index))
                ++wrong;
        }
    return wrong;
}

// The same, once the wall clock has reached the machine's moment.
int wrong_pixels(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& dac)
{
    sdl_catch_up_with_the_machine();
    return wrong_pixels_now(frame, dac);
}

class WindowPartialRedrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(start_offscreen_window());
        pc_set_close_handler([] {});
    }
    void TearDown() override { machine_shutdown_for_test(); }
};

TEST_F(WindowPartialRedrawTest, AFrameWhoseFewRowsChangedIsShownAsExactlyAsAWholeOne)
{
    const Backend* backend = machine_backend();
    std::vector<uint8_t> dac(768);
    for (int i = 0; i < 256; ++i) {
        dac[i * 3] = static_cast<uint8_t>(i & 63);
        dac[i * 3 + 1] = static_cast<uint8_t>((i * 7) & 63);
        dac[i * 3 + 2] = static_cast<uint8_t>((i * 13) & 63);
    }
    std::vector<uint8_t> frame(FRAME_W * FRAME_H);
    for (int y = 0; y < FRAME_H; ++y)
        for (int x = 0; x < FRAME_W; ++x)
            frame[y * FRAME_W + x] = static_cast<uint8_t>(x + 3 * y);
    for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1001, 677}}) {
        SDL_SetWindowSize(the_window(), w, h);
        pc_wait_until_us(pc_now_us() + 30000);
        backend->present(frame.data(), dac.data());
        EXPECT_EQ(wrong_pixels(frame, dac), 0) << "whole frame in " << w << " x " << h;
        // A band in the middle changes (the cursor, a number field), then
        // a single row at the top and one at the bottom.
        for (int y = 57; y < 71; ++y)
            for (int x = 100; x < 140; ++x)
                frame[y * FRAME_W + x] = static_cast<uint8_t>(255 - x);
        backend->present(frame.data(), dac.data());
        EXPECT_EQ(wrong_pixels(frame, dac), 0) << "a band in " << w << " x " << h;
        frame[5] = 17;
        frame[199 * FRAME_W + 300] = 99;
        backend->present(frame.data(), dac.data());
        EXPECT_EQ(wrong_pixels(frame, dac), 0) << "the first and last rows in " << w << " x " << h;
    }
}

// The window compares the frame with the one it shows only at retraces
// after the game fetched the frame buffer; drawing through a fresh pointer
// after any stretch of quiet retraces is still shown at the next one, and
// so is a mode change.
TEST_F(WindowPartialRedrawTest, DrawingAfterQuietRetracesIsShownAtTheNextRetrace)
{
    constexpr uint64_t RETRACE_US = 14300;
    pc_set_video_mode(0x13);
    std::vector<uint8_t> dac(768);
    pc_outb(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        dac[i * 3] = static_cast<uint8_t>(i & 63);
        dac[i * 3 + 1] = static_cast<uint8_t>((i * 5) & 63);
        dac[i * 3 + 2] = static_cast<uint8_t>((i * 11) & 63);
        for (int c = 0; c < 3; ++c)
            pc_outb(0x3C9, dac[i * 3 + c]);
    }
    std::vector<uint8_t> expected(FRAME_W * FRAME_H);
    const auto draw = [&](uint8_t colour, int first_row, int rows) {
        uint8_t* frame = pc_frame_buffer();
        for (int y = first_row; y < first_row + rows; ++y)
            for (int x = 0; x < FRAME_W; ++x)
                frame[y * FRAME_W + x] = expected[y * FRAME_W + x] = static_cast<uint8_t>(colour + x);
    };
    draw(1, 0, FRAME_H);
    run_for_us(2 * RETRACE_US);
    EXPECT_EQ(wrong_pixels(expected, dac), 0) << "the first picture";
    for (const uint64_t quiet_retraces : {1, 5, 40}) {
        run_for_us(quiet_retraces * RETRACE_US);
        EXPECT_EQ(wrong_pixels(expected, dac), 0) << "after " << quiet_retraces << " quiet retraces";
        draw(static_cast<uint8_t>(7 * quiet_retraces), 90, 12);
        run_for_us(RETRACE_US + 1000);
        EXPECT_EQ(wrong_pixels(expected, dac), 0) << "a band drawn after " << quiet_retraces << " quiet retraces";
    }
    // Text mode shows black.
    pc_set_video_mode(0x03);
    run_for_us(2 * RETRACE_US);
    std::fill(expected.begin(), expected.end(), 0);
    EXPECT_EQ(wrong_pixels(expected, dac), 0) << "text mode";
}

// The machine runs ahead of the wall clock; a frame it drew ahead of its
// retrace's wall moment waits for it: not shown before, shown then. When all
// four places are taken, the next frame first waits for the oldest's moment.
TEST_F(WindowPartialRedrawTest, AFrameDrawnAheadIsShownAtItsWallMomentAndNotBefore)
{
    std::vector<uint8_t> dac(768);
    for (int i = 0; i < 256; ++i)
        dac[i * 3] = dac[i * 3 + 1] = dac[i * 3 + 2] = static_cast<uint8_t>(i & 63);
    const auto frame_of = [](uint8_t colour) { return std::vector<uint8_t>(FRAME_W * FRAME_H, colour); };
    sdl_catch_up_with_the_machine();
    const uint64_t now_us = window_wall_us();
    const auto early = frame_of(10);
    window_frame_queue_push(early.data(), dac.data(), now_us + 60000);
    EXPECT_EQ(window_frame_queue_show_due(now_us), now_us + 60000) << "waiting for its moment";
    EXPECT_NE(wrong_pixels_now(early, dac), 0) << "not shown before its moment";
    EXPECT_EQ(window_frame_queue_show_due(now_us + 60000), 0u) << "none left";
    EXPECT_EQ(wrong_pixels_now(early, dac), 0) << "shown at its moment";

    const uint64_t later_us = window_wall_us();
    for (uint8_t k = 1; k <= 4; ++k) {
        const auto frame = frame_of(static_cast<uint8_t>(20 + k));
        window_frame_queue_push(frame.data(), dac.data(), later_us + k * 14300u);
    }
    EXPECT_EQ(wrong_pixels_now(early, dac), 0) << "four frames wait";
    const auto fifth = frame_of(25);
    window_frame_queue_push(fifth.data(), dac.data(), later_us + 5 * 14300u);
    EXPECT_GE(window_wall_us(), later_us + 14300u - FRAME_DUE_SLACK_US) << "the fifth waited for the first's moment";
    EXPECT_EQ(wrong_pixels_now(frame_of(21), dac), 0) << "and the first was shown";
    EXPECT_EQ(window_frame_queue_show_due(later_us + 5 * 14300u), 0u);
    EXPECT_EQ(wrong_pixels_now(fifth, dac), 0);
}

}  // namespace
