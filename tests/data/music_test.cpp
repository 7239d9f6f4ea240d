// The two embedded songs keep the limits the player relies on, and are long
// and full enough to be heard many times: walked here step by step.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <span>

#include "data/assets.h"
#include "tests/support/case_name.h"

namespace {

// The song opens with 128 two-byte table entries, low byte first, each the offset of a pattern
// from the start of the song.
constexpr size_t TABLE_BYTES = 256;

struct SongShape {
    bool well_formed = true;
    std::string fault;
    int entries = 0;  // table entries played before the jump back
    int steps_before_repeat = 0;
    // The 0xFF pair that closes a register list is not counted.
    size_t most_pairs_in_a_step = 0;
    std::set<uint8_t> registers;
    std::set<int> keyed_channels;  // channels that get a key-on
    bool every_pattern_sets_its_instruments = true;
};

// The registers that belong to melodic channels 0 to 4.
bool is_channel_0_to_4_register(uint8_t reg)
{
    // Operator offsets of channels 0 to 4 as modulator and carrier: 0 and 3, 1 and 4, 2 and 5, 8
    // and 0x0B, 9 and 0x0C. So 0x2B passes as channel 3's carrier, while 0x2A, which belongs to
    // channel 5, is refused.
    static const std::array<uint8_t, 10> operators = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0B, 0x0C};
    const uint8_t group = reg & 0xE0;
    if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) {
        for (uint8_t op : operators)
            if ((reg & 0x1F) == op)
                return true;
        return false;
    }
    // These groups hold one register per channel. Registers shared by the whole chip, such as
    // 0xBD, fall outside the ranges and are refused.
    return (reg >= 0xA0 && reg <= 0xA4) || (reg >= 0xB0 && reg <= 0xB4) || (reg >= 0xC0 && reg <= 0xC4);
}

// Plays the table in order without sound, up to the jump back. A pattern named by several entries
// is walked and counted once per entry, so the step count measures playing time, not the song's
// size.
SongShape walk(std::span<const uint8_t> song)
{
    SongShape shape;
    auto fail = [&](const std::string& why) {
        shape.well_formed = false;
        shape.fault = why;
        return shape;
    };
    // The two extra bytes are the least that a jump block needs after the table.
    if (song.size() < TABLE_BYTES + 2)
        return fail("shorter than its table");
    for (size_t entry = 0; entry < 128; ++entry) {
        const size_t offset = song[2 * entry] | (song[2 * entry + 1] << 8);
        if (offset == 0)
            return fail("an entry before the jump holds no pattern");
        if (offset >= song.size())
            return fail("an entry points outside the song");
        size_t pos = offset;
        // This must come before the step loop: a jump block is no register list and would be
        // reported as a malformed step.
        if (song[pos] == 0x06) {
            if (pos + 1 >= song.size() || song[pos + 1] != 0x00)
                return fail("the last entry does not jump to pattern 0");
            return shape;
        }
        ++shape.entries;
        std::set<uint8_t> first_step_registers;
        std::set<int> pattern_channels;
        for (int step = 0;; ++step) {
            if (pos >= song.size() || song[pos] != 0x01)
                return fail("a step is not a register list");
            ++pos;
            size_t pairs = 0;
            for (;;) {
                // Both bytes of a pair must lie inside the song before either is read.
                if (pos + 1 >= song.size())
                    return fail("a register list runs off the end");
                const uint8_t reg = song[pos], value = song[pos + 1];
                pos += 2;
                if (reg == 0xFF) {
                    shape.most_pairs_in_a_step = std::max(shape.most_pairs_in_a_step, pairs);
                    break;
                }
                ++pairs;
                shape.registers.insert(reg);
                if (step == 0)
                    first_step_registers.insert(reg);
                // Bit 5 of a channel's 0xB0 register is key-on; the same register written without
                // it, as at a note's end, does not count as playing.
                if (reg >= 0xB0 && reg <= 0xB8 && (value & 0x20)) {
                    shape.keyed_channels.insert(reg - 0xB0);
                    pattern_channels.insert(reg - 0xB0);
                }
            }
            ++shape.steps_before_repeat;
            // pos already stands behind the closing pair, so this reads that pair's value: 0xFF
            // 0xFE ends the pattern, and with another value the next step must follow directly.
            if (song[pos - 1] == 0xFE)
                break;
        }
        // Every channel the pattern plays has its whole instrument at step 0.
        static const std::array<uint8_t, 5> modulator = {0x00, 0x01, 0x02, 0x08, 0x09};
        for (int ch : pattern_channels) {
            // The carrier lies 3 above the modulator. Channel 3, for example, needs 0x28 and 0x2B,
            // the same two offsets in the other four groups, and 0xC3. Only the presence of the
            // writes is checked, not their values.
            const auto op = modulator[static_cast<size_t>(ch)];
            for (uint8_t group : {0x20, 0x40, 0x60, 0x80, 0xE0})
                if (!first_step_registers.count(static_cast<uint8_t>(group + op)) ||
                    !first_step_registers.count(static_cast<uint8_t>(group + op + 3)))
                    shape.every_pattern_sets_its_instruments = false;
            if (!first_step_registers.count(static_cast<uint8_t>(0xC0 + ch)))
                shape.every_pattern_sets_its_instruments = false;
        }
    }
    return fail("no jump within 128 entries");
}

struct ShippedSongCase {
    const char* name;
    const AssetBlob* blob;
};
void PrintTo(const ShippedSongCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.blob->size << " bytes)";
}

class ShippedSong : public ::testing::TestWithParam<ShippedSongCase> {};

TEST_P(ShippedSong, KeepsThePlayersLimitsAndLastsOverAMinuteAndAHalf)
{
    const SongShape shape = walk(asset_span(*GetParam().blob));
    ASSERT_TRUE(shape.well_formed) << shape.fault;
    // At 123.6 ms a step, 730 steps are 90 s before the song repeats.
    EXPECT_GE(shape.steps_before_repeat, 730);
    // The added 1 is the entry that holds the jump itself.
    EXPECT_LE(shape.entries + 1, 128);
    EXPECT_LE(shape.most_pairs_in_a_step, 70u);
    for (uint8_t reg : shape.registers)
        EXPECT_TRUE(is_channel_0_to_4_register(reg)) << "register 0x" << std::hex << int{reg};
    EXPECT_TRUE(shape.every_pattern_sets_its_instruments);
}

TEST_P(ShippedSong, UsesAllFiveMelodicChannels)
{
    const SongShape shape = walk(asset_span(*GetParam().blob));
    ASSERT_TRUE(shape.well_formed) << shape.fault;
    // Equality works both ways: a silent channel fails, and so does a key-on outside channels 0 to
    // 4.
    EXPECT_EQ(shape.keyed_channels, (std::set<int>{0, 1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Songs, ShippedSong,
                         ::testing::Values(ShippedSongCase{"menu_song", &MENU_SONG},
                                           ShippedSongCase{"stage_song", &STAGE_SONG}),
                         NamedCaseName{});

}  // namespace
