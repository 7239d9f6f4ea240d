// The highscore table: placing and ranking scores, the 200-byte file, foreign
// files read safely, and saves that fail without losing the old file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "rules/game_state.h"
#include "scores/highscore_table.h"
#include "tests/support/as_user.h"
#include "tests/support/file_bytes.h"

namespace fs = std::filesystem;

namespace {

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds one 20-byte row the way the file holds it, independently of encode_highscores: sixteen
// name bytes padded with zeros, then the score with its lowest byte first. A name of sixteen
// characters or more fills the field and has no NUL.
std::vector<uint8_t> record(const char* name, int32_t score)
{
    std::vector<uint8_t> bytes(HIGHSCORE_RECORD_BYTES, 0);
    std::memcpy(bytes.data(), name, std::min<size_t>(std::strlen(name), HIGHSCORE_NAME_BYTES));
    // Shifting the unsigned value picks out the bytes of a negative score without sign trouble: -1
    // becomes FF FF FF FF, and 50000 (0xC350) becomes 50 C3 00 00.
    const auto value = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i)
        bytes[HIGHSCORE_NAME_BYTES + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// Each test gets a directory of its own and points the game's file at it.
class HighscoreFile : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dorvane-hsc-XXXXXX";
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and is copied to dir_ only afterwards. A fatal failure here keeps the test body
        // from running.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "dorvane.hsc").string();
        highscore_set_file(path_.c_str());
    }
    // Gives the owner full rights again before the removal, because a directory without write
    // permission would keep its entries. The error code overloads keep a failed clean-up from
    // throwing out of the fixture.
    void TearDown() override
    {
        highscore_set_file(nullptr);
        std::error_code ignored;
        fs::permissions(dir_, fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }
    // Goes through load_highscores with no file in place, so the HUD's best score is set together
    // with the ten rows. Removing a file that is not there is no error, so a test may call it
    // repeatedly.
    void use_builtin_table()
    {
        fs::remove(path_);
        load_highscores();
    }
    // Directory iteration has no promised order, so the names are sorted before tests compare them
    // with a fixed list.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(HighscoreFile, NoFileGivesTheBuiltInTable)
{
    // Cleared first, so that the 20000 expected at the end can only have come from the load.
    game.hud_highscore = 0;
    use_builtin_table();
    // Rows run from the lowest score to the best: row 0 is the one an insert pushes out, and row 9
    // is the one the HUD shows.
    const int32_t scores[] = {6000, 7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000};
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        EXPECT_STREQ(entry_name(row), "ANONYMOUS");
        EXPECT_EQ(highscores.rows[row].score, scores[row]);
    }
    EXPECT_EQ(game.hud_highscore, 20000);
}

TEST_F(HighscoreFile, PlacesAgainstTheBuiltInTable)
{
    use_builtin_table();
    struct Case {
        int32_t score;
        bool qualifies;
        int16_t place;
    };
    const Case cases[] = {
        {-5, false, 0},   {6000, false, 0}, {6001, true, 10}, {10000, true, 7},
        {10001, true, 6}, {20000, true, 2}, {20001, true, 1}, {25000, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qualifies(c.score), c.qualifies) << c.score;
        EXPECT_EQ(table_place(c.score), c.place) << c.score;
    }
}

TEST_F(HighscoreFile, InsertingShiftsTheLowerRowsDown)
{
    struct Case {
        int32_t score;
        int16_t row;
        std::vector<int32_t> scores_after;
    };
    // The lowest score drops out and the rows up to the new one move down by one. Inserting 10000
    // moves 7000, 8000 and 9000 to rows 0 to 2 and lands in row 3, directly under the old 10000 in
    // row 4.
    const Case cases[] = {
        {6001, 0, {6001, 7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000}},
        {25000, 9, {7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000, 25000}},
        // Equal to an existing score: goes below it, the older entry keeps its place.
        {10000, 3, {7000, 8000, 9000, 10000, 10000, 12000, 14000, 16000, 18000, 20000}},
    };
    for (const Case& c : cases) {
        use_builtin_table();
        // Marks the built-in 10000, so the two equal scores of the last case can be told apart by
        // name.
        std::strcpy(highscores.rows[4].name.data(), "OLDER");
        ASSERT_EQ(insert_highscore(c.score), c.row) << c.score;
        for (int row = 0; row < HIGHSCORE_ROWS; ++row)
            EXPECT_EQ(highscores.rows[row].score, c.scores_after[row]) << c.score << " row " << row;
        EXPECT_STREQ(entry_name(c.row), "") << "the new row's name starts empty";
    }
    // Looks at the table left by the last case, so the tie has to stay last in the list. After the
    // 25000 case, for example, the marked row would have moved down to row 3.
    EXPECT_STREQ(entry_name(4), "OLDER");
}

TEST_F(HighscoreFile, ANonQualifyingInsertChangesNothing)
{
    use_builtin_table();
    const HighscoreTable before = highscores;
    EXPECT_EQ(insert_highscore(6000), -1);
    // Comparing the whole struct also catches a changed name, which a check of the scores alone
    // would miss.
    EXPECT_EQ(std::memcmp(&before, &highscores, sizeof before), 0);
}

TEST(RankName, ByScore)
{
    struct Case {
        int32_t score;
        const char* rank;
    };
    const Case cases[] = {
        {INT32_MIN, "STUPID"}, {-1, "STUPID"},     {0, "STUPID"},         {7499, "STUPID"},   {7500, "BEGINNER"},
        {9999, "BEGINNER"},    {10000, "HOPEFUL"}, {12999, "HOPEFUL"},    {13000, "AVERAGE"}, {17499, "AVERAGE"},
        {17500, "GOOD"},       {22499, "GOOD"},    {22500, "CLEVER"},     {29999, "CLEVER"},  {30000, "MASTER"},
        {39999, "MASTER"},     {40000, "WIZARD"},  {INT32_MAX, "WIZARD"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(rank_name(c.score), c.rank) << c.score;
}

TEST_F(HighscoreFile, SaveWritesExactly200BytesThatLoadBack)
{
    use_builtin_table();
    insert_highscore(31337);
    std::strcpy(highscores.rows[9].name.data(), "ZOE O'NEIL-X!");
    const HighscoreTable saved = highscores;
    ASSERT_TRUE(save_highscores());

    const std::vector<uint8_t> bytes = read_bytes(path_);
    ASSERT_EQ(bytes.size(), 200u);
    // Row 9 starts at byte 9 * 20 = 180. The new best score pushed out 6000, so the file's first
    // record now holds 7000.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 180, bytes.end()), record("ZOE O'NEIL-X!", 31337));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), record("ANONYMOUS", 7000));
    EXPECT_EQ(entries(), std::vector<std::string>{"dorvane.hsc"}) << "no temp file stays behind";

    // Wiped so that the rows compared below must come from the file and not from what memory still
    // held.
    highscores = HighscoreTable{};
    load_highscores();
    EXPECT_EQ(std::memcmp(&saved, &highscores, sizeof saved), 0);
    EXPECT_EQ(game.hud_highscore, 31337);
}

TEST_F(HighscoreFile, SavingTwiceReplacesTheFile)
{
    use_builtin_table();
    ASSERT_TRUE(save_highscores());
    insert_highscore(50000);
    ASSERT_TRUE(save_highscores());
    const std::vector<uint8_t> bytes = read_bytes(path_);
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 196, bytes.end()), std::vector<uint8_t>({0x50, 0xC3, 0x00, 0x00}));
}

// ---- foreign files ---------------------------------------------------------------

TEST_F(HighscoreFile, ShortAndEmptyFilesFillOnlyTheirBytes)
{
    struct Case {
        const char* what;
        size_t size;
    };
    for (Case c : {Case{"one record", 20}, Case{"half a score", 38}, Case{"one byte short", 199}, Case{"empty", 0}}) {
        std::vector<uint8_t> full;
        for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
            const std::vector<uint8_t> r = record("PLAYER", 1000 * (row + 1) + 0x01020000);
            full.insert(full.end(), r.begin(), r.end());
        }
        write_bytes(path_, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(c.size)));
        builtin_highscores(highscores);
        load_highscores();
        std::array<uint8_t, HIGHSCORE_FILE_BYTES> seen{};
        encode_highscores(highscores, seen);
        for (size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], i < c.size ? full[i] : 0) << c.what << " byte " << i;
        EXPECT_EQ(game.hud_highscore, highscores.rows[9].score) << c.what;
    }
    // The empty file: ten empty names with score 0, so every positive score qualifies.
    EXPECT_TRUE(qualifies(1));
}

TEST_F(HighscoreFile, LongFilesAreReadForTheirFirst200Bytes)
{
    for (size_t size : {201u, 10000u}) {
        std::vector<uint8_t> bytes;
        for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
            const std::vector<uint8_t> r = record("LONG", 100 * row);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        // Everything past byte 200 is 0xAB, so a reader that took its rows from the wrong end or
        // ran on past the table would not find the LONG rows.
        bytes.resize(size, 0xAB);
        write_bytes(path_, bytes);
        load_highscores();
        for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
            EXPECT_STREQ(entry_name(row), "LONG");
            EXPECT_EQ(highscores.rows[row].score, 100 * row);
        }
        EXPECT_EQ(game.hud_highscore, 900);
    }
}

TEST_F(HighscoreFile, NamesWithoutANulEndAfterFifteenCharacters)
{
    std::vector<uint8_t> bytes(200, 'W');  // no NUL anywhere, scores 0x57575757
    write_bytes(path_, bytes);
    load_highscores();
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        EXPECT_EQ(std::string(entry_name(row)), std::string(15, 'W')) << "row " << row;
        EXPECT_EQ(highscores.rows[row].name[15], '\0') << "the name is a string in the table too";
    }
    // A name filled to the last byte after loading still reads as 15 characters.
    std::memset(highscores.rows[3].name.data(), 'Q', HIGHSCORE_NAME_BYTES);
    // entry_name has to limit the length itself here, since the table's own last byte is no longer
    // a NUL. Rows outside 0 to 9 give an empty string instead of reading beyond the table.
    EXPECT_EQ(std::string(entry_name(3)), std::string(15, 'Q'));
    EXPECT_STREQ(entry_name(-1), "");
    EXPECT_STREQ(entry_name(HIGHSCORE_ROWS), "");
}

TEST_F(HighscoreFile, ScoresOutsideFiveDigitsAreKeptButShownWithinThem)
{
    std::vector<uint8_t> bytes;
    const int32_t scores[] = {INT32_MIN, -1, 0, 5, 99999, 100000, 1234567, INT32_MAX, 0x57575757, 42};
    for (int32_t score : scores) {
        const std::vector<uint8_t> r = record("ODD", score);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    write_bytes(path_, bytes);
    load_highscores();
    // Display limits a score to 0 through 99999 and leaves the stored value alone: -1 is shown as
    // 0 and 100000 as 99999.
    const int32_t shown[] = {0, 0, 0, 5, 99999, 99999, 99999, 99999, 99999, 42};
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        EXPECT_EQ(highscores.rows[row].score, scores[row]) << "the table keeps what the file holds";
        EXPECT_EQ(display_score(highscores.rows[row].score), shown[row]) << "row " << row;
    }
    // The HUD takes row 9 as the best score without searching, so it shows 42 although INT32_MAX
    // stands in row 7.
    EXPECT_EQ(game.hud_highscore, 42);
    // An unsorted foreign table does not break placing and inserting.
    EXPECT_TRUE(qualifies(0));
    // 50 beats the 42 in row 9 and so becomes the top row, even though larger scores stand in rows
    // below it.
    const int16_t row = insert_highscore(50);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(highscores.rows[9].score, 50);
}

TEST_F(HighscoreFile, ADirectoryInPlaceOfTheFileGivesTheBuiltInTable)
{
    // It cannot be read as a table: the design's file that cannot be opened.
    fs::create_directory(path_);
    load_highscores();
    for (int row = 0; row < HIGHSCORE_ROWS; ++row)
        EXPECT_STREQ(entry_name(row), "ANONYMOUS");
    EXPECT_EQ(game.hud_highscore, 20000);
}

// ---- failing saves ---------------------------------------------------------------

// Exits 0 when the save failed and left no temp file behind.
[[noreturn]] void save_with_little_disk_space(const std::string& path)
{
    // With the signal ignored, a write past the limit returns an error to the save instead of
    // killing the process, and the save's own failure path gets to run.
    signal(SIGXFSZ, SIG_IGN);
    // The table needs 200 bytes, so the limit of 100 lets the write begin but not finish.
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = save_highscores();
    // The old table is the one entry that should be in the directory; a second would be a leftover
    // temporary file.
    const auto left = std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator());
    // The exit code tells the parent which check failed: 3 for a save that claimed success, 4 for
    // a wrong number of directory entries, 0 when both were as expected.
    std::exit(saved ? 3 : (left != 1 ? 4 : 0));
}

class FailingSave : public HighscoreFile {
protected:
    // Writes a recognisable old file and a different table in memory.
    void prepare()
    {
        // Leaves the disk and the memory holding different tables, so that overwriting either one
        // with the other is noticed. Must run before expect_nothing_lost, which compares against
        // the two copies taken here.
        use_builtin_table();
        ASSERT_TRUE(save_highscores());
        old_bytes_ = read_bytes(path_);
        insert_highscore(44444);
        std::strcpy(highscores.rows[9].name.data(), "NEW");
        in_memory_ = highscores;
    }
    void expect_nothing_lost(const std::string& stderr_text)
    {
        EXPECT_EQ(read_bytes(path_), old_bytes_) << "the old file survives intact";
        EXPECT_EQ(std::memcmp(&in_memory_, &highscores, sizeof in_memory_), 0) << "memory unchanged";
        // Exactly one newline means exactly one message, and it has to name the file so that a
        // player can tell which table was not saved.
        EXPECT_EQ(std::count(stderr_text.begin(), stderr_text.end(), '\n'), 1) << stderr_text;
        EXPECT_NE(stderr_text.find(path_), std::string::npos) << stderr_text;
    }
    std::vector<uint8_t> old_bytes_;
    HighscoreTable in_memory_{};
};

TEST_F(FailingSave, DestinationIsADirectory)
{
    use_builtin_table();
    fs::create_directory(path_);
    // A directory with something in it can be neither replaced by a rename nor removed by a plain
    // remove, so the save has to fail and leave both levels standing.
    fs::create_directory(fs::path(path_) / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_highscores());
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_TRUE(fs::is_directory(path_));
    EXPECT_TRUE(fs::is_directory(fs::path(path_) / "inside"));
    EXPECT_EQ(entries(), std::vector<std::string>{"dorvane.hsc"}) << "the temp file is removed";
}

TEST_F(FailingSave, FilesNamedLikeATempFileAreNotTouched)
{
    prepare();
    // The names an older save used for its temp file belong to someone else now.
    fs::create_directory(path_ + ".tmp");
    fs::create_directory(path_ + ".tmp/keep");
    // The unnamed stream closes at the end of the statement, so the five bytes are on disk before
    // the save runs.
    std::ofstream(path_ + ".tmp-ABCDEF") << "notes";
    EXPECT_TRUE(save_highscores());
    EXPECT_TRUE(fs::is_directory(path_ + ".tmp/keep"));
    EXPECT_EQ(read_bytes(path_ + ".tmp-ABCDEF"), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's'}));
    EXPECT_EQ(entries(), (std::vector<std::string>{"dorvane.hsc", "dorvane.hsc.tmp", "dorvane.hsc.tmp-ABCDEF"}));
}

TEST_F(FailingSave, TheDirectoryDoesNotExist)
{
    const std::string missing = (dir_ / "no-such-dir" / "dorvane.hsc").string();
    // Set before the table is loaded, so the load too meets a path whose parent directory is
    // absent and falls back to the built-in rows.
    highscore_set_file(missing.c_str());
    use_builtin_table();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_highscores());
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    highscore_set_file(path_.c_str());
}

TEST_F(HighscoreFile, NoFileNamedGivesTheBuiltInTableAndSavesNothing)
{
    use_builtin_table();
    insert_highscore(44444);
    ASSERT_TRUE(save_highscores());
    const std::vector<uint8_t> saved = read_bytes(path_);
    highscore_set_file(nullptr);
    // Memory held 44444 until now, so an HUD value of 20000 shows that loading without a file name
    // really replaces the table.
    load_highscores();
    EXPECT_EQ(game.hud_highscore, 20000) << "the built-in table, not the file named before";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_highscores());
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(read_bytes(path_), saved);
    EXPECT_EQ(entries(), std::vector<std::string>{"dorvane.hsc"});
}

TEST_F(FailingSave, TheDiskFillsUpHalfWay)
{
    prepare();
    // In a child process, limit file writes to 100 bytes: the write of the
    // new file stops half way, as on a full disk.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In the threadsafe style gtest starts the test program again and repeats this test up to
    // here, so the child does its own SetUp and prepare. The file size limit stays in that child,
    // and its stderr must contain the quoted text.
    EXPECT_EXIT(save_with_little_disk_space(path_), testing::ExitedWithCode(0), "cannot write");
    expect_nothing_lost("\n" + path_);  // the stderr line was checked by the death test
    EXPECT_EQ(entries(), std::vector<std::string>{"dorvane.hsc"});
}


// ---- what stands at the table's name, tried as root and as a player ----------------

// The table is loaded and then saved by a child process running as the
// user; what stood at the name is compared before and after, byte by byte.
struct KindCase {
    const char* what;
    // Makes what stands at `path` in the case's directory; returns why it
    // cannot be made here, or nullptr.
    const char* (*make)(const fs::path& dir, const fs::path& path);
    // True where the load should end in the built-in table, false where it should not. Root and
    // player are listed apart because root passes permission checks: a table with mode 0200 is
    // read by root but gives a player the built-in rows.
    bool loads_builtin_as_root;
    bool loads_builtin_as_player;
    // False also demands one line on stderr and an untouched file. A read-only table is refused
    // even for root, whom the system would let write it, so the save has to respect the mode
    // itself.
    bool saves_as_root;
    bool saves_as_player;
    // Where the saved table must land (relative to the directory); "" for the name itself.
    const char* saved_to;
};

// Names and scores differ from both the built-in and the new table, so the bytes found later show
// which of the three is there.
std::vector<uint8_t> old_table_bytes()
{
    std::vector<uint8_t> bytes;
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        const std::vector<uint8_t> r = record("OLD", 1000 + row);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return bytes;
}

HighscoreTable new_table()
{
    HighscoreTable table{};
    builtin_highscores(table);
    std::strcpy(table.rows[9].name.data(), "NEW BEST");
    table.rows[9].score = 77777;
    return table;
}

// The mode is set after the bytes are written, because 0444 would refuse the writing, and through
// chmod so that the umask cannot change it.
const char* make_table(const fs::path&, const fs::path& path, mode_t mode)
{
    write_bytes(path, old_table_bytes());
    ::chmod(path.c_str(), mode);
    return nullptr;
}

const std::vector<KindCase>& kind_cases()
{
    static const std::vector<KindCase> cases = {
        {"a FIFO",
         [](const fs::path&, const fs::path& path) -> const char* {
             return ::mkfifo(path.c_str(), 0666) == 0 ? nullptr : "mkfifo failed";
         },
         true, true, false, false, ""},
        {"a device node (a null device of our own)",
         [](const fs::path&, const fs::path& path) -> const char* {
             return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 ? nullptr
                                                                              : "making a device node needs root";
         },
         true, true, false, false, ""},
        {"a socket",
         [](const fs::path&, const fs::path& path) -> const char* {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (path.string().size() >= sizeof address.sun_path)
                 return "the temp directory's name is too long for a socket";
             std::strcpy(address.sun_path, path.c_str());
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound ? nullptr : "bind failed";
         },
         true, true, false, false, ""},
        {"a directory",
         [](const fs::path&, const fs::path& path) -> const char* {
             fs::create_directory(path);
             return nullptr;
         },
         true, true, false, false, ""},
        {"a read-only table", [](const fs::path& dir, const fs::path& path) { return make_table(dir, path, 0444); },
         false, false, false, false, ""},
        {"a read-only table in a read-only directory",
         [](const fs::path& dir, const fs::path& path) {
             make_table(dir, path, 0444);
             ::chmod(dir.c_str(), 0555);
             return static_cast<const char*>(nullptr);
         },
         false, false, false, false, ""},
        {"a table only its owner may write, not read",
         [](const fs::path& dir, const fs::path& path) { return make_table(dir, path, 0200); }, false, true, true,
         false, ""},
        {"a writable table in a read-only directory",
         [](const fs::path& dir, const fs::path& path) {
             make_table(dir, path, 0644);
             ::chmod(dir.c_str(), 0555);
             return static_cast<const char*>(nullptr);
         },
         false, false, true, true, ""},
        {"a table with a second name",
         [](const fs::path& dir, const fs::path& path) {
             make_table(dir, path, 0644);
             fs::create_hard_link(path, dir / "second.hsc");
             return static_cast<const char*>(nullptr);
         },
         false, false, true, true, "second.hsc"},
        {"a link to a shared table",
         [](const fs::path& dir, const fs::path& path) {
             fs::create_directory(dir / "shared");
             make_table(dir, dir / "shared" / "table.hsc", 0644);
             fs::create_symlink("shared/table.hsc", path);
             return static_cast<const char*>(nullptr);
         },
         false, false, true, true, "shared/table.hsc"},
        {"a link to a table not made yet",
         [](const fs::path& dir, const fs::path& path) {
             fs::create_directory(dir / "shared");
             fs::create_symlink(dir / "shared" / "table.hsc", path);
             return static_cast<const char*>(nullptr);
         },
         true, true, true, true, "shared/table.hsc"},
    };
    return cases;
}

// What stands at a name, as far as a save could change it.
struct Standing {
    bool exists = false;
    mode_t type = 0;
    // The number of the device a node stands for, not of the file system holding it.
    dev_t device = 0;
    // Tells the same file from a replacement with equal contents, which bytes alone could not do.
    ino_t inode = 0;
    std::vector<uint8_t> bytes;  // a regular file's (as root reads them)
    std::string link;
    bool operator==(const Standing&) const = default;
};

Standing standing_at(const fs::path& path)
{
    Standing s;
    struct stat status {};
    // lstat describes a link itself instead of its target. When nothing stands at the name, the
    // default value is returned, and two such values compare equal.
    if (::lstat(path.c_str(), &status) != 0)
        return s;
    s.exists = true;
    s.type = status.st_mode & S_IFMT;
    s.device = status.st_rdev;
    s.inode = status.st_ino;
    // Only regular files are read, since reading a FIFO could wait forever.
    if (S_ISREG(status.st_mode))
        s.bytes = read_bytes(path);
    if (S_ISLNK(status.st_mode))
        s.link = fs::read_symlink(path).string();
    return s;
}

// Lists subdirectories too, relative to the case's directory, so a file behind a link appears as
// shared/table.hsc, the form saved_to uses.
std::vector<std::string> names_in(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        names.push_back(entry.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const fs::path& path)
{
    const std::vector<uint8_t> bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Separate bits, so one exit code carries both answers: a link to a table not made yet should give
// 3, a FIFO 2, a table with a second name 1 and a read-only table 0.
constexpr int SAVED = 1;
constexpr int LOADED_BUILTIN = 2;

TEST(HighscoreFileKinds, EachKindOfFileIsLoadedAndSavedByItsRules)
{
    char pattern[] = "/tmp/dorvane-hsc-kinds-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path base = pattern;
    ::chmod(base.c_str(), 0755);  // nobody may pass through
    HighscoreTable builtin{};
    builtin_highscores(builtin);
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> new_bytes{};
    encode_highscores(new_table(), new_bytes);
    int case_number = 0;
    for (const TestUser& user : test_users()) {
        // Every kind is built afresh for each user in a numbered directory, handed to that user,
        // recorded, put through one load and one save in a child, and then compared with the
        // record and the flags of its case.
        for (const KindCase& kind : kind_cases()) {
            SCOPED_TRACE(std::string(kind.what) + ", as " + user.name);
            const fs::path dir = base / ("case-" + std::to_string(++case_number));
            fs::create_directory(dir);
            const fs::path path = dir / "dorvane.hsc";
            if (const char* why = kind.make(dir, path)) {
                std::cout << "[  SKIPPED ] " << kind.what << " as " << user.name << ": " << why << "\n";
                continue;
            }
            // The files were made by the user running the tests. Their modes mostly speak about
            // the owner, so 0200 or 0644 tests the intended user only once that user owns them.
            for (const std::string& name : names_in(dir))
                give_to(dir / name, user);
            give_to(dir, user);
            const Standing before = standing_at(path);
            const std::vector<std::string> names_before = names_in(dir);
            // Kept outside the case's directory, so it does not count as a file the save left
            // behind. It is created here because the player may not create files in the base
            // directory.
            const fs::path err = base / ("err-" + std::to_string(case_number));
            std::ofstream{err};
            give_to(err, user);
            const std::string path_text = path.string();

            const int result = run_as(user, [&] {
                // 98 lies above the possible results 0 to 3, so a child without its error file
                // fails the range check instead of passing for a result.
                if (!std::freopen(err.c_str(), "w", stderr))
                    return 98;
                highscore_set_file(path_text.c_str());
                // An all-zero table differs from the built-in one, so a load that did nothing
                // cannot be taken for a fallback.
                highscores = {};
                load_highscores();
                // Worked out before the next line replaces the loaded rows with the table to be
                // saved.
                const bool builtin_loaded = std::memcmp(&highscores, &builtin, sizeof builtin) == 0;
                highscores = new_table();
                const bool saved = save_highscores();
                std::fflush(stderr);
                return (saved ? SAVED : 0) | (builtin_loaded ? LOADED_BUILTIN : 0);
            });
            ASSERT_GE(result, 0) << "the child died";
            ASSERT_LT(result, 4) << "the child could not start as " << user.name;
            const bool expect_builtin = user.privileged ? kind.loads_builtin_as_root : kind.loads_builtin_as_player;
            const bool expect_saved = user.privileged ? kind.saves_as_root : kind.saves_as_player;
            EXPECT_EQ((result & LOADED_BUILTIN) != 0, expect_builtin) << "loaded the built-in table";
            EXPECT_EQ((result & SAVED) != 0, expect_saved) << "saved";
            const std::string err_text = read_text(err);
            // The count covers the load as well: falling back to the built-in table must be
            // silent, and only a refused save writes its single line.
            EXPECT_EQ(std::count(err_text.begin(), err_text.end(), '\n'), expect_saved ? 0 : 1) << err_text;
            ::chmod(dir.c_str(), 0755);
            std::vector<std::string> names_expected = names_before;
            if (expect_saved && *kind.saved_to &&
                std::find(names_expected.begin(), names_expected.end(), kind.saved_to) == names_expected.end()) {
                // Needed only for the link to a table not made yet; in the other cases the save
                // lands on a name that was already there.
                names_expected.push_back(kind.saved_to);
                std::sort(names_expected.begin(), names_expected.end());
            }
            EXPECT_EQ(names_in(dir), names_expected) << "a save left or removed a file";
            if (!expect_saved) {
                EXPECT_TRUE(standing_at(path) == before) << "what stood at the name changed";
                continue;
            }
            const Standing after = standing_at(path);
            EXPECT_EQ(after.type, before.type) << "a link stays a link, a file a file";
            EXPECT_EQ(after.link, before.link);
            // For a link or a second name the bytes are read through the other path, which proves
            // that the save reached the shared file.
            const fs::path landed = *kind.saved_to ? dir / kind.saved_to : path;
            EXPECT_EQ(read_bytes(landed), std::vector<uint8_t>(new_bytes.begin(), new_bytes.end()));
            // The inode is compared only here, because a save that renames a new file into place
            // rightly changes it for a table with a single name.
            if (std::string(kind.saved_to) == "second.hsc") {
                EXPECT_EQ(after.inode, before.inode) << "both names still name one file";
                EXPECT_EQ(read_bytes(path), read_bytes(landed));
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

}  // namespace
