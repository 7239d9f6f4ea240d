// The song compiler (dorvane-assets song): small scores compiled by the real
// tool, their byte code read back, and the errors it must refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the asset tool's song command as a separate process on small text scores and checks the
// exit code, the song bytes and the stderr text. compile passes each score through fixed file
// names in a per-process scratch directory and copies the results into a Compiled, so a later call
// leaves earlier results intact, but calls within one process must not overlap. Good scores are
// compared with bytes worked out by hand or with a second spelling of the same music, broken ones
// with exit code 2 and a one-line message.
struct Compiled {
    int exit_code = -1;
    std::vector<uint8_t> bytes;
    std::string stderr_text;
};

fs::path scratch_dir()
{
    const fs::path dir =
        fs::temp_directory_path() / ("dorvane_song_test_" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(dir);
    return dir;
}

// A file that cannot be opened reads as an empty string, the same as an empty file; compile relies
// on this when the tool wrote no output.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Compiled compile(const std::string& score)
{
    const fs::path dir = scratch_dir();
    const fs::path in = dir / "score.txt";
    const fs::path out = dir / "song.bin";
    const fs::path err = dir / "stderr.txt";
    fs::remove(out);
    std::ofstream(in) << score;
    const std::string command = std::string(DORVANE_ASSET_TOOL) + " song '" + in.string() + "' '" + out.string() +
        "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    Compiled result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string text = read_text(out);
    result.bytes.assign(text.begin(), text.end());
    result.stderr_text = read_text(err);
    return result;
}

// Entries are 16-bit, low byte first: bytes 00 01 read as 256. at() throws on a song too short for
// the entry, which fails the test instead of reading past the end.
uint16_t table_entry(const std::vector<uint8_t>& song, size_t entry)
{
    return static_cast<uint16_t>(song.at(2 * entry) | (song.at(2 * entry + 1) << 8));
}

// The five bytes of an operator go to registers 20, 40, 60, 80 and E0 plus its operator offset,
// and feedback goes to C0 plus the channel: eleven writes in all. The text begins and ends with a
// line break, so a score can be appended directly.
const char* const INSTRUMENT = R"(
instrument bass
  modulator 21 1D F3 45 00
  carrier   22 03 F4 36 01
  feedback  06
)";

}  // namespace

TEST(SongCompiler, TinyScoreBecomesTableStepsAndFinalJump)
{
    const Compiled song = compile(std::string(INSTRUMENT) + R"(
pattern a 4
  voice 1 bass
  1: A-4:2 ^ .
pattern b 2
  voice 1 bass
  1: . .
order a b a
)");
    ASSERT_EQ(song.exit_code, 0) << song.stderr_text;
    // 128 table entries; a at 256, b after it, a again shares its bytes.
    EXPECT_EQ(table_entry(song.bytes, 0), 256);
    const uint16_t b = table_entry(song.bytes, 1);
    EXPECT_EQ(table_entry(song.bytes, 2), 256);
    const uint16_t jump = table_entry(song.bytes, 3);
    EXPECT_EQ(table_entry(song.bytes, 4), 0);
    ASSERT_EQ(jump + 2u, song.bytes.size());
    EXPECT_EQ(song.bytes[jump], 0x06);
    EXPECT_EQ(song.bytes[jump + 1], 0x00);

    // Pattern a, step 0: the instrument of channel 1 (operators 0x01 and
    // 0x04), then the note A-4 = F-number 580 in block 4.
    const std::vector<uint8_t> step0 = {0x01, 0x21, 0x21, 0x41, 0x1D, 0x61, 0xF3, 0x81, 0x45, 0xE1, 0x00,
                                        0x24, 0x22, 0x44, 0x03, 0x64, 0xF4, 0x84, 0x36, 0xE4, 0x01, 0xC1,
                                        0x06, 0xB1, 0x00, 0xA1, 0x44, 0xB1, 0x32, 0xFF, 0xFF};
    // Step 1 holds; step 2 keys off at the note's own block; step 3 holds and ends the pattern.
    const std::vector<uint8_t> rest = {0x01, 0xFF, 0xFF, 0x01, 0xB1, 0x12, 0xFF, 0xFF, 0x01, 0xFF, 0xFE};
    std::vector<uint8_t> expected = step0;
    expected.insert(expected.end(), rest.begin(), rest.end());
    ASSERT_EQ(b, 256 + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(song.bytes.begin() + 256, song.bytes.begin() + b), expected);
}

TEST(SongCompiler, NotesTakeTheLowestBlockWhoseFNumberFits)
{
    struct Case {
        const char* note;
        uint8_t fnumber_low;
        uint8_t key_block_high;
    };
    // F-number = Hz * 2^(20 - block) / 49716, rounded.
    const Case cases[] = {
        {"A-4", 0x44, 0x32},  // 440 Hz: block 4, 580
        {"C-4", 0xB2, 0x2E},  // 261.6 Hz: block 3, 690
        {"A-0", 0x44, 0x22},  // 27.5 Hz: block 0, 580
        {"C#5", 0xDB, 0x32},  // 554.4 Hz: block 4, 731
    };
    for (const Case& c : cases) {
        const Compiled song =
            compile(std::string(INSTRUMENT) + "pattern p 1\n  voice 0 bass\n  0: " + c.note + "\norder p\n");
        ASSERT_EQ(song.exit_code, 0) << c.note << ": " << song.stderr_text;
        // After the opcode and the 11 instrument pairs: B0=0, A0=low, B0=key|block|high.
        const size_t notes = 256 + 1 + 2 * 11;
        EXPECT_EQ(song.bytes.at(notes + 3), c.fnumber_low) << c.note;
        EXPECT_EQ(song.bytes.at(notes + 5), c.key_block_high) << c.note;
    }
}

TEST(SongCompiler, BrokenScoresFailWithExitTwoAndOneLine)
{
    struct Case {
        const char* what;
        std::string score;
        const char* message;
    };
    const std::string two_steps = "pattern p 2\n  voice 0 bass\n";
    std::string six_voices = "pattern p 1\n";
    for (int ch = 0; ch <= 5; ++ch)
        six_voices += "  voice " + std::to_string(ch) + " bass\n  " + std::to_string(ch) + ": C-4\n";
    const Case cases[] = {
        {"the effects' channel", std::string(INSTRUMENT) + "pattern p 1\n  voice 6 bass\n  6: C-4\norder p\n",
         "channel 6"},
        {"a rhythm channel", std::string(INSTRUMENT) + "pattern p 1\n  voice 7 bass\norder p\n", "channel 7"},
        {"an unknown pattern", std::string(INSTRUMENT) + two_steps + "  0: C-4 .\norder p q\n", "unknown pattern q"},
        {"no order", std::string(INSTRUMENT) + two_steps + "  0: C-4 .\n", "no order"},
        {"too few steps", std::string(INSTRUMENT) + two_steps + "  0: C-4\norder p\n", "has 1 steps, not 2"},
        {"too many steps", std::string(INSTRUMENT) + two_steps + "  0: C-4:3\norder p\n", "runs past"},
        {"more than 70 pairs", std::string(INSTRUMENT) + six_voices + "order p\n", "more than 70"},
        {"a bad note", std::string(INSTRUMENT) + two_steps + "  0: H-4 .\norder p\n", "not a note"},
        {"E sharp", std::string(INSTRUMENT) + two_steps + "  0: E#4 .\norder p\n", "not a note"},
        {"an unknown instrument", "pattern p 1\n  voice 0 organ\n  0: C-4\norder p\n", "unknown instrument organ"},
        {"an incomplete instrument",
         "instrument x\n  modulator 01 02 03 04 05\npattern p 1\n  voice 0 x\n  0: C-4\norder p\n",
         "needs modulator, carrier and feedback"},
        {"a bad register value", "instrument x\n  modulator 01 02 03 04 1G\n", "not a hexadecimal byte"},
        {"an unclosed group", std::string(INSTRUMENT) + two_steps + "  0: [ C-4 .\norder p\n", "[ without ]"},
        {"a stray line", "tempo 120\n", "unknown line"},
        {"a change after the last step", std::string(INSTRUMENT) + two_steps + "  0: C-4 . @bass\norder p\n",
         "after the last step"},
    };
    for (const Case& c : cases) {
        const Compiled song = compile(c.score);
        EXPECT_EQ(song.exit_code, 2) << c.what;
        EXPECT_NE(song.stderr_text.find(c.message), std::string::npos) << c.what << ": " << song.stderr_text;
        EXPECT_EQ(std::count(song.stderr_text.begin(), song.stderr_text.end(), '\n'), 1) << c.what;
        EXPECT_TRUE(song.bytes.empty()) << c.what << ": no output file on failure";
    }
}

TEST(SongCompiler, GroupsRepeatAndBarLinesAreIgnored)
{
    const Compiled grouped =
        compile(std::string(INSTRUMENT) + "pattern p 8\n  voice 0 bass\n  0: [ C-4 D-4 ]*3 | E-4:2\norder p\n");
    const Compiled spelled =
        compile(std::string(INSTRUMENT) + "pattern p 8\n  voice 0 bass\n  0: C-4 D-4 C-4 D-4 C-4 D-4 E-4 .\norder p\n");
    ASSERT_EQ(grouped.exit_code, 0) << grouped.stderr_text;
    ASSERT_EQ(spelled.exit_code, 0) << spelled.stderr_text;
    EXPECT_EQ(grouped.bytes, spelled.bytes);
}

TEST(SongCompiler, AnInstrumentChangeIsWrittenAtItsStepBeforeTheNote)
{
    const Compiled song = compile(std::string(INSTRUMENT) + R"(
instrument soft
  modulator 01 02 03 04 05
  carrier   06 07 08 09 0A
  feedback  0B
pattern p 3
  voice 2 bass
  2: ^ @soft G-3 .
order p
)");
    ASSERT_EQ(song.exit_code, 0) << song.stderr_text;
    // Step 0: bass's instrument on channel 2 (operators 0x02, 0x05), and a
    // key-off before any note: block 0.
    size_t pos = 256;
    ASSERT_EQ(song.bytes.at(pos), 0x01);
    EXPECT_EQ(song.bytes.at(pos + 1), 0x22);
    EXPECT_EQ(song.bytes.at(pos + 2), 0x21);
    pos += 1 + 2 * 11;
    EXPECT_EQ(song.bytes.at(pos), 0xB2);
    EXPECT_EQ(song.bytes.at(pos + 1), 0x00);
    EXPECT_EQ(song.bytes.at(pos + 2), 0xFF);
    pos += 4;
    // Step 1: soft's eleven writes, then the note.
    const std::vector<uint8_t> soft = {0x22, 0x01, 0x42, 0x02, 0x62, 0x03, 0x82, 0x04, 0xE2, 0x05, 0x25,
                                       0x06, 0x45, 0x07, 0x65, 0x08, 0x85, 0x09, 0xE5, 0x0A, 0xC2, 0x0B};
    ASSERT_EQ(song.bytes.at(pos), 0x01);
    EXPECT_EQ(std::vector<uint8_t>(song.bytes.begin() + static_cast<long>(pos) + 1,
                                   song.bytes.begin() + static_cast<long>(pos) + 1 + static_cast<long>(soft.size())),
              soft);
    EXPECT_EQ(song.bytes.at(pos + 1 + soft.size()), 0xB2);
}
