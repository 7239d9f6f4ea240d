// Wall time of a headless run that waits out the title's 30 seconds of
// virtual time, goes through the fades into the menu and quits. The goal is
// well under a second of wall time per run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void BM_TitleWaitThirtyVirtualSeconds(benchmark::State& state)
{
    const std::string script = "/tmp/dorvane_title_wait_bench.txt";
    std::ofstream(script) << "wait 33000\nkey F10\n";
    const std::string command = std::string("'") + DORVANE_EXE + "' --headless --seed 7 --hsc /tmp/dorvane_bench.hsc --script " +
                                script + " >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the run failed");
    }
}
BENCHMARK(BM_TitleWaitThirtyVirtualSeconds)->Unit(benchmark::kMillisecond);

}  // namespace
