// The asset compiler's command registry. Each source file under tools/assets/
// defines its subcommands as static AssetCommand objects; main() dispatches on
// the first argument. Commands return 0 on success and 2 after printing one
// line to stderr for bad input.
#pragma once

#include <span>

struct AssetCommand {
    const char* name;
    const char* usage;                  // e.g. "decode-picture STREAM OUT"
    int (*run)(int argc, char** argv);  // argv[0] is the command name
    AssetCommand(const char* name_, const char* usage_, int (*run_)(int, char**));
};

// Every registered command, in registration order.
std::span<const AssetCommand* const> asset_commands();
