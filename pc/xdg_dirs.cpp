#include "pc/xdg_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* PROGRAM_DIR = "dorvane";
constexpr mode_t PRIVATE_DIRECTORY = 0700;

bool absolute(const char* path)
{
    return path && path[0] == '/';
}

// Each base's variable and its default under the home directory.
struct BaseDirectory {
    const char* variable;
    const char* under_home;
};

BaseDirectory base_directory(XdgBase base)
{
    switch (base) {
    case XdgBase::config:
        return {"XDG_CONFIG_HOME", ".config"};
    case XdgBase::state:
        return {"XDG_STATE_HOME", ".local/state"};
    case XdgBase::data:
        break;
    }
    return {"XDG_DATA_HOME", ".local/share"};
}

}  // namespace

bool xdg_file_path(XdgBase base, const char* xdg_value, const char* home, const char* name, char* out, size_t size)
{
    if (size > 0)
        out[0] = '\0';
    int written = -1;
    if (absolute(xdg_value))
        written = std::snprintf(out, size, "%s/%s/%s", xdg_value, PROGRAM_DIR, name);
    else if (absolute(home))
        written = std::snprintf(out, size, "%s/%s/%s/%s", home, base_directory(base).under_home, PROGRAM_DIR, name);
    if (written < 0 || static_cast<size_t>(written) >= size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    return true;
}

bool xdg_user_file(XdgBase base, const char* name, char* out, size_t size)
{
    const char* home = std::getenv("HOME");
    if (!absolute(home)) {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return xdg_file_path(base, std::getenv(base_directory(base).variable), home, name, out, size);
}

bool xdg_make_parent_directories(const char* path, FileProblem& problem)
{
    problem = FileProblem{};
    char directory[SAFE_FILE_PATH_BYTES];
    if (std::snprintf(directory, sizeof directory, "%s", path) >= static_cast<int>(sizeof directory)) {
        problem.what = "the path is too long";
        return false;
    }
    char* last = std::strrchr(directory, '/');
    // A bare name or a file directly under the root has no directory to make.
    if (!last || last == directory)
        return true;
    *last = '\0';
    // Each level from the top down; one that exists (a directory, or a link
    // to one) is passed, one that is missing is made.
    for (char* slash = std::strchr(directory + 1, '/');; slash = std::strchr(slash + 1, '/')) {
        // Cuts the string at this level for the calls below; the slash is put back before the next
        // one. For /home/u/.config/dorvane the levels are /home, /home/u, /home/u/.config and the
        // whole.
        if (slash)
            *slash = '\0';
        struct stat info {};
        if (stat(directory, &info) != 0) {
            // EEXIST is accepted because another process may make the directory between the stat
            // and the mkdir.
            if (errno != ENOENT || (mkdir(directory, PRIVATE_DIRECTORY) != 0 && errno != EEXIST)) {
                problem.what = "cannot make the directory";
                problem.error = errno;
                return false;
            }
        } else if (!S_ISDIR(info.st_mode)) {
            problem.what = "not a directory on the way";
            problem.exists = true;
            return false;
        }
        // No slash was left, so the level just handled was the full directory.
        if (!slash)
            return true;
        *slash = '/';
    }
}
