// Temporary: the window backend is not built yet; its own file replaces this.
#include <cstdio>

#include "devices/backend.h"

const Backend* sdl_backend_open(const HostOptions&)
{
    std::fprintf(stderr, "dorvane: the window backend is not built yet\n");
    return nullptr;
}
