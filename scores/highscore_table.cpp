#include "scores/highscore_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devices/host.h"
#include "rules/game_state.h"

HighscoreTable highscores;

namespace {

HighscoreSaveHook save_hook = nullptr;

void save_step(HighscoreSaveStep step)
{
    if (save_hook)
        save_hook(step);
}

constexpr int SCORE_OFFSET = HIGHSCORE_NAME_BYTES;  // within a record
constexpr const char* BUILTIN_NAME = "ANONYMOUS";
constexpr std::array<int32_t, HIGHSCORE_ROWS> BUILTIN_SCORES = {
    6000, 7000, 8000, 9000, 10000, 12000, 14000, 16000, 18000, 20000,
};

struct Rank {
    int32_t from_score;
    const char* name;
};
// By ascending lower bound; a score takes the last rank whose bound it reaches.
constexpr std::array<Rank, 8> RANKS = {{
    {INT32_MIN, "STUPID"},
    {7500, "BEGINNER"},
    {10000, "HOPEFUL"},
    {13000, "AVERAGE"},
    {17500, "GOOD"},
    {22500, "CLEVER"},
    {30000, "MASTER"},
    {40000, "WIZARD"},
}};

constexpr const char* TEMP_SUFFIX = ".tmp";
constexpr int PATH_BYTES = 4096;
constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as fopen would create it

// The highest row whose score is below s, or -1.
int highest_row_below(int32_t score)
{
    for (int row = HIGHSCORE_ROWS - 1; row >= 0; --row)
        if (highscores.rows[row].score < score)
            return row;
    return -1;
}

bool save_failed(const char* path, const char* what, int error)
{
    std::fprintf(stderr, "dorvane: cannot save the highscores to %s: %s: %s\n", path, what,
                 std::strerror(error));
    return false;
}

bool write_all(int fd, const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. Best effort: the new file is complete
// either way, and some file systems refuse to sync a directory.
void sync_directory_of(const char* path)
{
    char directory[PATH_BYTES];
    const char* slash = std::strrchr(path, '/');
    if (!slash) {
        std::strcpy(directory, ".");
    } else {
        const size_t length = slash == path ? 1 : static_cast<size_t>(slash - path);
        std::memcpy(directory, path, length);
        directory[length] = '\0';
    }
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

void builtin_highscores(HighscoreTable& table)
{
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        HighscoreEntry& entry = table.rows[row];
        entry.name.fill('\0');
        std::memcpy(entry.name.data(), BUILTIN_NAME, std::strlen(BUILTIN_NAME));
        entry.score = BUILTIN_SCORES[row];
    }
}

void encode_highscores(const HighscoreTable& table, std::array<uint8_t, HIGHSCORE_FILE_BYTES>& bytes)
{
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        uint8_t* record = bytes.data() + row * HIGHSCORE_RECORD_BYTES;
        const HighscoreEntry& entry = table.rows[row];
        std::memcpy(record, entry.name.data(), HIGHSCORE_NAME_BYTES);
        const auto score = static_cast<uint32_t>(entry.score);
        for (int i = 0; i < 4; ++i)
            record[SCORE_OFFSET + i] = static_cast<uint8_t>(score >> (8 * i));
    }
}

void decode_highscores(const uint8_t* bytes, int size, HighscoreTable& table)
{
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> file{};
    if (size > 0)
        std::memcpy(file.data(), bytes, size < HIGHSCORE_FILE_BYTES ? size : HIGHSCORE_FILE_BYTES);
    for (int row = 0; row < HIGHSCORE_ROWS; ++row) {
        const uint8_t* record = file.data() + row * HIGHSCORE_RECORD_BYTES;
        HighscoreEntry& entry = table.rows[row];
        std::memcpy(entry.name.data(), record, HIGHSCORE_NAME_BYTES);
        // A foreign file may fill all 16 bytes: the name then ends after 15.
        entry.name[HIGHSCORE_NAME_MAX_CHARS] = '\0';
        uint32_t score = 0;
        for (int i = 0; i < 4; ++i)
            score |= uint32_t{record[SCORE_OFFSET + i]} << (8 * i);
        entry.score = static_cast<int32_t>(score);
    }
}

void load_highscores()
{
    std::FILE* file = std::fopen(host_options.hsc_path, "rb");
    if (file) {
        std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        decode_highscores(bytes.data(), static_cast<int>(got), highscores);
    } else {
        builtin_highscores(highscores);
    }
    game.hud_highscore = highscores.rows[HIGHSCORE_ROWS - 1].score;
}

bool save_highscores()
{
    const char* path = host_options.hsc_path;
    char temp_path[PATH_BYTES];
    const int length = std::snprintf(temp_path, sizeof temp_path, "%s%s", path, TEMP_SUFFIX);
    if (length < 0 || length >= static_cast<int>(sizeof temp_path))
        return save_failed(path, "the name is too long", ENAMETOOLONG);

    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(highscores, bytes);

    // A temp file left by an interrupted save is ours to replace; creating it
    // exclusively then guarantees a fresh regular file, not a link to elsewhere.
    ::unlink(temp_path);
    save_step(HighscoreSaveStep::create);
    const int fd = ::open(temp_path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0)
        return save_failed(path, "cannot create the new file", errno);

    struct stat old_file {};
    if (::stat(path, &old_file) == 0 && S_ISREG(old_file.st_mode))
        ::fchmod(fd, old_file.st_mode & 07777);

    const char* failed_step = nullptr;
    save_step(HighscoreSaveStep::write);
    if (!write_all(fd, bytes.data(), bytes.size())) {
        failed_step = "cannot write";
    } else {
        save_step(HighscoreSaveStep::flush);
        if (::fsync(fd) != 0)
            failed_step = "cannot flush";
    }
    int error = errno;
    save_step(HighscoreSaveStep::close);
    if (::close(fd) != 0 && !failed_step) {
        failed_step = "cannot close";
        error = errno;
    }
    if (!failed_step)
        save_step(HighscoreSaveStep::rename);
    if (!failed_step && ::rename(temp_path, path) != 0) {
        failed_step = "cannot replace the old file";
        error = errno;
    }
    if (failed_step) {
        ::unlink(temp_path);
        return save_failed(path, failed_step, error);
    }
    save_step(HighscoreSaveStep::sync_directory);
    sync_directory_of(path);
    save_step(HighscoreSaveStep::done);
    return true;
}

void highscore_set_save_hook(HighscoreSaveHook hook)
{
    save_hook = hook;
}

const char* entry_name(int row)
{
    if (row < 0 || row >= HIGHSCORE_ROWS)
        return "";
    const HighscoreEntry& entry = highscores.rows[row];
    if (std::memchr(entry.name.data(), '\0', HIGHSCORE_NAME_BYTES))
        return entry.name.data();
    // Only reachable if someone filled all 16 bytes after loading.
    static std::array<char, HIGHSCORE_NAME_BYTES> shortened;
    std::memcpy(shortened.data(), entry.name.data(), HIGHSCORE_NAME_MAX_CHARS);
    shortened[HIGHSCORE_NAME_MAX_CHARS] = '\0';
    return shortened.data();
}

int32_t display_score(int32_t score)
{
    if (score < 0)
        return 0;
    return score > DISPLAY_SCORE_MAX ? DISPLAY_SCORE_MAX : score;
}

const char* rank_name(int32_t score)
{
    const char* name = RANKS[0].name;
    for (const Rank& rank : RANKS)
        if (score >= rank.from_score)
            name = rank.name;
    return name;
}

int16_t table_place(int32_t score)
{
    const int row = highest_row_below(score);
    return static_cast<int16_t>(row < 0 ? 0 : HIGHSCORE_ROWS - row);
}

bool qualifies(int32_t score) { return score > highscores.rows[0].score; }

int16_t insert_highscore(int32_t score)
{
    const int row = highest_row_below(score);
    if (row < 0)
        return -1;
    for (int i = 0; i < row; ++i)
        highscores.rows[i] = highscores.rows[i + 1];
    HighscoreEntry& entry = highscores.rows[row];
    entry.name.fill('\0');
    entry.score = score;
    return static_cast<int16_t>(row);
}
