// The command line read through the option tables, and the tables written
// out as --help lines and as the man page's options section.
#include "pc/option_table.h"

#include <cctype>
#include <cstring>

#include "pc/printable.h"

namespace {

constexpr int MAX_REST_ARGS = 255;     // the game's own arguments, argv[0] included
constexpr int HELP_NAME_COLUMNS = 19;  // "--solve-limit S" and a gap

bool fail(const char* what, const char* arg)
{
    std::fprintf(stderr, "dorvane: %s: %s\n", what, Printable(arg).c_str());
    return false;
}

// Text for roff: a backslash and a minus sign spelled as roff wants them, and
// a line never starting as a request.
void write_roff_text(std::FILE* out, const char* text)
{
    if (*text == '.' || *text == '\'')
        std::fputs("\\&", out);
    for (const char* c = text; *c; ++c) {
        if (*c == '\\')
            std::fputs("\\e", out);
        else if (*c == '-')
            std::fputs("\\-", out);
        else
            std::fputc(*c, out);
    }
}

}  // namespace

bool options_parse(int argc, char** argv, const OptionTable* tables, size_t table_count, int& rest_argc,
                   char**& rest_argv)
{
    static char* remaining[MAX_REST_ARGS + 1];
    int kept = 0;
    remaining[kept++] = argc > 0 ? argv[0] : const_cast<char*>("dorvane");

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) != 0) {
            if (kept >= MAX_REST_ARGS)
                return fail("too many arguments", arg);
            remaining[kept++] = argv[i];
            continue;
        }
        const OptionTable* side = nullptr;
        const OptionEntry* entry = nullptr;
        for (size_t t = 0; t < table_count && !entry; ++t) {
            for (size_t e = 0; e < tables[t].count && !entry; ++e) {
                if (std::strcmp(tables[t].entries[e].name, arg) == 0) {
                    side = &tables[t];
                    entry = &tables[t].entries[e];
                }
            }
        }
        if (!entry)
            return fail("unknown option", arg);
        const char* value = nullptr;
        if (entry->argument && entry->value_optional) {
            if (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                value = argv[++i];
        } else if (entry->argument) {
            if (i + 1 >= argc)
                return fail("option needs a value", arg);
            value = argv[++i];
        }
        if (const char* complaint = entry->take(side->options, value))
            return fail(complaint, value ? value : arg);
    }
    remaining[kept] = nullptr;
    rest_argc = kept;
    rest_argv = remaining;
    return true;
}

void options_write_help(std::FILE* out, const OptionTable* tables, size_t table_count)
{
    for (size_t t = 0; t < table_count; ++t) {
        std::fprintf(out, "%s%s:\n", t > 0 ? "\n" : "", tables[t].heading);
        for (size_t e = 0; e < tables[t].count; ++e) {
            const OptionEntry& entry = tables[t].entries[e];
            char name[64];
            std::snprintf(name, sizeof name, "%s%s%s", entry.name, entry.argument ? " " : "",
                          entry.argument ? entry.argument : "");
            std::fprintf(out, "  %-*s%s%s\n", HELP_NAME_COLUMNS - 1, name,
                         std::strlen(name) >= HELP_NAME_COLUMNS - 1 ? " " : "", entry.help);
        }
    }
}

void options_write_manual(std::FILE* out, const OptionTable* tables, size_t table_count)
{
    for (size_t t = 0; t < table_count; ++t) {
        std::fputs(".SS ", out);
        write_roff_text(out, tables[t].heading);
        std::fputc('\n', out);
        for (size_t e = 0; e < tables[t].count; ++e) {
            const OptionEntry& entry = tables[t].entries[e];
            std::fputs(entry.argument ? ".TP\n.BI " : ".TP\n.B ", out);
            write_roff_text(out, entry.name);
            if (entry.argument) {
                std::fputs(" \" ", out);
                write_roff_text(out, entry.argument);
                std::fputc('"', out);
            }
            std::fputc('\n', out);
            // The help line as a sentence.
            std::fputc(std::toupper(static_cast<unsigned char>(entry.help[0])), out);
            write_roff_text(out, entry.help + 1);
            std::fputs(".\n", out);
            if (entry.manual) {
                write_roff_text(out, entry.manual);
                std::fputc('\n', out);
            }
        }
    }
}
