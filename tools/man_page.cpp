// dorvane-man-page TEMPLATE OUT
// Writes the man page: TEMPLATE with its marker line replaced by the options
// section, written from the host's and the game's option tables, so that the
// page names exactly the options the program takes.
#include <cstdio>
#include <cstring>

#include "flow/game_options.h"
#include "pc/host.h"

namespace {

constexpr const char* MARKER = ".\\\" @OPTIONS@";

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dorvane-man-page TEMPLATE OUT\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "r");
    if (!in) {
        std::fprintf(stderr, "dorvane-man-page: cannot read %s\n", argv[1]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "dorvane-man-page: cannot write %s\n", argv[2]);
        std::fclose(in);
        return 2;
    }
    const OptionTable tables[] = {host_option_table(), game_option_table()};
    bool marked = false;
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        if (std::strncmp(line, MARKER, std::strlen(MARKER)) == 0) {
            options_write_manual(out, tables, 2);
            marked = true;
        } else {
            std::fputs(line, out);
        }
    }
    std::fclose(in);
    const bool written = std::fclose(out) == 0;
    if (!marked || !written) {
        std::fprintf(stderr, "dorvane-man-page: %s\n", !marked ? "the template has no options marker" : "write failed");
        std::remove(argv[2]);
        return 2;
    }
    return 0;
}
