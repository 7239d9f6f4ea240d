#include "pc/safe_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeWriteHook step_hook = nullptr;

void step(SafeWriteStep at)
{
    if (step_hook)
        step_hook(at);
}

constexpr const char* TOO_LARGE = "the file is too large";
constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit
constexpr const char* TEMP_PATTERN = ".tmp-XXXXXX";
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

// Follows symbolic links to the file they name (which need not exist).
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

// A new file of a unique name beside the target, created exclusively, that
// will carry the target's owner, group and mode; -1 when that cannot be.
int make_temp(SafeWrite& write, const struct stat* old_file)
{
    if (!copy_path(write.temp, write.target, std::strlen(write.target), TEMP_PATTERN)) {
        write.temp[0] = '\0';
        return -1;
    }
    const int fd = ::mkostemp(write.temp, O_CLOEXEC);
    if (fd < 0) {
        write.temp[0] = '\0';
        return -1;
    }
    bool kept = true;
    if (old_file) {
        // Owner first: a change of owner clears the set-id bits of the mode.
        if (old_file->st_uid != ::geteuid() || old_file->st_gid != ::getegid())
            kept = ::fchown(fd, old_file->st_uid, old_file->st_gid) == 0;
        kept = kept && ::fchmod(fd, old_file->st_mode & 07777) == 0;
    } else {
        kept = ::fchmod(fd, new_file_mode()) == 0;
    }
    if (!kept) {
        ::close(fd);
        ::unlink(write.temp);
        write.temp[0] = '\0';
        return -1;
    }
    return fd;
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

// Makes the rename itself durable. Best effort: the new file is complete
// either way, and some file systems refuse to sync a directory.
void sync_directory_of(const char* path)
{
    char directory[SAFE_FILE_PATH_BYTES];
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        copy_path(directory, ".", 1, "");
    else
        copy_path(directory, path, slash == path ? 1 : static_cast<size_t>(slash - path), "");
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void drop_temp(SafeWrite& write)
{
    if (write.temp[0])
        ::unlink(write.temp);
    write.temp[0] = '\0';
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
    struct stat status {};
    // Look before opening: opening a device or a FIFO may block or act.
    if (::stat(path, &status) != 0) {
        refuse(problem, nullptr, errno, errno != ENOENT && errno != ENOTDIR);
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        refuse(problem, S_ISDIR(status.st_mode) ? "a directory, not a file" : "not a regular file", 0, true);
        return nullptr;
    }
    // O_NONBLOCK: should a FIFO have taken the file's place meanwhile.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

std::FILE* safe_write_begin(SafeWrite& write, const char* path)
{
    write.file = nullptr;
    write.in_place = false;
    write.problem = {};
    write.temp[0] = '\0';
    bool exists = false;
    if (!path || !resolve_links(path, write.target, exists, write.problem))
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
        target_fd = ::open(write.target, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    }

    step(SafeWriteStep::create);
    // A rename would give the file a new identity: only when it keeps its
    // owner and its only name.
    const bool renamable = !exists || ((::geteuid() == 0 || old_file.st_uid == ::geteuid()) && old_file.st_nlink == 1);
    int fd = renamable ? make_temp(write, exists ? &old_file : nullptr) : -1;
    if (fd < 0 && !exists) {
        refuse(write.problem, "cannot create the file", errno, false);
        return nullptr;
    }
    if (fd < 0) {
        if (!lock_within_a_while(target_fd, LOCK_EX)) {
            ::close(target_fd);
            refuse(write.problem, "another program is writing the file", 0, true);
            return nullptr;
        }
        fd = target_fd;
        target_fd = -1;
        write.in_place = true;
    }
    if (target_fd >= 0)
        ::close(target_fd);
    write.file = ::fdopen(fd, "wb");  // fdopen never truncates
    if (!write.file) {
        refuse(write.problem, "cannot open the file", errno, exists);
        ::close(fd);
        drop_temp(write);
        return nullptr;
    }
    return write.file;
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
    if (!failed && !write.in_place) {
        step(SafeWriteStep::rename);
        check(::rename(write.temp, write.target) == 0, "cannot replace the old file");
    }
    if (failed) {
        drop_temp(write);
        refuse(write.problem, failed, error, true);
        return false;
    }
    write.temp[0] = '\0';
    step(SafeWriteStep::sync_directory);
    if (!write.in_place)
        sync_directory_of(write.target);
    step(SafeWriteStep::done);
    return true;
}

void safe_write_cancel(SafeWrite& write)
{
    if (write.file)
        std::fclose(write.file);
    write.file = nullptr;
    drop_temp(write);
}
