// Wall time of headless runs of the game flow. The first waits out the
// title's 30 seconds of virtual time, goes through the fades into the menu
// and quits; the goal is well under a second of wall time per run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void BM_TitleWaitThirtyVirtualSeconds(benchmark::State& state)
{
    const std::string script = "/tmp/dorvane_title_wait_bench.txt";
    std::ofstream(script) << "wait 33000\nkey F10\n";
    const std::string command = std::string("'") + DORVANE_EXE +
        "' --headless --seed 7 --hsc /tmp/dorvane_bench.hsc --script " + script + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_TitleWaitThirtyVirtualSeconds)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A stage with the left mouse button held over an empty cell for 60 s of
// virtual time: the play loop must idle between passes, not spin. The goal
// is the same as for an idle stage, well under a second of wall time.
void BM_HeldButtonOverAnEmptyCell(benchmark::State& state)
{
    const std::string script = "/tmp/dorvane_held_button_bench.txt";
    std::ofstream(script) << "wait 100\nkey Space\nwait 4000\nkey F1\nwait 3600\nmouse 152 106\npress left\n"
                             "wait 60000\nrelease left\nwait 100\n";
    const std::string command = std::string("'") + DORVANE_EXE +
        "' --headless --seed 7 --hsc /tmp/dorvane_bench.hsc --script " + script + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_HeldButtonOverAnEmptyCell)->Unit(benchmark::kMillisecond);

}  // namespace
