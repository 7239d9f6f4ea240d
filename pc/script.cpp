// The input script at run time: the parsed timeline (pc/script.h) is
// anchored at the virtual time of the load and its input goes through the
// same door a player's input takes (host_input), so a script drives the game exactly as a
// player would, in either backend.
#include <cstdio>

#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/printable.h"
#include "pc/safe_file.h"
#include "pc/script.h"

namespace {

uint64_t origin_us = 0;
uint32_t next_event = 0;
// The script is over only when its time has passed, so that a trailing
// `wait` lets the game run on before a headless machine closes.
bool ended = false;

constexpr size_t PROBLEM_CHARS = 160;

void report(const ScriptEvent& event, const char* what, const char* file, const FileProblem* problem = nullptr)
{
    char why[PROBLEM_CHARS] = "";
    if (problem && problem->what) {
        why[0] = ':';
        why[1] = ' ';
        file_problem_text(*problem, why + 2, sizeof why - 2);
    }
    std::fprintf(stderr, "dorvane: %s:%u: %s %s%s\n", script_name(), event.line, what, Printable(file).c_str(), why);
}

void write_state(const ScriptEvent& event)
{
    const char* file = script_text(event.text);
    const StateWriter state_writer = machine_state_writer_get();
    if (!state_writer) {
        report(event, "no game state to write to", file);
        return;
    }
    SafeWrite write;
    std::FILE* out = safe_write_begin(write, file);
    if (!out) {
        report(event, "cannot write the state file", file, &write.problem);
        return;
    }
    state_writer(out);
    if (!safe_write_commit(write))
        report(event, "cannot write the state file", file, &write.problem);
}

void run(const ScriptEvent& event)
{
    switch (event.action) {
    case ScriptAction::input:
        host_input(event.input);
        break;
    case ScriptAction::shot: {
        FileProblem problem;
        if (!host_save_screenshot(script_text(event.text), &problem))
            report(event, "cannot write the screenshot", script_text(event.text), &problem);
        break;
    }
    case ScriptAction::state:
        write_state(event);
        break;
    }
}

}  // namespace

bool script_load(const char* path)
{
    next_event = 0;
    ended = false;
    FileProblem problem;
    std::FILE* in = safe_read_open(path, SCRIPT_MAX_FILE_BYTES, problem);
    if (!in) {
        char why[PROBLEM_CHARS];
        std::fprintf(stderr, "dorvane: %s: cannot open the script: %s\n", Printable(path).c_str(),
                     file_problem_text(problem, why, sizeof why));
        script_clear();
        return false;
    }
    const bool parsed = script_parse(path, in);
    std::fclose(in);
    origin_us = pc_now_us();
    return parsed;
}

uint64_t script_next_time_us()
{
    const auto events = script_events();
    if (next_event < events.size())
        return origin_us + events[next_event].offset_us;
    return ended ? UINT64_MAX : origin_us + script_length_us();
}

void script_run_due(uint64_t now_us)
{
    // The index moves on before an event runs: a close request or a state
    // writer that polls the machine may bring the core back here.
    const auto events = script_events();
    while (next_event < events.size() && origin_us + events[next_event].offset_us <= now_us)
        run(events[next_event++]);
    if (next_event >= events.size() && origin_us + script_length_us() <= now_us)
        ended = true;
}

bool script_done()
{
    return ended;
}
