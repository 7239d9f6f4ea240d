#include "asset_tool.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int max_commands = 64;
const AssetCommand* commands[max_commands];
int command_count = 0;
}

AssetCommand::AssetCommand(const char* name_, const char* usage_, int (*run_)(int, char**))
    : name(name_), usage(usage_), run(run_)
{
    if (command_count < max_commands)
        commands[command_count++] = this;
}

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (int i = 0; i < command_count; ++i)
            if (std::strcmp(commands[i]->name, argv[1]) == 0)
                return commands[i]->run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "%s: %s%s\n", argc >= 2 ? argv[1] : "dorvane-assets",
                 argc >= 2 ? "unknown command" : "no command given", "; commands:");
    for (int i = 0; i < command_count; ++i)
        std::fprintf(stderr, "  dorvane-assets %s\n", commands[i]->usage);
    return 2;
}
