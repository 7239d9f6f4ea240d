#include "asset_tool.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const AssetCommand* command : asset_commands())
            if (std::strcmp(command->name, argv[1]) == 0)
                return command->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "%s: %s%s\n", argc >= 2 ? argv[1] : "dorvane-assets",
                 argc >= 2 ? "unknown command" : "no command given", "; commands:");
    for (const AssetCommand* command : asset_commands())
        std::fprintf(stderr, "  dorvane-assets %s\n", command->usage);
    return 2;
}
