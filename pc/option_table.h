// The command line as tables: each side (the host's in pc/host_options.cpp,
// the game's beside the game) lists its options once, and the parser, the
// --help lines and the man page's options section are all read from them.
// A new option is one entry in its side's table.
#pragma once

#include <cstddef>
#include <cstdio>

struct OptionEntry {
    const char* name;      // "--seed"
    const char* argument;  // the value's name in the help ("N"); nullptr: the option takes none
    const char* help;      // one line of --help, lower case, no full stop
    // Puts the value (nullptr for an option without one) into the side's
    // options. Returns nullptr when taken; otherwise the complaint that the
    // one line on stderr prints before the value ("--seed takes a number
    // from 0 to 65535, not").
    const char* (*take)(void* options, const char* value);
    // More for the man page, after the help line (plain sentences; nullptr: none).
    const char* manual = nullptr;
    // The value may be left out: the next argument is taken as the value
    // unless it is an option too (take then gets nullptr).
    bool value_optional = false;
};

// One side's options: its entries and what they fill in.
struct OptionTable {
    const char* heading = nullptr;  // "Machine options", "Game options": in --help and the man page
    const OptionEntry* entries = nullptr;
    size_t count = 0;
    void* options = nullptr;
};

template <size_t N>
constexpr OptionTable option_table(const char* heading, const OptionEntry (&entries)[N], void* options)
{
    return {heading, entries, N, options};
}

// Takes every argument that begins with "--" out through the tables (the
// first table that names it); the others are left, argv[0] first, in
// rest_argv (valid until the next call). On a bad command line prints one
// line to stderr and returns false (the caller exits with code 2).
bool options_parse(int argc, char** argv, const OptionTable* tables, size_t table_count, int& rest_argc,
                   char**& rest_argv);

// --help's lines for the tables: each heading, then "  --name ARG   help".
void options_write_help(std::FILE* out, const OptionTable* tables, size_t table_count);
// The man page's options section (roff, without its .SH line): each heading
// as a subsection, each entry as a tagged paragraph.
void options_write_manual(std::FILE* out, const OptionTable* tables, size_t table_count);
