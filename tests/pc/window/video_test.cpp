// The window shows each retrace's frame exactly, whether all of it was drawn
// anew or only the rows that changed since the last present: read back from
// SDL's software renderer (offscreen video driver), every shown pixel is what
// the scaler makes of the frame (nearest: the frame's pixel under it; sharp:
// the whole-multiple picture filtered linearly, worked out here in doubles).
// And the sharp scaler gives every row and column of the frame the same share
// of the picture, where nearest gives some a pixel more than others.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/window/window.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/window_readback.h"

namespace {

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 200;

uint32_t rgb_of(const std::vector<uint8_t>& dac, uint8_t index)
{
    const auto widen = [](uint8_t v) -> uint32_t { return (v << 2) | (v >> 4); };
    return widen(dac[index * 3]) << 16 | widen(dac[index * 3 + 1]) << 8 | widen(dac[index * 3 + 2]);
}

Scaler shown_scaler = Scaler::sharp;

// The frame pixels that shown pixel j (of `shown` along an axis of `size`
// frame pixels) is made of, and the second's weight: from the definition of
// each scaler, in doubles.
struct Share {
    int first, second;
    double weight;
};
Share share_of(int j, int size, int shown)
{
    if (shown_scaler == Scaler::nearest) {
        const int pixel = j * size / shown;
        return {pixel, pixel, 0.0};
    }
    const int repeat = std::max(1, shown / size);
    const int whole = repeat * size;
    const double at = (j + 0.5) * whole / shown - 0.5;
    if (at <= 0.0)
        return {0, 0, 0.0};
    const int below = static_cast<int>(std::floor(at));
    const int above = std::min(below + 1, whole - 1);
    return {below / repeat, above / repeat, at - below};
}

// Counts the shown pixels that differ from what the scaler makes of the
// frame (by more than the rounding of two 8-bit blends, sharp).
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
    const int slack = shown_scaler == Scaler::nearest ? 0 : 2;
    int wrong = 0;
    for (int y = 0; y < fh; ++y) {
        const Share row = share_of(y, FRAME_H, fh);
        for (int x = 0; x < fw; ++x) {
            const Share column = share_of(x, FRAME_W, fw);
            const uint32_t got = shown[static_cast<size_t>(fy + y) * w + fx + x];
            for (int shift : {0, 8, 16}) {
                const auto channel = [&](int frame_y, int frame_x) {
                    return static_cast<double>(rgb_of(dac, frame[frame_y * FRAME_W + frame_x]) >> shift & 0xFF);
                };
                const auto across = [&](int frame_y) {
                    return channel(frame_y, column.first) * (1 - column.weight) +
                        channel(frame_y, column.second) * column.weight;
                };
                const double expected = across(row.first) * (1 - row.weight) + across(row.second) * row.weight;
                if (std::fabs(static_cast<double>(got >> shift & 0xFF) - expected) > slack + 0.5) {
                    ++wrong;
                    break;
                }
            }
        }
    }
    return wrong;
}

// The same, once the wall clock has reached the machine's moment.
int wrong_pixels(const std::vector<uint8_t>& frame, const std::vector<uint8_t>& dac)
{
    sdl_catch_up_with_the_machine();
    return wrong_pixels_now(frame, dac);
}

class WindowPartialRedrawTest : public ::testing::TestWithParam<Scaler> {
protected:
    void SetUp() override
    {
        shown_scaler = GetParam();
        HostOptions options;
        options.scaler = GetParam();
        ASSERT_TRUE(start_offscreen_window(options));
        pc_set_close_handler([] {});
    }
    void TearDown() override { machine_shutdown_for_test(); }
};

std::string scaler_name(const ::testing::TestParamInfo<Scaler>& info)
{
    return info.param == Scaler::sharp ? "sharp" : "nearest";
}

TEST_P(WindowPartialRedrawTest, AFrameWhoseFewRowsChangedIsShownAsExactlyAsAWholeOne)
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
TEST_P(WindowPartialRedrawTest, DrawingAfterQuietRetracesIsShownAtTheNextRetrace)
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

// Each frame row's share of the shown rows at 3 x (960 x 720), and each
// frame column's at 2.5 x (a 1000 x 600 window shows 800 x 600): a frame
// black but for its diagonal, read down (across) the middle of a column
// (row) of the axis that is scaled a whole number of times.
TEST_P(WindowPartialRedrawTest, EveryFrameRowAndColumnGetsItsShareOfThePicture)
{
    std::vector<uint8_t> dac(768, 0);
    dac[3] = dac[4] = dac[5] = 63;  // colour 1 white
    std::vector<uint8_t> frame(FRAME_W * FRAME_H, 0);
    for (int i = 0; i < FRAME_H; ++i)
        frame[i * FRAME_W + i] = 1;
    const struct {
        int window_w, window_h;
        bool rows;   // measure the rows' shares (else the columns')
        int repeat;  // the other axis: this many shown pixels a frame pixel
    } cases[] = {{960, 720, true, 3}, {1000, 600, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_w) + " x " + std::to_string(c.window_h));
        SDL_SetWindowSize(the_window(), c.window_w, c.window_h);
        pc_wait_until_us(pc_now_us() + 30000);
        machine_backend()->present(frame.data(), dac.data());
        ASSERT_EQ(wrong_pixels(frame, dac), 0);
        const Shown shown = read_window();
        const int fw = std::min(shown.w, shown.h * 4 / 3), fh = fw * 3 / 4;
        const int fx = (shown.w - fw) / 2, fy = (shown.h - fh) / 2;
        const int along = c.rows ? fh : fw;
        std::vector<double> shares(FRAME_H);
        for (int i = 0; i < FRAME_H; ++i) {
            const int middle = i * c.repeat + c.repeat / 2;
            double sum = 0.0;
            for (int k = 0; k < along; ++k)
                sum += (c.rows ? shown.at(fx + middle, fy + k) : shown.at(fx + k, fy + middle)) & 0xFF;
            shares[i] = sum / 255.0;
        }
        const double mean = static_cast<double>(along) / (c.rows ? FRAME_H : FRAME_W);
        const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
        if (GetParam() == Scaler::sharp) {
            // Within 0.15 shown pixels of the mean (at 3 x: 3.5 to 3.67 rows).
            EXPECT_NEAR(*least, mean, 0.15);
            EXPECT_NEAR(*most, mean, 0.15);
        } else {
            // Whole pixels: 3 or 4 rows, 2 or 3 columns.
            EXPECT_EQ(*least, std::floor(mean));
            EXPECT_EQ(*most, std::ceil(mean));
        }
    }
}

// What the game says beside the picture is in the window's title from the
// next retrace on, cut to its length; nothing said, the title is the name.
TEST_P(WindowPartialRedrawTest, TheTitleSaysWhatTheGameSaysBesideThePicture)
{
    const std::string long_words(100, 'x');
    const struct {
        std::string words;
        std::string title;
    } cases[] = {
        {"", "DORVANE"},
        {"Training mode", "DORVANE - Training mode"},
        {"", "DORVANE"},
        {long_words, "DORVANE - " + long_words.substr(0, PC_BESIDE_PICTURE_CHARS - 1)},
    };
    std::vector<uint8_t> dac(768, 0), frame(FRAME_W * FRAME_H, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        pc_say_beside_picture(c.words.c_str());
        EXPECT_STREQ(machine_beside_picture(), c.words.substr(0, PC_BESIDE_PICTURE_CHARS - 1).c_str());
        machine_backend()->present(frame.data(), dac.data());
        EXPECT_EQ(std::string(SDL_GetWindowTitle(the_window())), c.title);
    }
    // A message of the window's own (a screenshot saved) keeps the title for
    // its time; then the title says what the game says by then.
    pc_say_beside_picture("");
    machine_backend()->present(frame.data(), dac.data());
    window_video_say("saved", 5000);
    pc_say_beside_picture("Training mode");
    machine_backend()->present(frame.data(), dac.data());
    EXPECT_EQ(std::string(SDL_GetWindowTitle(the_window())), "DORVANE - saved");
    window_video_title_due(5000);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(the_window())), "DORVANE - Training mode");
}

INSTANTIATE_TEST_SUITE_P(Scalers, WindowPartialRedrawTest, ::testing::Values(Scaler::sharp, Scaler::nearest),
                         scaler_name);

}  // namespace
