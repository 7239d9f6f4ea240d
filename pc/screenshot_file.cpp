// A screenshot saved to a file by the rules of safe_file.h, whichever
// encoder host_write_screenshot is (libpng natively, the browser's in the
// web build).
#include <cstdio>

#include "pc/host.h"
#include "pc/safe_file.h"

bool host_save_screenshot(const char* path, FileProblem* problem)
{
    FileProblem ignored;
    FileProblem& why = problem ? *problem : ignored;
    SafeWrite write;
    std::FILE* out = safe_write_begin(write, path);
    if (!out) {
        why = write.problem;
        return false;
    }
    // A half-written picture never replaces what was there.
    if (!host_write_screenshot(out)) {
        safe_write_cancel(write);
        why = {"cannot make the picture", 0, true};
        return false;
    }
    if (!safe_write_commit(write)) {
        why = write.problem;
        return false;
    }
    return true;
}
