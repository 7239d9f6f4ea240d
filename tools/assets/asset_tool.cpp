// The command registry, kept apart from main() so that the test program can
// link the asset code (encoders, PNG files) without the tool's entry point.
#include "asset_tool.h"

namespace {
constexpr int max_commands = 64;
const AssetCommand* commands[max_commands];
int command_count = 0;
}  // namespace

AssetCommand::AssetCommand(const char* name_, const char* usage_, int (*run_)(int, char**))
    : name(name_), usage(usage_), run(run_)
{
    if (command_count < max_commands)
        commands[command_count++] = this;
}

std::span<const AssetCommand* const> asset_commands()
{
    return {commands, static_cast<size_t>(command_count)};
}
