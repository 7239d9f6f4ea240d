#include "pc/safe_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#define SAFE_FILE_XATTRS 1
#endif

namespace {

SafeWriteHook step_hook = nullptr;
SafeWriteHeldHooks held_hooks;

void step(SafeWriteStep at)
{
    if (step_hook)
        step_hook(at);
}

constexpr const char* TOO_LARGE = "the file is too large";
constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit
constexpr const char* TEMP_MARK = ".tmp-";
constexpr const char* TEMP_PATTERN = ".tmp-XXXXXX";
constexpr size_t TEMP_SUFFIX_BYTES = 11;  // ".tmp-" and mkostemp's six characters
constexpr size_t TEMP_RANDOM_BYTES = 6;
constexpr size_t NAME_BYTES_MAX = NAME_MAX;  // one name in a directory
// A killed save's temporary file is this old before a later save takes it
// away: a younger one may be another save's, still being written.
constexpr time_t LEFTOVER_AGE_S = 60 * 60;
// A file renamed away between opening and locking it is opened again, up
// to this many times (each time another save has landed meanwhile).
constexpr int REOPEN_TRIES = 50;
constexpr const char* STRANGERS_LINK = "a link another user put in a shared directory is not followed";
constexpr mode_t NEW_FILE_MODE = 0666;  // before the umask, as fopen would create it
constexpr mode_t WRITE_BITS = S_IWUSR | S_IWGRP | S_IWOTH;
// An in-place rewrite waits this long for another save of the same file,
// a reader as long for the rewrite to end (and then reads anyway).
constexpr int LOCK_TRIES = 200;
constexpr long LOCK_PAUSE_NS = 10'000'000;

bool refuse(FileProblem& problem, const char* what, int error, bool exists)
{
    problem.what = what;
    problem.error = error;
    problem.exists = exists;
    return false;
}

bool copy_path(char* out, const char* first, size_t first_length, const char* second)
{
    const size_t second_length = std::strlen(second);
    if (first_length + second_length + 1 > SAFE_FILE_PATH_BYTES)
        return false;
    std::memcpy(out, first, first_length);
    std::memcpy(out + first_length, second, second_length + 1);
    return true;
}

// The directory part of a path ("." for a bare name).
void directory_of(const char* path, char* directory)
{
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        copy_path(directory, ".", 1, "");
    else
        copy_path(directory, path, slash == path ? 1 : static_cast<size_t>(slash - path), "");
}

// The kernel's rule for links in shared directories (fs.protected_symlinks),
// kept whether or not the kernel is set to keep it: in a sticky directory
// that anyone may write, only a link of this user or of the directory's
// owner is followed. Another user's link there may point anywhere.
bool link_may_be_followed(const char* link_path, const struct stat& link, FileProblem& problem)
{
    char directory[SAFE_FILE_PATH_BYTES];
    directory_of(link_path, directory);
    struct stat holder {};
    if (::stat(directory, &holder) != 0)
        return refuse(problem, "cannot look at the link's directory", errno, true);
    const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
    if (!shared || link.st_uid == ::geteuid() || link.st_uid == holder.st_uid)
        return true;
    return refuse(problem, STRANGERS_LINK, 0, true);
}

// Follows symbolic links to the file they name (which need not exist), as
// far as the rule for shared directories lets it.
bool resolve_links(const char* path, char* target, bool& exists, FileProblem& problem)
{
    if (!copy_path(target, "", 0, path))
        return refuse(problem, "the name is too long", ENAMETOOLONG, false);
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop) {
        struct stat status {};
        if (::lstat(target, &status) != 0) {
            if (errno == ENOENT) {
                exists = false;
                return true;
            }
            return refuse(problem, "cannot look at the file", errno, true);
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return true;
        }
        if (!link_may_be_followed(target, status, problem))
            return false;
        char link[SAFE_FILE_PATH_BYTES];
        const ssize_t length = ::readlink(target, link, sizeof link - 1);
        if (length < 0)
            return refuse(problem, "cannot read the link", errno, true);
        link[length] = '\0';
        // A relative link is relative to the directory that holds it.
        const char* slash = std::strrchr(target, '/');
        const size_t directory_length = link[0] == '/' || !slash ? 0 : static_cast<size_t>(slash - target + 1);
        char next[SAFE_FILE_PATH_BYTES];
        if (!copy_path(next, target, directory_length, link))
            return refuse(problem, "the name is too long", ENAMETOOLONG, true);
        std::memcpy(target, next, std::strlen(next) + 1);
    }
    return refuse(problem, "too many links", ELOOP, true);
}

mode_t new_file_mode()
{
    // The umask can only be read by setting it; the program makes no
    // files from other threads meanwhile.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return NEW_FILE_MODE & ~mask;
}

// Where the name part of a path begins.
const char* name_of(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// How much of a target's name its temporary files carry: all of it, or as
// much as leaves room for the suffix within one name's limit.
size_t temp_stem_bytes(const char* name)
{
    const size_t length = std::strlen(name);
    return length + TEMP_SUFFIX_BYTES <= NAME_BYTES_MAX ? length : NAME_BYTES_MAX - TEMP_SUFFIX_BYTES;
}

#ifdef SAFE_FILE_XATTRS
// The lists and values of extended attributes are copied through these
// (a table's ACL takes a few dozen bytes); more than they hold counts as
// not copyable, and the save then rewrites the file in place.
char attribute_names_from[8192];
char attribute_names_to[8192];
char attribute_value[16384];

// The names listed by flistxattr; 0 where the file system has none.
ssize_t attribute_names(int fd, char* names, size_t size)
{
    const ssize_t length = ::flistxattr(fd, names, size);
    if (length < 0 && (errno == ENOTSUP || errno == ENOSYS))
        return 0;
    return length;
}

bool name_listed(const char* names, ssize_t length, const char* name)
{
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
        if (std::strcmp(names + at, name) == 0)
            return true;
    return false;
}

// The new file carries exactly the old one's extended attributes, its ACL
// among them (one the directory gave the new file is taken away).
bool copy_attributes(int from, int to)
{
    const ssize_t from_length = attribute_names(from, attribute_names_from, sizeof attribute_names_from);
    const ssize_t to_length = attribute_names(to, attribute_names_to, sizeof attribute_names_to);
    if (from_length < 0 || to_length < 0)
        return false;
    for (ssize_t at = 0; at < to_length; at += static_cast<ssize_t>(std::strlen(attribute_names_to + at)) + 1) {
        const char* name = attribute_names_to + at;
        if (!name_listed(attribute_names_from, from_length, name) && ::fremovexattr(to, name) != 0)
            return false;
    }
    for (ssize_t at = 0; at < from_length; at += static_cast<ssize_t>(std::strlen(attribute_names_from + at)) + 1) {
        const char* name = attribute_names_from + at;
        const ssize_t size = ::fgetxattr(from, name, attribute_value, sizeof attribute_value);
        if (size < 0 || ::fsetxattr(to, name, attribute_value, static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}
#else
bool copy_attributes(int, int)
{
    return true;
}
#endif

// A new file of a unique name beside the target, created exclusively, that
// will carry the target's owner, group, mode and attributes; -1 (and errno)
// when that cannot be.
int make_temp(SafeWrite& write, int old_fd, const struct stat* old_file)
{
    const char* name = name_of(write.target);
    const size_t stem = static_cast<size_t>(name - write.target) + temp_stem_bytes(name);
    if (!copy_path(write.temp, write.target, stem, TEMP_PATTERN)) {
        write.temp[0] = '\0';
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::mkostemp(write.temp, O_CLOEXEC);
    if (fd < 0) {
        write.temp[0] = '\0';
        return -1;
    }
    bool kept = true;
    if (old_file) {
        // Owner first: a change of owner clears the set-id bits of the mode;
        // the attributes before the mode, which then sets the ACL's mask
        // back to the old group bits.
        if (old_file->st_uid != ::geteuid() || old_file->st_gid != ::getegid())
            kept = ::fchown(fd, old_file->st_uid, old_file->st_gid) == 0;
        kept = kept && copy_attributes(old_fd, fd);
        kept = kept && ::fchmod(fd, old_file->st_mode & 07777) == 0;
    } else {
        kept = ::fchmod(fd, new_file_mode()) == 0;
    }
    if (!kept) {
        const int error = errno;
        ::close(fd);
        ::unlink(write.temp);
        write.temp[0] = '\0';
        errno = error;
        return -1;
    }
    return fd;
}

// A killed save's temporary file of this target: the target's name (as
// make_temp shortens it), ".tmp-" and six of mkostemp's characters.
bool leftover_name(const char* entry, const char* name, size_t stem)
{
    if (std::strncmp(entry, name, stem) != 0 || std::strncmp(entry + stem, TEMP_MARK, std::strlen(TEMP_MARK)) != 0)
        return false;
    const char* random = entry + stem + std::strlen(TEMP_MARK);
    for (size_t i = 0; i < TEMP_RANDOM_BYTES; ++i) {
        const char c = random[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return random[TEMP_RANDOM_BYTES] == '\0';
}

// Takes away what killed saves of this target left: this user's regular
// files of the temporary name's exact form, with one name, untouched for
// an hour. Best effort: what cannot be looked at stays.
void remove_own_leftovers(const char* target)
{
    char directory[SAFE_FILE_PATH_BYTES];
    directory_of(target, directory);
    const int directory_fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0)
        return;
    DIR* listing = ::fdopendir(directory_fd);
    if (!listing) {
        ::close(directory_fd);
        return;
    }
    const char* name = name_of(target);
    const size_t stem = temp_stem_bytes(name);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!leftover_name(entry->d_name, name, stem))
            continue;
        struct stat status {};
        if (::fstatat(directory_fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && status.st_nlink == 1 && status.st_mtime + LEFTOVER_AGE_S < now)
            ::unlinkat(directory_fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

// False when another holds the lock all the while.
bool lock_within_a_while(int fd, int how)
{
    for (int attempt = 0; attempt < LOCK_TRIES; ++attempt) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;  // no locks on this file system: rewrite unguarded
        const timespec pause{0, LOCK_PAUSE_NS};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// After the lock: the name still names the file locked, and that file
// still has a name (another save may have renamed a new file over it).
bool still_named(int fd, const char* target)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 && ::lstat(target, &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The target's lock, taken before its bytes are read or replaced: held,
// or the name now leads to another file (a save's rename orphaned the one
// opened; start again), or refused. The descriptor is closed unless held.
enum class TargetLock { held, renamed, refused };
TargetLock lock_target(SafeWrite& write, int target_fd)
{
    if (!lock_within_a_while(target_fd, LOCK_EX)) {
        ::close(target_fd);
        refuse(write.problem, "another program is writing the file", 0, true);
        return TargetLock::refused;
    }
    if (!still_named(target_fd, write.target)) {
        ::close(target_fd);
        return TargetLock::renamed;
    }
    return TargetLock::held;
}

// Makes the rename itself durable. Best effort: the new file is complete
// either way, and some file systems refuse to sync a directory.
void sync_directory_of(const char* path)
{
    char directory[SAFE_FILE_PATH_BYTES];
    directory_of(path, directory);
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts the new file at the name only if nothing is there (false, EEXIST
// when something is).
bool rename_no_replace(const char* from, const char* to)
{
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a second name, then the first goes.
    if (::link(from, to) != 0)
        return false;
    ::unlink(from);
    return true;
#else
    return ::rename(from, to) == 0;  // one program per file system here
#endif
}

void drop_temp(SafeWrite& write)
{
    if (write.temp[0])
        ::unlink(write.temp);
    write.temp[0] = '\0';
}

void release_lock(SafeWrite& write)
{
    if (write.locked_fd >= 0 && !write.in_place)
        ::close(write.locked_fd);
    write.locked_fd = -1;
}

}  // namespace

const char* file_problem_text(const FileProblem& problem, char* buffer, size_t size)
{
    const char* what = problem.what ? problem.what : "failed";
    if (!problem.what && problem.error != 0)
        std::snprintf(buffer, size, "%s", std::strerror(problem.error));
    else if (problem.error != 0)
        std::snprintf(buffer, size, "%s: %s", what, std::strerror(problem.error));
    else if (problem.limit_bytes != 0)
        std::snprintf(buffer, size, "%s (more than %" PRIu64 " bytes)", what, problem.limit_bytes);
    else
        std::snprintf(buffer, size, "%s", what);
    return buffer;
}


std::FILE* safe_read_open(const char* path, uint64_t max_bytes, FileProblem& problem)
{
    problem = {};
    // Links are followed here, by the rule for shared directories; where
    // they cannot be resolved, the kernel tells what is wrong with the path.
    char resolved[SAFE_FILE_PATH_BYTES];
    bool exists = false;
    FileProblem link_problem;
    bool followed = path && resolve_links(path, resolved, exists, link_problem);
    if (!followed && link_problem.what == STRANGERS_LINK) {
        problem = link_problem;
        return nullptr;
    }
    if (!followed && path && !copy_path(resolved, path, std::strlen(path), "")) {
        problem = link_problem;
        return nullptr;
    }
    if (!path)
        resolved[0] = '\0';
    struct stat status {};
    // Look before opening: opening a device or a FIFO may block or act.
    if (::stat(resolved, &status) != 0) {
        refuse(problem, nullptr, errno, errno != ENOENT && errno != ENOTDIR);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        refuse(problem, S_ISDIR(status.st_mode) ? "a directory, not a file" : "not a regular file", 0, true);
        return nullptr;
    }
    // O_NONBLOCK: should a FIFO have taken the file's place meanwhile;
    // O_NOFOLLOW: or a link, after the links were looked at.
    const int fd = ::open(resolved, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followed ? O_NOFOLLOW : 0));
    if (fd < 0) {
        refuse(problem, nullptr, errno, errno != ENOENT);
        return nullptr;
    }
    const char* refused = nullptr;
    if (::fstat(fd, &status) != 0)
        refused = "cannot look at the file";
    else if (!S_ISREG(status.st_mode))
        refused = "not a regular file";
    else if (static_cast<uint64_t>(status.st_size) > max_bytes)
        refused = TOO_LARGE;
    std::FILE* file = nullptr;
    if (!refused) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // A file being rewritten in place is read whole, before or after.
        lock_within_a_while(fd, LOCK_SH);
        file = ::fdopen(fd, "rb");
        if (!file)
            refused = "cannot open the file";
    }
    if (refused) {
        const bool too_large = std::strcmp(refused, TOO_LARGE) == 0;
        refuse(problem, refused, too_large ? 0 : errno, true);
        problem.limit_bytes = too_large ? max_bytes : 0;
        ::close(fd);
        return nullptr;
    }
    return file;
}

void safe_write_set_hook(SafeWriteHook hook)
{
    step_hook = hook;
}

// False when the host's storage did not keep a saved file.
static bool tell_host_the_end(SafeWrite& write, bool saved = false)
{
    const bool kept = !write.host_told || !held_hooks.ends || held_hooks.ends(saved);
    write.host_told = false;
    return kept;
}

static std::FILE* begin_write(SafeWrite& write, const char* path, SafeWriteOptions options)
{
    write.file = nullptr;
    write.in_place = false;
    write.existed = false;
    write.made_meanwhile = false;
    write.target_room_bytes = 0;
    write.problem = {};
    write.temp[0] = '\0';
    write.locked_fd = -1;
    write.exclusive_create = false;
    write.host_told = false;
    if (!path)
        return nullptr;
    for (int round = 0; round < REOPEN_TRIES; ++round) {
        bool exists = false;
        if (!resolve_links(path, write.target, exists, write.problem))
            return nullptr;

        // The target may be saved to only if it is a regular file that this
        // user may open for writing; opening it proves that.
        int target_fd = -1;
        struct stat old_file {};
        if (exists) {
            if (::stat(write.target, &old_file) != 0) {
                refuse(write.problem, "cannot look at the file", errno, true);
                return nullptr;
            }
            if (!S_ISREG(old_file.st_mode)) {
                refuse(write.problem, S_ISDIR(old_file.st_mode) ? "a directory, not a file" : "not a regular file", 0,
                       true);
                return nullptr;
            }
            // Read too where the save reads what the file holds under the lock.
            constexpr int OPEN_FLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
            if (options.hold_lock)
                target_fd = ::open(write.target, O_RDWR | OPEN_FLAGS);
            if (target_fd < 0)
                target_fd = ::open(write.target, O_WRONLY | OPEN_FLAGS);
            if (target_fd < 0) {
                refuse(write.problem, "the file may not be written", errno, true);
                return nullptr;
            }
            const char* refused = nullptr;
            if (::fstat(target_fd, &old_file) != 0 || !S_ISREG(old_file.st_mode))
                refused = "not a regular file";
            else if (::geteuid() == 0 && (old_file.st_mode & WRITE_BITS) == 0)
                refused = "the file is write-protected";  // root could, but nobody is meant to
            if (refused) {
                ::close(target_fd);
                refuse(write.problem, refused, 0, true);
                return nullptr;
            }
            ::fcntl(target_fd, F_SETFL, ::fcntl(target_fd, F_GETFL) & ~O_NONBLOCK);
        } else if (options.in_place) {
            refuse(write.problem, "the file is gone", ENOENT, false);
            return nullptr;
        }

        step(SafeWriteStep::create);
        // A rename would give the file a new identity: only when it keeps its
        // owner and its only name.
        const bool renamable = !options.in_place &&
            (!exists || ((::geteuid() == 0 || old_file.st_uid == ::geteuid()) && old_file.st_nlink == 1));
        bool locked = false;
        if (exists && (options.hold_lock || !renamable)) {
            const TargetLock lock = lock_target(write, target_fd);
            if (lock == TargetLock::refused)
                return nullptr;
            if (lock == TargetLock::renamed)
                continue;
            locked = true;
        }
        int fd = renamable ? make_temp(write, target_fd, exists ? &old_file : nullptr) : -1;
        if (fd < 0 && !exists) {
            refuse(write.problem, errno == ENAMETOOLONG ? "the name is too long" : "cannot create the file", errno,
                   false);
            return nullptr;
        }
        if (fd < 0 && !locked) {
            const TargetLock lock = lock_target(write, target_fd);
            if (lock == TargetLock::refused)
                return nullptr;
            if (lock == TargetLock::renamed)
                continue;
            locked = true;
        }
        if (fd < 0) {
            fd = target_fd;
            write.in_place = true;
        }
        write.existed = exists;
        write.exclusive_create = !exists && options.hold_lock;
        write.target_room_bytes = exists ? static_cast<uint64_t>(old_file.st_blocks) * 512 : 0;
        if (locked)
            write.locked_fd = target_fd;
        else if (target_fd >= 0)
            ::close(target_fd);
        write.file = ::fdopen(fd, "wb");  // fdopen never truncates
        if (!write.file) {
            refuse(write.problem, "cannot open the file", errno, exists);
            if (fd != write.locked_fd)
                ::close(fd);
            drop_temp(write);
            write.in_place = false;
            release_lock(write);
            return nullptr;
        }
        return write.file;
    }
    refuse(write.problem, "the file keeps being replaced while this save waits", 0, true);
    return nullptr;
}

std::FILE* safe_write_begin(SafeWrite& write, const char* path, SafeWriteOptions options)
{
    const bool tell = options.hold_lock && path && held_hooks.begins;
    if (tell)
        held_hooks.begins();
    std::FILE* file = begin_write(write, path, options);
    write.host_told = tell;
    if (!file)
        tell_host_the_end(write);
    return file;
}

void safe_write_set_held_hooks(SafeWriteHeldHooks hooks)
{
    held_hooks = hooks;
}

bool safe_write_read_current(const SafeWrite& write, uint8_t* bytes, size_t max_bytes, size_t& got)
{
    got = 0;
    if (write.locked_fd < 0)
        return !write.existed;
    while (got < max_bytes) {
        const ssize_t n = ::pread(write.locked_fd, bytes + got, max_bytes - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool safe_write_commit(SafeWrite& write)
{
    if (!write.file)
        return false;
    std::FILE* file = write.file;
    write.file = nullptr;
    const int fd = ::fileno(file);
    const char* failed = nullptr;
    int error = 0;
    auto check = [&](bool ok, const char* what) {
        if (!failed && !ok) {
            failed = what;
            error = errno;
        }
    };
    step(SafeWriteStep::write);
    check(std::fflush(file) == 0 && !std::ferror(file), "cannot write");
    if (!failed && write.in_place) {
        // The old content may be longer than the new.
        const off_t end = ::ftello(file);
        struct stat status {};
        check(end >= 0 && ::fstat(fd, &status) == 0, "cannot write");
        if (!failed && status.st_size > end)
            check(::ftruncate(fd, end) == 0, "cannot cut the file to its new length");
    }
    if (!failed) {
        step(SafeWriteStep::flush);
        check(::fsync(fd) == 0, "cannot flush");
    }
    step(SafeWriteStep::close);
    check(std::fclose(file) == 0, "cannot close");
    if (write.in_place)
        write.locked_fd = -1;  // closed with the file
    if (!failed && !write.in_place) {
        step(SafeWriteStep::rename);
        if (write.exclusive_create) {
            const bool put = rename_no_replace(write.temp, write.target);
            write.made_meanwhile = !put && errno == EEXIST;
            check(put,
                  write.made_meanwhile ? "another program made the file meanwhile"
                                       : "cannot put the new file in place");
        } else {
            check(::rename(write.temp, write.target) == 0, "cannot replace the old file");
        }
    }
    release_lock(write);  // only now may the next save look at the file
    if (failed) {
        drop_temp(write);
        refuse(write.problem, failed, write.made_meanwhile ? 0 : error, true);
        tell_host_the_end(write);
        return false;
    }
    write.temp[0] = '\0';
    step(SafeWriteStep::sync_directory);
    if (!write.in_place) {
        sync_directory_of(write.target);
        remove_own_leftovers(write.target);
    }
    if (!tell_host_the_end(write, true)) {
        refuse(write.problem, "the storage behind the folder did not keep the file", 0, true);
        return false;
    }
    step(SafeWriteStep::done);
    return true;
}

void safe_write_cancel(SafeWrite& write)
{
    if (write.file)
        std::fclose(write.file);
    write.file = nullptr;
    if (write.in_place)
        write.locked_fd = -1;  // closed with the file
    release_lock(write);
    drop_temp(write);
    tell_host_the_end(write);
}
