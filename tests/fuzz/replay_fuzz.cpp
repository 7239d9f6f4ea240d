// Any bytes as a replay file: the loader refuses it with one line (run with
// -close_fd_mask=2) and leaves the options as they were, or takes it with
// options inside their ranges and a private highscore copy.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "tests/fuzz/replay_load_check.h"

namespace {

std::string file_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    file_path = std::string(dir) + "/dorvane-replay-fuzz." + std::to_string(::getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* out = std::fopen(file_path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size)
        std::abort();
    std::fclose(out);

    check_replay_load(file_path.c_str(), true);
    ::unlink(file_path.c_str());
    return 0;
}
