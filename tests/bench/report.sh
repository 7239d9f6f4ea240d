#!/usr/bin/env bash
# The performance report: builds a release build (build-bench/) and prints,
# from one run on this machine, the figures of "Performance" in README.md with
# the median of several runs, then a table of figure, value, goal, met.
#   tests/bench/report.sh            5 runs of each window and headless figure
#   tests/bench/report.sh --runs N   N runs instead
# The window figures come from the real window backend on a virtual X display
# (an Xvfb of our own) with SDL's dummy audio driver, driven by a script in
# real time. Processor use is the game process's own user + system time
# (summed over its threads from /proc/PID/task/*/schedstat) over the wall
# time of the sample, so other work on the machine does not count.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

runs=5
if [ "${1:-}" = "--runs" ] && [ -n "${2:-}" ]; then
    runs=$2
fi
case "$runs" in '' | *[!0-9]* | 0) echo "report.sh: --runs wants a positive number" >&2; exit 2 ;; esac

. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="xvfb xauth" dorvane_ensure_packages

echo "Building the release build in build-bench/ ..."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j8 --target dorvane dorvane_bench dorvane_wake_floor >/dev/null
exe=$root/build-bench/dorvane
bench=$root/build-bench/tests/bench/dorvane_bench
wake_floor=$root/build-bench/tests/bench/dorvane_wake_floor

work=$(mktemp -d /tmp/dorvane-report.XXXXXX)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# ---- helpers --------------------------------------------------------------------
now_us() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000000 + 10#${t#*.} )); }
# Nanoseconds of processor time of every thread of the process.
cpu_ns() {
    local sum=0 file v
    for file in /proc/"$1"/task/*/schedstat; do
        if read -r v _ < "$file" 2>/dev/null; then sum=$((sum + v)); fi
    done
    echo "$sum"
}
sum() { awk '{ s += $1 } END { print s + 0 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The value after "key=" in a file of trace lines.
trace_value() { grep -o "$1=[0-9.]*" "$2" | head -n 1 | cut -d= -f2; }

# ---- the window runs -------------------------------------------------------------
# Timeline (virtual time follows the wall clock): the title is skipped at
# 1.5 s; the menu waits until 11 s; F1 starts Game A, whose stage is played
# (the cursor and the mouse move twice a second, a pick every two seconds)
# until P pauses it at 21 s; Space resumes it at 31 s; F10 surrenders at 34 s;
# the result and highscore screens pass; F10 in the menu quits.
menu_sample=(4.5 10.5)
stage_sample=(14.0 20.0)
pause_sample=(24.0 30.0)
hwm_at=33.5
window_script=$work/window.txt
{
    echo "wait 1500"; echo "key Space"
    echo "wait 9460"; echo "key F1"
    echo "wait 1960"
    for i in $(seq 0 15); do
        echo "mouse $((40 + i * 16)) $((60 + (i % 4) * 20))"
        if [ $((i % 4)) -eq 3 ]; then echo "key Space"; else echo "key Right"; fi
        echo "wait 460"
    done
    echo "key p"
    echo "wait 9960"; echo "key Space"
    echo "wait 2960"; echo "key F10"
    echo "wait 3000"; echo "key Space"
    echo "wait 3000"; echo "key Space"
    echo "wait 3000"; echo "key F10"
} > "$window_script"

start_xvfb() {
    local fifo=$work/display
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$fifo" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    local number
    read -r -t 10 number < "$fifo" || { echo "report.sh: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$number
}

# Waits until the wall clock is start_us + seconds.
sleep_until() {
    local target=$(( $1 + $(awk -v s="$2" 'BEGIN { printf "%d", s * 1000000 }') ))
    local left
    while left=$(( target - $(now_us) )); [ "$left" -gt 0 ]; do
        sleep "$(awk -v us="$left" 'BEGIN { printf "%.3f", (us > 50000 ? 50000 : us) / 1e6 }')"
    done
}

# Percent of a core between two moments of a run.
sample_cpu() {
    local pid=$1 start_us=$2 from=$3 to=$4 wall_a cpu_a wall_b cpu_b
    sleep_until "$start_us" "$from"
    wall_a=$(now_us); cpu_a=$(cpu_ns "$pid")
    sleep_until "$start_us" "$to"
    wall_b=$(now_us); cpu_b=$(cpu_ns "$pid")
    awk -v c=$((cpu_b - cpu_a)) -v w=$((wall_b - wall_a)) 'BEGIN { printf "%.3f\n", c / (w * 1000) * 100 }'
}

window_run() {
    local n=$1 err=$work/window$1.err start_us pid
    start_us=$(now_us)
    ( exec env DORVANE_TRACE=1 SDL_AUDIODRIVER=dummy "$exe" --seed 7 --hsc "$work/window.hsc" \
        --script "$window_script" ADLIB 2> "$err" ) &
    pid=$!
    sample_cpu "$pid" "$start_us" "${menu_sample[@]}" >> "$work/menu_cpu"
    sample_cpu "$pid" "$start_us" "${stage_sample[@]}" >> "$work/stage_cpu"
    sample_cpu "$pid" "$start_us" "${pause_sample[@]}" >> "$work/pause_cpu"
    sleep_until "$start_us" "$hwm_at"
    awk '/^VmHWM:/ { print $2 / 1024 }' /proc/"$pid"/status >> "$work/hwm_mb"
    if ! wait "$pid"; then
        echo "report.sh: window run $n failed:" >&2; cat "$err" >&2; exit 1
    fi
    local first
    first=$(trace_value first_frame_wall_us "$err")
    awk -v f="$first" -v s="$start_us" 'BEGIN { printf "%.1f\n", (f - s) / 1000 }' >> "$work/first_frame_ms"
    trace_value retraces "$err" >> "$work/retraces"
    trace_value on_time "$err" >> "$work/on_time"
    trace_value latest_us "$err" >> "$work/latest_us"
    trace_value queue_min_ms "$err" >> "$work/queue_min_ms"
    trace_value queue_max_ms "$err" >> "$work/queue_max_ms"
    trace_value found_empty "$err" >> "$work/found_empty"
    echo "  window run $n: menu $(tail -n 1 "$work/menu_cpu") %, stage $(tail -n 1 "$work/stage_cpu") %," \
         "pause $(tail -n 1 "$work/pause_cpu") %, peak $(tail -n 1 "$work/hwm_mb") MB," \
         "first frame $(tail -n 1 "$work/first_frame_ms") ms"
}

start_xvfb
echo "Window runs on $DISPLAY ($runs, about 45 s each) ..."
for n in $(seq 1 "$runs"); do
    window_run "$n"
done

# ---- the host's floor ------------------------------------------------------------
# What waking at every retrace with a window and an SDL audio device costs on
# this machine with nothing emulated (tests/bench/floor/wake_floor.cpp): the
# part of the waiting figures that no work of the game's can remove.
echo "Wake-up floor runs ($runs, 10 s each) ..."
for n in $(seq 1 "$runs"); do
    start_us=$(now_us)
    ( exec env SDL_AUDIODRIVER=dummy "$wake_floor" 10 ) &
    pid=$!
    sample_cpu "$pid" "$start_us" 2.0 8.0 >> "$work/floor_cpu"
    if ! wait "$pid"; then echo "report.sh: the wake-up floor run $n failed" >&2; exit 1; fi
    echo "  wake-up floor run $n: $(tail -n 1 "$work/floor_cpu") %"
done

# ---- headless speed --------------------------------------------------------------
# A long session without a player: ten games (Game A and B by turns), each
# stage left running for a minute and then surrendered with F10, through the
# result and highscore screens back to the menu.
headless_script=$work/headless.txt
{
    echo "wait 1500"; echo "key Space"; echo "wait 4000"
    for game in $(seq 0 9); do
        if [ $((game % 2)) -eq 0 ]; then echo "key F1"; else echo "key F2"; fi
        echo "wait 60000"; echo "key F10"
        echo "wait 3000"; echo "key Space"
        echo "wait 3000"; echo "key Space"
        echo "wait 3000"
    done
    echo "key F10"
} > "$headless_script"
# Virtual length of the script: its waits and 40 ms per key.
headless_virtual_s=$(awk '$1 == "wait" { ms += $2 } $1 == "key" { ms += 40 } END { printf "%.3f", ms / 1000 }' "$headless_script")
echo "Headless runs ($runs, ${headless_virtual_s} virtual seconds each) ..."
for n in $(seq 1 "$runs"); do
    TIMEFORMAT='%3U %3S %3R'
    { time "$exe" --headless --seed 7 --hsc "$work/headless.hsc" --script "$headless_script" ADLIB \
        > /dev/null 2> "$work/headless.err"; } 2> "$work/headless.time"
    read -r user_s sys_s wall_s < "$work/headless.time"
    awk -v v="$headless_virtual_s" -v u="$user_s" -v s="$sys_s" 'BEGIN { printf "%.0f\n", v / (u + s) }' >> "$work/headless_x"
    echo "  headless run $n: $user_s s user, $sys_s s system, $wall_s s wall"
done

# ---- the benchmark programs ------------------------------------------------------
echo "Benchmarks (music, rules; $runs repetitions) ..."
"$bench" --benchmark_filter='BM_OneSecondOfStageSong|BM_FindJoinablePairNoPair|BM_GenerateBoard/1/' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv > "$work/bench.csv" 2> /dev/null
# cpu_time of the median row of a benchmark, in the unit the benchmark reports.
# (With one repetition there is no median row: the run's own row.)
bench_median() {
    awk -F, -v median="\"$1_median\"" -v plain="\"$1\"" \
        '$1 == median { m = $4 } $1 == plain { p = $4 } END { print (m != "") ? m : p }' "$work/bench.csv"
}
music_ms=$(bench_median BM_OneSecondOfStageSong)
pair_a_us=$(bench_median BM_FindJoinablePairNoPair/0)
pair_b_us=$(bench_median BM_FindJoinablePairNoPair/1)
board_a_us=$(bench_median BM_GenerateBoard/1/0)
board_b_us=$(bench_median BM_GenerateBoard/1/1)

# ---- the table -------------------------------------------------------------------
menu_cpu=$(median < "$work/menu_cpu")
stage_cpu=$(median < "$work/stage_cpu")
pause_cpu=$(median < "$work/pause_cpu")
floor_cpu=$(median < "$work/floor_cpu")
hwm_mb=$(sort -g "$work/hwm_mb" | tail -n 1)
first_ms=$(median < "$work/first_frame_ms")
headless_x=$(median < "$work/headless_x")
retraces=$(sum < "$work/retraces")
on_time=$(sum < "$work/on_time")
latest_ms=$(sort -g "$work/latest_us" | tail -n 1 | awk '{ printf "%.1f", $1 / 1000 }')
queue_min=$(sort -g "$work/queue_min_ms" | head -n 1)
queue_max=$(sort -g "$work/queue_max_ms" | tail -n 1)
empties=$(sum < "$work/found_empty")
music_pct=$(awk -v ms="$music_ms" 'BEGIN { printf "%.2f", ms / 10 }')
pacing_pct=$(awk -v a="$on_time" -v b="$retraces" 'BEGIN { printf "%.2f", b ? 100 * a / b : 0 }')

row() {  # figure, value, goal, met (1/0)
    printf '%-48s %-22s %-20s %s\n' "$1" "$2" "$3" "$([ "$4" = 1 ] && echo met || echo 'NOT MET')"
}
le() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
ge() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b) ? 1 : 0 }'; }

echo
echo "DORVANE performance, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $runs runs; window: Xvfb, SDL_AUDIODRIVER=dummy, ADLIB"
echo
printf '%-48s %-22s %-20s %s\n' "figure" "value" "goal" "met"
row "CPU while the menu waits (music on)" "$menu_cpu % of a core" "<= 1.5 %" "$(le "$menu_cpu" 1.5)"
row "CPU during a stage (music on)" "$stage_cpu % of a core" "<= 3 %" "$(le "$stage_cpu" 3)"
row "CPU while the pause waits (music on)" "$pause_cpu % of a core" "<= 1.5 %" "$(le "$pause_cpu" 1.5)"
printf '%-48s %-22s %-20s %s\n' "  of which the host's wake-up floor" "$floor_cpu % of a core" "(nothing emulated)" "-"
row "peak resident memory over a stage (VmHWM)" "$hwm_mb MB" "<= 30 MB" "$(le "$hwm_mb" 30)"
row "start to the first frame on the window" "$first_ms ms" "<= 150 ms" "$(le "$first_ms" 150)"
row "headless speed (10 surrendered games)" "${headless_x} x real time" ">= 300 x" "$(ge "$headless_x" 300)"
row "OPL2 + speaker audio, one second rendered" "$music_pct % of a core" "< 2 %" "$(le "$music_pct" 1.999)"
row "retraces shown within 16.7 ms" "$on_time / $retraces ($pacing_pct %)" "all" "$([ "$on_time" = "$retraces" ] && echo 1 || echo 0)"
row "  latest retrace's frame" "$latest_ms ms" "(<= 16.7 ms)" "$(le "$latest_ms" 16.7)"
row "audio queue depth, least" "$queue_min ms (empty ${empties}x)" "> 0, never empty" "$([ "$empties" = 0 ] && echo 1 || echo 0)"
row "audio queue depth, most" "$queue_max ms" "<= 40 ms" "$(le "$queue_max" 40)"
row "find_joinable_pair, full board, no pair (A/B)" "$pair_a_us / $pair_b_us us" "< 500 us (a tick)" "$(le "$(printf '%s\n%s\n' "$pair_a_us" "$pair_b_us" | sort -g | tail -n 1)" 500)"
row "generate_board, stage 1 (A/B)" "$board_a_us / $board_b_us us" "< 55 ms (a tick)" "$(le "$(printf '%s\n%s\n' "$board_a_us" "$board_b_us" | sort -g | tail -n 1)" 55000)"
