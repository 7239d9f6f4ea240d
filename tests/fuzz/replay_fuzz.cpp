// Any bytes as a replay file: the loader refuses it with one line (run with
// -close_fd_mask=2) and leaves the options as they were, or takes it with
// options inside their ranges and a private highscore copy.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "pc/host.h"
#include "pc/replay.h"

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

    static char program[] = "dorvane";
    static char* argv[] = {program, nullptr};
    HostOptions options;
    options.game_argc = 1;
    options.game_argv = argv;
    const HostOptions before = options;
    if (!replay_load(file_path.c_str(), options)) {
        if (options.hsc_path != before.hsc_path || options.replay_path != nullptr)
            std::abort();
    } else {
        if (!options.replay_path || !options.hsc_path || options.far_heap_bytes > 0xA0000 || options.game_argc < 1 ||
            options.game_argv[options.game_argc] != nullptr)
            std::abort();
        for (int i = 0; i < options.game_argc; ++i)
            if (!options.game_argv[i])
                std::abort();
    }
    ::unlink(file_path.c_str());
    return 0;
}
