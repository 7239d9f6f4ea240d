#include "scores/highscore_games.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/printable.h"
#include "pc/replay.h"

namespace {

constexpr const char* FOLDER_SUFFIX = ".games";
constexpr const char* GAME_SUFFIX = ".replay";
constexpr const char* TEMP_MARK = ".tmp-";
constexpr const char* RECORDING_START = "dorvane-replay ";
constexpr int DIGEST_HEX_DIGITS = 16;
constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325ULL;
constexpr uint64_t FNV_PRIME = 0x100000001b3ULL;
constexpr int TEMP_TRIES = 100;
constexpr int TEMP_DIGITS = 6;
constexpr time_t LEFTOVER_AGE_S = 3600;

void problem(const char* folder, const char* what)
{
    std::fprintf(stderr, "dorvane: the highscore recordings in %s: %s\n", Printable(folder).c_str(), what);
}

void problem(const char* folder, const char* what, int error)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s: %s", what, std::strerror(error));
    problem(folder, text);
}

// A name of the form DIGEST-PLACE.replay, as highscore_game_name writes it;
// `rest` is what follows it (nullptr: nothing may).
bool game_name(const char* name, const char** rest = nullptr)
{
    int at = 0;
    for (; at < DIGEST_HEX_DIGITS; ++at) {
        const char c = name[at];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    if (name[at++] != '-' || name[at] < '1' || name[at] > '9')
        return false;
    while (name[at] >= '0' && name[at] <= '9')
        ++at;
    const size_t suffix = std::strlen(GAME_SUFFIX);
    if (std::strncmp(name + at, GAME_SUFFIX, suffix) != 0)
        return false;
    if (rest)
        *rest = name + at + suffix;
    return rest || name[at + suffix] == '\0';
}

// What a save killed while it wrote a recording left: NAME.tmp- and six hex
// digits, this user's regular file with one name, untouched for an hour.
bool killed_saves_leftover(int folder_fd, const char* name)
{
    const char* rest = nullptr;
    if (!game_name(name, &rest) || std::strncmp(rest, TEMP_MARK, std::strlen(TEMP_MARK)) != 0)
        return false;
    const char* digits = rest + std::strlen(TEMP_MARK);
    for (int i = 0; i < TEMP_DIGITS; ++i)
        if (!((digits[i] >= '0' && digits[i] <= '9') || (digits[i] >= 'a' && digits[i] <= 'f')))
            return false;
    struct stat status {};
    return digits[TEMP_DIGITS] == '\0' && ::fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && status.st_nlink == 1 &&
        status.st_mtime + LEFTOVER_AGE_S < std::time(nullptr);
}

// Ours: this user's regular file with one name, beginning as a recording does.
bool ours(int folder_fd, const char* name)
{
    struct stat status {};
    if (::fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || status.st_nlink != 1)
        return false;
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    char start[16] = {};
    const size_t want = std::strlen(RECORDING_START);
    const ssize_t got = ::read(fd, start, want);
    ::close(fd);
    return got == static_cast<ssize_t>(want) && std::memcmp(start, RECORDING_START, want) == 0;
}

// Nothing at the name, or a file of ours: a new recording may go there.
bool may_write(int folder_fd, const char* name)
{
    struct stat status {};
    if (::fstatat(folder_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return ours(folder_fd, name);
}

// The folder, opened; a link at its name is followed only if it is this
// user's (another's may point anywhere).
int open_folder(const char* folder)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != ELOOP)
        return fd;
    struct stat link {};
    if (::lstat(folder, &link) != 0 || link.st_uid != ::geteuid()) {
        errno = EPERM;
        return -1;
    }
    return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

void highscore_game_name(const HighscoreTable& table, int row, char (&name)[HIGHSCORE_GAME_NAME_BYTES])
{
    std::array<uint8_t, HIGHSCORE_FILE_BYTES> bytes{};
    encode_highscores(table, bytes);
    const uint8_t* entry = bytes.data() + row * HIGHSCORE_RECORD_BYTES;
    uint64_t digest = FNV_OFFSET;
    for (int i = 0; i < HIGHSCORE_RECORD_BYTES; ++i)
        digest = (digest ^ entry[i]) * FNV_PRIME;
    int place = 1;  // among the equal entries, from the top
    for (int above = HIGHSCORE_ROWS - 1; above > row; --above)
        place += std::memcmp(bytes.data() + above * HIGHSCORE_RECORD_BYTES, entry, HIGHSCORE_RECORD_BYTES) == 0 ? 1 : 0;
    std::snprintf(name, sizeof name, "%016llx-%d%s", static_cast<unsigned long long>(digest), place, GAME_SUFFIX);
}

bool highscore_games_folder(const char* table_path, char* folder, size_t size)
{
    const int length = std::snprintf(folder, size, "%s%s", table_path, FOLDER_SUFFIX);
    return length > 0 && static_cast<size_t>(length) < size;
}

bool highscore_games_begin(HighscoreGames& games, const char* table_target, bool make)
{
    games = HighscoreGames{};
    if (!highscore_games_folder(table_target, games.folder, sizeof games.folder))
        return false;
    int fd = open_folder(games.folder);
    if (fd < 0 && errno == ENOENT) {
        if (!make)
            return false;
        if (::mkdir(games.folder, 0777) != 0 && errno != EEXIST) {
            problem(games.folder, "cannot make the folder", errno);
            return false;
        }
        fd = open_folder(games.folder);
    }
    if (fd < 0) {
        problem(games.folder,
                errno == ENOTDIR     ? "something other than a folder stands at its name"
                    : errno == EPERM ? "another user's link stands at its name"
                                     : "cannot open the folder",
                errno);
        return false;
    }
    if (::flock(fd, LOCK_EX) != 0) {
        problem(games.folder, "cannot lock the folder", errno);
        ::close(fd);
        return false;
    }
    games.folder_fd = fd;
    return true;
}

bool highscore_games_keep(HighscoreGames& games, const HighscoreTable& table, int row)
{
    if (games.folder_fd < 0)
        return false;
    char name[HIGHSCORE_GAME_NAME_BYTES];
    highscore_game_name(table, row, name);
    if (!may_write(games.folder_fd, name)) {
        problem(games.folder, "a file that is not a recording of ours stands at an entry's name and is kept");
        return false;
    }
    char temp[HIGHSCORE_GAME_NAME_BYTES + 16];
    int fd = -1;
    for (int attempt = 0; attempt < TEMP_TRIES && fd < 0; ++attempt) {
        std::snprintf(temp, sizeof temp, "%s%s%06x", name, TEMP_MARK,
                      (static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(attempt)) & 0xffffffu);
        fd = ::openat(games.folder_fd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        problem(games.folder, "cannot make a file", errno);
        return false;
    }
    errno = 0;
    bool written = replay_copy_recording(fd) && ::fsync(fd) == 0;
    int error = errno;
    written = ::close(fd) == 0 && written;
    if (written && ::renameat(games.folder_fd, temp, games.folder_fd, name) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        if (error)
            problem(games.folder, "cannot write the recording", error);
        else
            problem(games.folder, "cannot write the recording");
        ::unlinkat(games.folder_fd, temp, 0);
        return false;
    }
    if (games.written_count < HIGHSCORE_ROWS)
        std::memcpy(games.written[games.written_count++], name, sizeof name);
    return true;
}

void highscore_games_end(HighscoreGames& games, const HighscoreTable* saved)
{
    if (games.folder_fd < 0)
        return;
    if (!saved) {
        for (int i = 0; i < games.written_count; ++i)
            if (ours(games.folder_fd, games.written[i]))
                ::unlinkat(games.folder_fd, games.written[i], 0);
    } else {
        char kept[HIGHSCORE_ROWS][HIGHSCORE_GAME_NAME_BYTES];
        for (int row = 0; row < HIGHSCORE_ROWS; ++row)
            highscore_game_name(*saved, row, kept[row]);
        const int listing_fd = ::dup(games.folder_fd);
        DIR* listing = listing_fd >= 0 ? ::fdopendir(listing_fd) : nullptr;
        if (listing) {
            while (const dirent* entry = ::readdir(listing)) {
                if (killed_saves_leftover(games.folder_fd, entry->d_name)) {
                    ::unlinkat(games.folder_fd, entry->d_name, 0);
                    continue;
                }
                if (!game_name(entry->d_name))
                    continue;
                bool named = false;
                for (const auto& name : kept)
                    named = named || std::strcmp(name, entry->d_name) == 0;
                if (!named && ours(games.folder_fd, entry->d_name))
                    ::unlinkat(games.folder_fd, entry->d_name, 0);
            }
            ::closedir(listing);
        } else if (listing_fd >= 0) {
            ::close(listing_fd);
        }
    }
    ::fsync(games.folder_fd);  // the page's storage learns of it from the folder's sync too
    ::close(games.folder_fd);  // and with it the lock
    games.folder_fd = -1;
}

bool highscore_game_of(int row, char* path, size_t size)
{
    const char* table = highscore_table_file();
    if (!table || row < 0 || row >= HIGHSCORE_ROWS)
        return false;
    // The save names the folder after the table's own file, links followed.
    char target[SAFE_FILE_PATH_BYTES];
    char folder[SAFE_FILE_PATH_BYTES];
    if (!highscore_games_folder(::realpath(table, target) ? target : table, folder, sizeof folder))
        return false;
    const int fd = open_folder(folder);
    if (fd < 0)
        return false;
    char name[HIGHSCORE_GAME_NAME_BYTES];
    highscore_game_name(highscores, row, name);
    const bool found = ours(fd, name);
    ::close(fd);
    const int length = std::snprintf(path, size, "%s/%s", folder, name);
    return found && length > 0 && static_cast<size_t>(length) < size;
}
