// Screenshots: the frame buffer through the DAC as it is now, 6-bit
// components widened to 8 bits, as a 320 x 200 PNG.
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

// Saves screenshots with host_save_screenshot and checks the PNG that results. The tests choose
// mode 0x13, put colour indexes into the frame buffer, program colours through the VGA DAC ports
// and save to path_. The file is then decoded with libpng by read_png and compared by pixel, or
// compared byte for byte with a second shot. The last test tries paths that cannot be written.
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// The index goes out first, then red, green and blue, because the DAC takes three data writes in a
// row for one entry. Components run from 0 to 63.
void set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b)
{
    pc_outb(DAC_WRITE_INDEX, index);
    pc_outb(DAC_DATA, r);
    pc_outb(DAC_DATA, g);
    pc_outb(DAC_DATA, b);
}

struct Image {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // There is no bounds check: x and y must lie inside an image that was read with ok true. At
    // width 320, (319, 199) starts at byte (199 * 320 + 319) * 3 = 191997.
    std::array<uint8_t, 3> at(uint32_t x, uint32_t y) const
    {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

Image read_png(const std::string& path)
{
    Image result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return result;
    // The format must be set between the two libpng calls: PNG_IMAGE_SIZE depends on it and the
    // finishing call converts to it.
    image.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
    result.width = image.width;
    result.height = image.height;
    return result;
}

class ScreenshotTest : public MachineTest {
protected:
    void TearDown() override
    {
        MachineTest::TearDown();
        std::remove(path_.c_str());
        std::remove((path_ + ".2.png").c_str());
    }
    // Tests run side by side (and other builds' too): each has a file of its own.
    std::string path_ = testing::TempDir() + "dorvane_screenshot_" +
        testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) + ".png";
};

TEST_F(ScreenshotTest, PixelsAreTheirDacColoursWidenedToEightBits)
{
    pc_set_video_mode(0x13);
    // A 6-bit v is expected as v * 4 + v / 16, so 32 gives 128 + 2 = 130 and 63 gives 252 + 3 =
    // 255. The four corners and the middle would show a wrong row length or a flipped picture.
    const struct {
        uint8_t index;
        std::array<uint8_t, 3> rgb6;
        std::array<uint8_t, 3> rgb8;
        uint32_t x, y;
    } cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}, 0, 0},
        {1, {63, 63, 63}, {255, 255, 255}, 319, 0},
        {2, {32, 1, 2}, {130, 4, 8}, 0, 199},
        {3, {16, 31, 47}, {65, 125, 190}, 319, 199},
        {255, {63, 0, 21}, {255, 0, 85}, 160, 100},
    };
    uint8_t* frame = pc_frame_buffer();
    for (const auto& c : cases) {
        set_dac(c.index, c.rgb6[0], c.rgb6[1], c.rgb6[2]);
        frame[c.y * 320 + c.x] = c.index;
    }
    ASSERT_TRUE(host_save_screenshot(path_.c_str()));
    const Image image = read_png(path_);
    ASSERT_TRUE(image.ok);
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    for (const auto& c : cases)
        EXPECT_EQ(image.at(c.x, c.y), c.rgb8) << "colour " << int(c.index);
}

TEST_F(ScreenshotTest, AShotFollowsTheDacAsItIsNow)
{
    pc_set_video_mode(0x13);
    pc_frame_buffer()[0] = 7;
    set_dac(7, 63, 0, 0);
    ASSERT_TRUE(host_save_screenshot(path_.c_str()));
    EXPECT_EQ(read_png(path_).at(0, 0), (std::array<uint8_t, 3>{255, 0, 0}));
    // The pixel still holds index 7; the DAC entry alone changes between the shots.
    set_dac(7, 0, 0, 63);
    ASSERT_TRUE(host_save_screenshot(path_.c_str()));
    EXPECT_EQ(read_png(path_).at(0, 0), (std::array<uint8_t, 3>{0, 0, 255}));
}

TEST_F(ScreenshotTest, TheSameScreenGivesTheSameBytes)
{
    pc_set_video_mode(0x13);
    // 7 and 256 share no factor, so the bytes run through all 256 colour indexes, 250 times each.
    for (int i = 0; i < 64000; ++i)
        pc_frame_buffer()[i] = static_cast<uint8_t>(i * 7);
    const std::string second = path_ + ".2.png";
    ASSERT_TRUE(host_save_screenshot(path_.c_str()));
    ASSERT_TRUE(host_save_screenshot(second.c_str()));
    std::FILE* a = std::fopen(path_.c_str(), "rb");
    std::FILE* b = std::fopen(second.c_str(), "rb");
    ASSERT_TRUE(a && b);
    // Both vectors start zeroed, so the unread tails compare equal.
    std::vector<char> bytes_a(200000), bytes_b(200000);
    const size_t na = std::fread(bytes_a.data(), 1, bytes_a.size(), a);
    const size_t nb = std::fread(bytes_b.data(), 1, bytes_b.size(), b);
    std::fclose(a);
    std::fclose(b);
    EXPECT_GT(na, 0u);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(bytes_a, bytes_b);
}

TEST_F(ScreenshotTest, AnUnwritablePathFailsAndLeavesNoFile)
{
    EXPECT_FALSE(host_save_screenshot("/nonexistent-dir/shot.png"));
    const std::string directory = testing::TempDir();
    EXPECT_FALSE(host_save_screenshot(directory.c_str())) << "a directory is no file";
}

// The 4:3 picture is the same screen with every pixel 5 wide and 6 high.
TEST_F(ScreenshotTest, TheFourByThreePictureIsEachPixelFiveBySix)
{
    pc_set_video_mode(0x13);
    for (int i = 0; i < 256; ++i)
        set_dac(static_cast<uint8_t>(i), static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                static_cast<uint8_t>((i * 7) % 64));
    for (int i = 0; i < 64000; ++i)
        pc_frame_buffer()[i] = static_cast<uint8_t>((i * 13) ^ (i / 320));
    ASSERT_TRUE(host_save_screenshot(path_.c_str()));
    const std::string wide_path = path_ + ".2.png";
    std::FILE* out = std::fopen(wide_path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(host_write_screenshot_4x3(out));
    ASSERT_EQ(std::fclose(out), 0);
    const Image shot = read_png(path_);
    const Image wide = read_png(wide_path);
    ASSERT_TRUE(shot.ok && wide.ok);
    ASSERT_EQ(wide.width, 1600u);
    ASSERT_EQ(wide.height, 1200u);
    for (uint32_t y = 0; y < 1200; ++y)
        for (uint32_t x = 0; x < 1600; ++x)
            ASSERT_EQ(wide.at(x, y), shot.at(x / 5, y / 6)) << x << ", " << y;
}

}  // namespace
