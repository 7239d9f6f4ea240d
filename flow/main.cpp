// The executable: the harness's command line, the machine, then the game.
#include <cstdio>

#include "flow/startup.h"
#include "pc/host.h"

int main(int argc, char** argv)
{
    if (!host_parse_options(argc, argv, host_options))
        return 2;
    return dorvane_main(host_options);
}
