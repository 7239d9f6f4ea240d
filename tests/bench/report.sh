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
# time of the sample, so other work on the machine does not count; wake-ups
# are the times its threads were put on a processor (schedstat's run count),
# for all threads and for the main and SDL's audio thread apart.
# Side by side, in the same rounds (each round: the game, the DOS emulator,
# the host's floor), on the same Xvfb with the same dummy audio: Debian's
# dosbox at its default cycles running a program of ours that polls the
# keyboard (tests/bench/floor/poll_keys.asm, built with nasm), as a DOS game
# waits for a key; the ratios of the game's figures to it are printed. The
# latencies (key to changed pixel, click to marked stone) are measured the
# same way in the game and in the DOS emulator, by turns.
# Key to pixel is measured beside the DOS emulator and the build before the
# pacing change (built from the repository's history in
# build-bench/before-pacing/). The window runs are repeated with a real
# sound server (PulseAudio with a null sink, started here), saying which
# wake-ups are ours and which SDL's. The sound under load for ten minutes is
# tests/soak/loaded_window.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

runs=5
if [ "${1:-}" = "--runs" ] && [ -n "${2:-}" ]; then
    runs=$2
fi
case "$runs" in '' | *[!0-9]* | 0) echo "report.sh: --runs wants a positive number" >&2; exit 2 ;; esac

. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="xvfb xauth dosbox nasm time libxtst-dev pulseaudio pulseaudio-utils" dorvane_ensure_packages

echo "Building the release build in build-bench/ ..."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j6 --target dorvane dorvane_bench dorvane_wake_floor dorvane_key_to_pixel >/dev/null
exe=$root/build-bench/dorvane

# The build before the sound device paced the window (the machine then ran
# ahead of the wall clock by up to a device buffer): the change "Let the
# sound device pace the window" is 753bed6; its parent, from the
# repository's own history, is built once in build-bench/before-pacing/
# (its tree unpacked there by git archive, a temporary copy of no checkout)
# for the key-to-pixel figure side by side.
before_pacing_commit=$(git rev-parse --verify --quiet '753bed6^{commit}^' || true)
before_pacing_exe=""
if [ -n "$before_pacing_commit" ]; then
    before_dir=$root/build-bench/before-pacing
    if [ ! -x "$before_dir/build/dorvane" ] || [ "$(cat "$before_dir/commit" 2>/dev/null)" != "$before_pacing_commit" ]; then
        echo "Building the build before the pacing change (${before_pacing_commit:0:7}) in build-bench/before-pacing/ ..."
        rm -rf "$before_dir"
        mkdir -p "$before_dir/src"
        git archive "$before_pacing_commit" | tar -x -C "$before_dir/src"
        cmake -S "$before_dir/src" -B "$before_dir/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$before_dir/build" -j6 --target dorvane >/dev/null
        echo "$before_pacing_commit" > "$before_dir/commit"
    fi
    before_pacing_exe=$before_dir/build/dorvane
fi
bench=$root/build-bench/tests/bench/dorvane_bench
wake_floor=$root/build-bench/tests/bench/dorvane_wake_floor
key_to_pixel=$root/build-bench/tests/bench/dorvane_key_to_pixel

work=$(mktemp -d /tmp/dorvane-report.XXXXXX)
xvfb_pid=""
dos_pid=""
pulse_pid=""
cleanup() {
    if [ -n "$dos_pid" ]; then kill "$dos_pid" 2>/dev/null || true; fi
    if [ -n "$pulse_pid" ]; then kill "$pulse_pid" 2>/dev/null || true; fi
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
# One line for the process's threads now: processor nanoseconds and runs of
# all threads, of the main thread, of SDL's audio thread (SDLAudio*).
thread_snapshot() {
    local pid=$1 task ns runs comm all_ns=0 all_runs=0 main_ns=0 main_runs=0 audio_ns=0 audio_runs=0
    [ -d /proc/"$pid"/task ] || return 1
    for task in /proc/"$pid"/task/*; do
        read -r ns _ runs < "$task/schedstat" 2>/dev/null || continue
        read -r comm < "$task/comm" 2>/dev/null || comm=""
        all_ns=$((all_ns + ns)); all_runs=$((all_runs + runs))
        if [ "${task##*/}" = "$pid" ]; then main_ns=$ns; main_runs=$runs; fi
        case "$comm" in SDLAudio*) audio_ns=$((audio_ns + ns)); audio_runs=$((audio_runs + runs)) ;; esac
    done
    echo "$(now_us) $all_ns $all_runs $main_ns $main_runs $audio_ns $audio_runs"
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
    # -noreset: the server would start afresh whenever its last client goes,
    # and a program starting in that moment could not connect.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$fifo" 2> "$work/xvfb.log" &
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

# The figures of one process between two moments of a run, appended to
# $work/NAME_cpu, _main_cpu, _audio_cpu (percent of a core) and _wakes,
# _main_wakes, _audio_wakes (a second); fails, appending nothing, when the
# process has ended before the sample's end.
sample_threads() {
    local pid=$1 start_us=$2 from=$3 to=$4 name=$5 a b
    sleep_until "$start_us" "$from"
    a=$(thread_snapshot "$pid") || return 1
    sleep_until "$start_us" "$to"
    b=$(thread_snapshot "$pid") || return 1
    echo "$a $b" | awk -v w="$work/$name" '{
        wall = ($8 - $1) / 1e6
        printf "%.3f\n", ($9 - $2) / (wall * 1e7) >> (w "_cpu")
        printf "%.3f\n", ($11 - $4) / (wall * 1e7) >> (w "_main_cpu")
        printf "%.3f\n", ($13 - $6) / (wall * 1e7) >> (w "_audio_cpu")
        printf "%.1f\n", ($10 - $3) / wall >> (w "_wakes")
        printf "%.1f\n", ($12 - $5) / wall >> (w "_main_wakes")
        printf "%.1f\n", ($14 - $7) / wall >> (w "_audio_wakes")
    }'
}
# The last line of each of a sample's files, for the progress lines.
last() { tail -n 1 "$work/$1"; }

window_run() {
    local n=$1 err=$work/window$1.err start_us pid
    start_us=$(now_us)
    ( exec env DORVANE_TRACE=1 SDL_AUDIODRIVER=dummy "$exe" --seed 7 --hsc "$work/window.hsc" \
        --script "$window_script" ADLIB 2> "$err" ) &
    pid=$!
    sample_threads "$pid" "$start_us" "${menu_sample[@]}" menu || true
    sample_threads "$pid" "$start_us" "${stage_sample[@]}" stage || true
    sample_threads "$pid" "$start_us" "${pause_sample[@]}" pause || true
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
    trace_value log_min_ms "$err" >> "$work/queue_min_ms"
    trace_value latency_max_ms "$err" >> "$work/queue_max_ms"
    trace_value found_short "$err" >> "$work/found_empty"
    echo "  game $n: menu $(last menu_cpu) % ($(last menu_wakes) wake-ups/s), stage $(last stage_cpu) %," \
         "pause $(last pause_cpu) % ($(last pause_wakes)/s), peak $(last hwm_mb) MB," \
         "first frame $(last first_frame_ms) ms"
}

# The DOS emulator waiting for a key, sampled like the floor.
dos_run() {
    local n=$1 start_us
    start_us=$(now_us)
    ( cd "$work" && exec env SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -exit POLL.COM \
        > "$work/dosbox$n.out" 2>&1 ) &
    dos_pid=$!
    local hwm=""
    if sample_threads "$dos_pid" "$start_us" 2.0 8.0 dos; then
        hwm=$(awk '/^VmHWM:/ { print $2 / 1024 }' /proc/"$dos_pid"/status 2>/dev/null || true)
    fi
    kill "$dos_pid" 2>/dev/null || true
    wait "$dos_pid" 2>/dev/null || true
    dos_pid=""
    if [ -z "$hwm" ]; then
        echo "  DOS emulator $n ended before its sample was over (left out):"; sed 's/^/    /' "$work/dosbox$n.out" | tail -n 5
        return 0
    fi
    echo "$hwm" >> "$work/dos_hwm_mb"
    echo "  DOS emulator $n: $(last dos_cpu) % ($(last dos_wakes) wake-ups/s), peak $(last dos_hwm_mb) MB"
}

# The host's floor: what waking at every retrace with a window and an SDL
# audio device costs on this machine with nothing emulated
# (tests/bench/floor/wake_floor.cpp): the part of the waiting figures that
# no work of the game's can remove.
floor_run() {
    local n=$1 start_us pid
    start_us=$(now_us)
    ( exec env SDL_AUDIODRIVER=dummy "$wake_floor" 10 ) &
    pid=$!
    sample_threads "$pid" "$start_us" 2.0 8.0 floor || true
    if ! wait "$pid"; then echo "report.sh: the wake-up floor run $n failed" >&2; exit 1; fi
    echo "  wake-up floor $n: $(last floor_cpu) % ($(last floor_wakes) wake-ups/s)"
}

# Key to the first changed pixel on the X screen (dorvane_key_to_pixel:
# XTest presses, the window polled): the game during a stage, 30 presses of
# Right and Left (the cursor moves), from 7 s on; the DOS emulator running a
# program of ours that fills the screen with the next colour on each key
# (tests/bench/floor/flip_on_key.asm).
latency_script=$work/latency.txt
{
    echo "wait 1500"; echo "key Space"
    echo "wait 2000"; echo "key F1"
    echo "wait 40000"; echo "key F10"
    echo "wait 3000"; echo "key Space"
    echo "wait 3000"; echo "key Space"
    echo "wait 3000"; echo "key F10"
} > "$latency_script"
# One round of 30 presses (KEYS as dorvane_key_to_pixel takes them), from
# 7 s into the game's stage: this build's, or EXE's; the figures appended
# to $work/FILE.
game_latency_run() {
    local n=$1 file=$2 keys=$3 game=${4:-$exe} start_us pid
    start_us=$(now_us)
    ( exec env SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" "$game" --seed 7 --hsc "$work/$file.hsc" \
        --script "$latency_script" ADLIB 2> "$work/$file$n.err" ) &
    pid=$!
    sleep_until "$start_us" 7.0
    "$key_to_pixel" DORVANE 30 "$keys" | grep -o 'median=[0-9.]* p90=[0-9.]* misses=[0-9]*' \
        >> "$work/$file" || true
    wait "$pid" || true
    echo "  ${file/_/ to pixel, } $n: $(last "$file") ms"
}
# The same in the DOS emulator running PROGRAM (in $work) with the
# settings file CONF; the figures appended to $work/NAME_dos.
dos_latency_run() {
    local n=$1 name=$2 keys=$3 program=$4 conf=$5
    ( cd "$work" && exec env SDL_AUDIODRIVER=dummy dosbox -conf "$work/$conf" -exit "$program" \
        > "$work/dos_$name$n.out" 2>&1 ) &
    dos_pid=$!
    sleep 3
    "$key_to_pixel" DOSBox 30 "$keys" | grep -o 'median=[0-9.]* p90=[0-9.]* misses=[0-9]*' \
        >> "$work/${name}_dos" || true
    kill "$dos_pid" 2>/dev/null || true
    wait "$dos_pid" 2>/dev/null || true
    dos_pid=""
    echo "  $name to pixel, DOS emulator $n: $(last "${name}_dos") ms"
}

# Click to the marked stone (the same tool, the pointer moved onto the stone
# by an absolute XTest motion, then pressed and let go): the game during a
# stage, by turns on two stones of different kinds (with --seed 7 the first
# stage's row 3 holds them in columns 5 and 10), so that each click moves
# the mark; the DOS emulator running a program of ours that fills the
# screen with the next colour on each click of the left button
# (tests/bench/floor/flip_on_click.asm), through its own mouse driver.
STONE_CLICKS=click@0.375:0.53,click@0.625:0.53

have_dos=0
if command -v dosbox > /dev/null && command -v nasm > /dev/null; then
    nasm -f bin -o "$work/POLL.COM" tests/bench/floor/poll_keys.asm
    nasm -f bin -o "$work/FLIP.COM" tests/bench/floor/flip_on_key.asm
    nasm -f bin -o "$work/FLIPCLK.COM" tests/bench/floor/flip_on_click.asm
    # Its defaults (cycles=auto), no window of its own beyond the default one.
    printf '[sdl]\nfullscreen=false\n[cpu]\ncore=auto\ncycles=auto\n' > "$work/dosbox.conf"
    # The same, but a click goes to the program at once instead of first
    # locking the mouse to the emulator's window.
    printf '[sdl]\nfullscreen=false\nautolock=false\n[cpu]\ncore=auto\ncycles=auto\n' > "$work/dosbox-click.conf"
    have_dos=1
fi

start_xvfb
echo "Rounds on $DISPLAY ($runs; each the game for about 45 s, the DOS emulator and the floor for 10 s) ..."
for n in $(seq 1 "$runs"); do
    window_run "$n"
    if [ "$have_dos" = 1 ]; then dos_run "$n"; fi
    floor_run "$n"
done
echo "Key to pixel ($runs rounds of 30 presses each) ..."
for n in $(seq 1 "$runs"); do
    game_latency_run "$n" key_game Right,Left
    if [ "$have_dos" = 1 ]; then dos_latency_run "$n" key space FLIP.COM dosbox.conf; fi
    if [ -n "$before_pacing_exe" ]; then
        game_latency_run "$n" key_before_pacing Right,Left "$before_pacing_exe"
    fi
done
echo "Click to marked stone ($runs rounds of 30 clicks each) ..."
for n in $(seq 1 "$runs"); do
    game_latency_run "$n" click_game "$STONE_CLICKS"
    if [ "$have_dos" = 1 ]; then dos_latency_run "$n" click click@0.5:0.5 FLIPCLK.COM dosbox-click.conf; fi
done

# ---- with a real sound server ------------------------------------------------------
# The same window runs and the floor with SDL's PulseAudio driver, on a
# server of our own whose null sink plays into nothing at a device's pace.
# SDL's audio thread then waits in the server's protocol loop, which wakes
# it several times a device buffer: of its wake-ups, the pulls (our
# callback: the timing trace's audio_pulls over the run) are ours, the rest
# SDL's and the server's; the main thread's are ours.
pulse_dir=$work/pulse
. tests/support/pulse_server.sh
pulse_run() {
    local n=$1 err=$work/pulse$1.err start_us pid
    start_us=$(now_us)
    ( exec env DORVANE_TRACE=1 SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$pulse_dir/native" "$exe" --seed 7 \
        --hsc "$work/pulse.hsc" --script "$window_script" ADLIB 2> "$err" ) &
    pid=$!
    sample_threads "$pid" "$start_us" "${menu_sample[@]}" pulse_menu || true
    sample_threads "$pid" "$start_us" "${stage_sample[@]}" pulse_stage || true
    sample_threads "$pid" "$start_us" "${pause_sample[@]}" pulse_pause || true
    if ! wait "$pid"; then
        echo "report.sh: window run $n with PulseAudio failed:" >&2; cat "$err" >&2; exit 1
    fi
    awk -v p="$(trace_value audio_pulls "$err")" -v s="$start_us" -v e="$(now_us)" \
        'BEGIN { printf "%.1f\n", p / ((e - s) / 1e6) }' >> "$work/pulse_pulls"
    echo "  game $n with PulseAudio: menu $(last pulse_menu_cpu) % ($(last pulse_menu_wakes) wake-ups/s," \
         "main $(last pulse_menu_main_wakes), audio thread $(last pulse_menu_audio_wakes)), stage $(last pulse_stage_cpu) %," \
         "pause $(last pulse_pause_cpu) %; $(last pulse_pulls) pulls/s"
    ( exec env SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="unix:$pulse_dir/native" "$wake_floor" 10 ) &
    pid=$!
    start_us=$(now_us)
    sample_threads "$pid" "$start_us" 2.0 8.0 pulse_floor || true
    wait "$pid" || true
    echo "  wake-up floor $n with PulseAudio: $(last pulse_floor_cpu) % ($(last pulse_floor_wakes) wake-ups/s)"
}
have_pulse=0
if start_pulse "$pulse_dir" "$work/pulse.log"; then
    have_pulse=1
    echo "With PulseAudio (a null sink; $runs rounds) ..."
    for n in $(seq 1 "$runs"); do pulse_run "$n"; done
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
    pulse_pid=""
else
    echo "  (no PulseAudio server could be started: its figures are left out)"
fi

# ---- the way out -------------------------------------------------------------------
# From a close at the title (SIGTERM: the same way out as the window's close
# button) until the process has ended.
echo "Closes ($runs) ..."
for n in $(seq 1 "$runs"); do
    ( exec env SDL_AUDIODRIVER=dummy "$exe" --seed 7 --hsc "$work/close.hsc" ADLIB 2> "$work/close$n.err" ) &
    close_pid=$!
    sleep 4
    close_start_us=$(now_us)
    kill -TERM "$close_pid"
    wait "$close_pid" || true
    echo $(( ($(now_us) - close_start_us) / 1000 )) >> "$work/close_ms"
    echo "  close $n: $(last close_ms) ms"
done

# ---- headless speed --------------------------------------------------------------
# The recorded games of tests/replays/ (whole games of the solving player:
# picks, routes and their animations, jokers, the pause, FM music), replayed
# headless at full speed, as the suite and --verify run them; and again with
# their sound written (--audio-out), which synthesises every sample. The
# figure: the games' virtual time (each recording's last moment) over the
# processor time (user + system) of the runs. A game takes a few tens of
# milliseconds, so a run replays the corpus several times over. First each
# game must end in its recorded state: a replay that stopped short would
# give a figure of nothing.
corpus=$root/tests/replays
headless_rounds=20
headless_audio_rounds=2
headless_virtual_s=0
for replay in "$corpus"/*.replay; do
    end_us=$(awk '/^[0-9]/ && $1 > t { t = $1 } END { print t + 0 }' "$replay")
    echo "wait $(( end_us / 1000 ))" > "$work/headless.txt"
    echo "state $work/headless.json" >> "$work/headless.txt"
    rm -f "$work/headless.json"
    ( cd "$work" && "$exe" --headless --replay "$replay" --script "$work/headless.txt" > /dev/null )
    if ! cmp -s "$work/headless.json" "${replay%.replay}.state.json"; then
        echo "report.sh: $(basename "$replay") did not replay to its recorded state" >&2
        exit 1
    fi
    headless_virtual_s=$(awk -v a="$headless_virtual_s" -v us="$end_us" 'BEGIN { printf "%.3f", a + us / 1e6 }')
done
# Run N: the corpus ROUNDS times headless (with --audio-out when AUDIO is
# 1); appends the speed to FILE.
headless_speed() {
    local n=$1 rounds=$2 audio=$3 file=$4 user_s sys_s wall_s
    local extra=()
    if [ "$audio" = 1 ]; then extra=(--audio-out "$work/headless.wav"); fi
    TIMEFORMAT='%3U %3S %3R'
    { time (
        cd "$work"
        for _ in $(seq 1 "$rounds"); do
            for replay in "$corpus"/*.replay; do
                "$exe" --headless --replay "$replay" "${extra[@]}" > /dev/null
            done
        done
    ); } 2> "$work/headless.time"
    read -r user_s sys_s wall_s < "$work/headless.time"
    awk -v v="$headless_virtual_s" -v n="$rounds" -v u="$user_s" -v s="$sys_s" \
        'BEGIN { if (u + s > 0) printf "%.0f\n", v * n / (u + s); else print "nan" }' >> "$work/$file"
    echo "  headless run $n$([ "$audio" = 1 ] && echo ', sound written'): $rounds x ${headless_virtual_s} virtual s" \
         "in $user_s s user, $sys_s s system, $wall_s s wall: $(last "$file") x real time"
}
echo "Headless runs ($runs; the recorded games, ${headless_virtual_s} virtual seconds a round) ..."
for n in $(seq 1 "$runs"); do
    headless_speed "$n" "$headless_rounds" 0 headless_x
    headless_speed "$n" "$headless_audio_rounds" 1 headless_audio_x
done

# ---- the largest replay accepted -------------------------------------------------
# The most lines a replay may hold (2 000 000, each as short as a line can be)
# and the largest highscore file in it: the peak resident memory of the run.
echo "The largest replay accepted ..."
{
    echo "dorvane-replay 2"
    echo "hsc file $(head -c 65536 /dev/zero | od -An -v -tx1 | tr -d ' \n')"
    # yes ends by SIGPIPE when head has its lines: not a failure (pipefail).
    { yes '1 - mark' || true; } | head -n 2000000
} > "$work/largest.replay"
echo "wait 10" > "$work/largest.txt"
/usr/bin/time -f %M -o "$work/largest_kb" "$exe" --headless --replay "$work/largest.replay" \
    --script "$work/largest.txt" > /dev/null 2>&1 || true
replay_mb=$(awk '{ v = $1 } END { printf "%.1f", v / 1024 }' "$work/largest_kb")

# ---- replay links and --verify -------------------------------------------------------
# A whole five-stage game with the mouse moving all the time: the recorded
# game_a_mouse with a position every retrace (14.3 ms), each on the straight
# way to the next one the player took (the extra positions move the clock's
# stops, so the game goes its own way: this weighs the link of such input).
# Its link, and those of the recorded games as they are; and --verify of
# each recorded game, timed.
echo "Replay links and --verify ..."
awk -v step=14286 '
    /^[0-9]/ && $3 == "position" {
        if (have)
            for (s = pt + step; s < $1; s += step) {
                f = (s - pt) / ($1 - pt)
                printf "%d - position %d %d\n", s, px + ($4 - px) * f, py + ($5 - py) * f
            }
        px = $4; py = $5; pt = $1; have = 1
    }
    { print }' "$corpus/game_a_mouse.replay" > "$work/moving.unsorted"
{ grep -v '^[0-9]' "$work/moving.unsorted"; grep '^[0-9]' "$work/moving.unsorted" | sort -s -n -k1,1; } \
    > "$work/moving.replay"
moving_lines=$(grep -c ' position ' "$work/moving.replay")
moving_link=$("$exe" --link "$work/moving.replay")
moving_chars=${#moving_link}
: > "$work/link_chars"
for replay in "$corpus"/*.replay; do
    link=$("$exe" --link "$replay")
    echo "${#link}" >> "$work/link_chars"
done
: > "$work/verify_ms"
for replay in "$corpus"/*.replay; do
    : > "$work/one_verify_ms"
    for n in $(seq 1 "$runs"); do
        start=$(now_us)
        "$exe" --verify "$replay" > /dev/null
        echo $(( ($(now_us) - start) / 1000 )) >> "$work/one_verify_ms"
    done
    median < "$work/one_verify_ms" >> "$work/verify_ms"
done

# ---- --resume in the window ----------------------------------------------------------
echo "Continuing a 10-minute game in the window ..."
resume_figures=$("$root/tests/bench/resume.sh" "$exe" "$runs")
resume_ms=$(echo "$resume_figures" | grep -o 'resume_ms=[0-9]*' | cut -d= -f2)

# ---- the benchmark programs ------------------------------------------------------
echo "Benchmarks (music, rules; $runs repetitions) ..."
"$bench" --benchmark_filter='BM_OneSecondOfStageSong|BM_ChipSecond|BM_FindJoinablePairNoPair|BM_GenerateBoard/1/' \
    --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv > "$work/bench.csv" 2> /dev/null
# cpu_time of the median row of a benchmark, in the unit the benchmark reports.
# (With one repetition there is no median row: the run's own row.)
bench_median() {
    awk -F, -v median="\"$1_median\"" -v plain="\"$1\"" \
        '$1 == median { m = $4 } $1 == plain { p = $4 } END { print (m != "") ? m : p }' "$work/bench.csv"
}
music_ms=$(bench_median BM_OneSecondOfStageSong)
chip_idle_ms=$(bench_median BM_ChipSecond/rhythm:1/voices:0)
chip_five_ms=$(bench_median BM_ChipSecond/rhythm:1/voices:5)
chip_no_rhythm_ms=$(bench_median BM_ChipSecond/rhythm:0/voices:5)
pair_a_us=$(bench_median BM_FindJoinablePairNoPair/0)
pair_b_us=$(bench_median BM_FindJoinablePairNoPair/1)
board_a_us=$(bench_median BM_GenerateBoard/1/0)
board_b_us=$(bench_median BM_GenerateBoard/1/1)

# ---- the table -------------------------------------------------------------------
m() { if [ -s "$work/$1" ]; then median < "$work/$1"; else echo nan; fi; }
menu_cpu=$(m menu_cpu)
stage_cpu=$(m stage_cpu)
pause_cpu=$(m pause_cpu)
floor_cpu=$(m floor_cpu)
dos_cpu=$(m dos_cpu)
hwm_mb=$(sort -g "$work/hwm_mb" | tail -n 1)
first_ms=$(median < "$work/first_frame_ms")
headless_x=$(median < "$work/headless_x")
headless_audio_x=$(median < "$work/headless_audio_x")
retraces=$(sum < "$work/retraces")
on_time=$(sum < "$work/on_time")
latest_ms=$(sort -g "$work/latest_us" | tail -n 1 | awk '{ printf "%.1f", $1 / 1000 }')
queue_min=$(sort -g "$work/queue_min_ms" | head -n 1)
queue_max=$(sort -g "$work/queue_max_ms" | tail -n 1)
empties=$(sum < "$work/found_empty")
music_pct=$(awk -v ms="$music_ms" 'BEGIN { printf "%.2f", ms / 10 }')
pacing_pct=$(awk -v a="$on_time" -v b="$retraces" 'BEGIN { printf "%.2f", b ? 100 * a / b : 0 }')

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "nan" }'; }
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
info() { printf '%-48s %-22s %-20s %s\n' "$1" "$2" "$3" "-"; }
row "CPU while the menu waits (music on)" "$menu_cpu % of a core" "<= 1.5 %" "$(le "$menu_cpu" 1.5)"
info "  main thread / SDL audio thread" "$(m menu_main_cpu) / $(m menu_audio_cpu) %" ""
row "CPU during a stage (music on)" "$stage_cpu % of a core" "<= 3 %" "$(le "$stage_cpu" 3)"
info "  main thread / SDL audio thread" "$(m stage_main_cpu) / $(m stage_audio_cpu) %" ""
row "CPU while the pause waits (music on)" "$pause_cpu % of a core" "<= 1.5 %" "$(le "$pause_cpu" 1.5)"
info "  main thread / SDL audio thread" "$(m pause_main_cpu) / $(m pause_audio_cpu) %" ""
info "  the host's wake-up floor" "$floor_cpu % of a core" "(nothing emulated)"
row "wake-ups a second, menu waiting (all threads)" "$(m menu_wakes) ($(m menu_main_wakes) + $(m menu_audio_wakes) audio)" "<= 40" "$(le "$(m menu_wakes)" 40)"
row "wake-ups a second, pause (all threads)" "$(m pause_wakes) ($(m pause_main_wakes) + $(m pause_audio_wakes) audio)" "<= 40" "$(le "$(m pause_wakes)" 40)"
info "wake-ups a second, stage (all threads)" "$(m stage_wakes) ($(m stage_main_wakes) + $(m stage_audio_wakes) audio)" ""
info "  the host's wake-up floor" "$(m floor_wakes) ($(m floor_main_wakes) + $(m floor_audio_wakes) audio)" "(nothing emulated)"
row "peak resident memory over a stage (VmHWM)" "$hwm_mb MB" "<= 20 MB" "$(le "$hwm_mb" 20)"
row "peak resident memory, the largest replay" "$replay_mb MB" "< 64 MB" "$(le "$replay_mb" 63.9)"
row "replay link, a whole game, mouse moving ($moving_lines positions)" "$moving_chars characters" "<= 8000" "$(le "$moving_chars" 8000)"
info "  links of the recorded games (median / largest)" "$(median < "$work/link_chars") / $(sort -g "$work/link_chars" | tail -n 1) characters" ""
row "--verify of a whole recorded game (the slowest)" "$(sort -g "$work/verify_ms" | tail -n 1) ms" "< 100 ms" "$(le "$(sort -g "$work/verify_ms" | tail -n 1)" 99.9)"
row "--resume of a 10-minute game to the paused stage" "$resume_ms ms" "<= 1000 ms" "$(le "$resume_ms" 1000)"
row "start to the first frame on the window" "$first_ms ms" "<= 100 ms" "$(le "$first_ms" 100)"
close_ms=$(median < "$work/close_ms")
row "close to the end of the program (at the title)" "$close_ms ms" "<= 200 ms" "$(le "$close_ms" 200)"
row "headless speed (the recorded games replayed)" "${headless_x} x real time" ">= 300 x" "$(ge "$headless_x" 300)"
row "  the same, their sound written (--audio-out)" "${headless_audio_x} x real time" ">= 300 x" "$(ge "$headless_audio_x" 300)"
row "OPL2 + speaker audio, one second rendered" "$music_pct % of a core" "< 2 %" "$(le "$music_pct" 1.999)"
info "  the emulator alone (rhythm mode; 0 / 5 voices)" "$(awk -v a="$chip_idle_ms" -v b="$chip_five_ms" 'BEGIN { printf "%.2f / %.2f", a / 10, b / 10 }') % of a core" "(5 voices, no rhythm: $(awk -v a="$chip_no_rhythm_ms" 'BEGIN { printf "%.2f", a / 10 }'))"
row "retraces shown within 16.7 ms" "$on_time / $retraces ($pacing_pct %)" "all" "$([ "$on_time" = "$retraces" ] && echo 1 || echo 0)"
row "  latest retrace's frame" "$latest_ms ms" "(<= 16.7 ms)" "$(le "$latest_ms" 16.7)"
row "sound log, least past a pull's last sample" "$queue_min ms (short ${empties}x)" "> 0, never short" "$([ "$empties" = 0 ] && echo 1 || echo 0)"
row "sound, moment to pull at most" "$queue_max ms" "<= 45 ms" "$(le "$queue_max" 45)"
# The medians and 90th percentiles of the rounds: their medians.
key_figure() { if [ -s "$work/$1" ]; then grep -o "$2=[0-9.]*" "$work/$1" | cut -d= -f2 | median; else echo nan; fi; }
key_median=$(key_figure key_game median)
key_p90=$(key_figure key_game p90)
row "key to changed pixel, stage (median)" "$key_median ms" "<= 10 ms" "$(le "$key_median" 10)"
row "key to changed pixel, stage (90th percentile)" "$key_p90 ms" "<= 17 ms" "$(le "$key_p90" 17)"
if [ -n "$before_pacing_exe" ]; then
    info "  the build before the pacing change (median / 90th)" \
        "$(key_figure key_before_pacing median) / $(key_figure key_before_pacing p90) ms" "(${before_pacing_commit:0:7})"
fi
if [ "$have_dos" = 1 ]; then
    dos_key_median=$(key_figure key_dos median)
    dos_key_p90=$(key_figure key_dos p90)
    row "  no worse than the DOS emulator's (median / 90th)" "$dos_key_median / $dos_key_p90 ms" "(flip on a key)" \
        "$(le "$key_median" "$dos_key_median")"
fi
# Presses that changed nothing within half a second, over all rounds.
misses() { if [ -s "$work/$1" ]; then grep -o "misses=[0-9]*" "$work/$1" | cut -d= -f2 | sum; else echo 0; fi; }
click_median=$(key_figure click_game median)
click_p90=$(key_figure click_game p90)
row "click to marked stone, stage (median)" "$click_median ms" "<= 10 ms" "$(le "$click_median" 10)"
row "click to marked stone, stage (90th percentile)" "$click_p90 ms" "<= 17 ms" "$(le "$click_p90" 17)"
info "  clicks that changed nothing within 500 ms" "$(misses click_game) of $((runs * 30))" ""
if [ "$have_dos" = 1 ]; then
    dos_click_median=$(key_figure click_dos median)
    dos_click_p90=$(key_figure click_dos p90)
    if [ ! -s "$work/click_dos" ] || [ "$(misses click_dos)" -ge $((runs * 30)) ]; then
        info "  the DOS emulator's (flip on a click)" "no figure" "(its mouse never answered)"
    else
        row "  no worse than the DOS emulator's (median / 90th)" "$dos_click_median / $dos_click_p90 ms" \
            "(flip on a click)" "$(le "$click_median" "$dos_click_median")"
    fi
fi
row "find_joinable_pair, full board, no pair (A/B)" "$pair_a_us / $pair_b_us us" "< 500 us (a tick)" "$(le "$(printf '%s\n%s\n' "$pair_a_us" "$pair_b_us" | sort -g | tail -n 1)" 500)"
row "generate_board, stage 1 (A/B)" "$board_a_us / $board_b_us us" "< 55 ms (a tick)" "$(le "$(printf '%s\n%s\n' "$board_a_us" "$board_b_us" | sort -g | tail -n 1)" 55000)"

if [ "$have_dos" = 1 ]; then
    echo
    echo "Side by side, the same rounds: a DOS emulator (dosbox $(dosbox -version 2>/dev/null | grep -o 'version [0-9.-]*' | head -n 1 | cut -d' ' -f2), default cycles) polling the keyboard"
    printf '%-48s %-22s %-20s %s\n' "figure" "value" "goal" "met"
    info "DOS emulator: CPU" "$dos_cpu % of a core" ""
    info "DOS emulator: wake-ups a second (all threads)" "$(m dos_wakes) ($(m dos_main_wakes) main)" ""
    info "DOS emulator: peak resident memory" "$(sort -g "$work/dos_hwm_mb" 2>/dev/null | tail -n 1) MB" ""
    row "menu waiting / DOS emulator, CPU" "$(ratio "$menu_cpu" "$dos_cpu")" "<= 0.1" "$(le "$(ratio "$menu_cpu" "$dos_cpu")" 0.1)"
    row "pause / DOS emulator, CPU" "$(ratio "$pause_cpu" "$dos_cpu")" "<= 0.1" "$(le "$(ratio "$pause_cpu" "$dos_cpu")" 0.1)"
    row "stage / DOS emulator, CPU" "$(ratio "$stage_cpu" "$dos_cpu")" "<= 0.125" "$(le "$(ratio "$stage_cpu" "$dos_cpu")" 0.125)"
    info "host's floor / DOS emulator, CPU" "$(ratio "$floor_cpu" "$dos_cpu")" ""
    info "menu waiting / DOS emulator, wake-ups" "$(ratio "$(m menu_wakes)" "$(m dos_wakes)")" ""
fi

if [ "$have_pulse" = 1 ]; then
    echo
    echo "With a real sound server: PulseAudio $(pulseaudio --version 2>/dev/null | grep -o '[0-9][0-9.]*' | head -n 1), a null sink, SDL's pulseaudio driver"
    echo "(the main thread's wake-ups and the pulls are ours; the rest of the audio thread's and the other threads' are SDL's and the server's)"
    printf '%-48s %-22s %-20s %s\n' "figure" "value" "goal" "met"
    pulse_other() { awk -v a="$(m "$1_wakes")" -v b="$(m "$1_main_wakes")" -v c="$(m "$1_audio_wakes")" 'BEGIN { o = a - b - c; printf "%.1f", (o > 0 ? o : 0) }'; }
    for sample in menu pause stage; do
        info "wake-ups a second, $sample (all threads)" "$(m pulse_${sample}_wakes)" ""
        info "  main thread / SDL audio thread / others" "$(m pulse_${sample}_main_wakes) / $(m pulse_${sample}_audio_wakes) / $(pulse_other pulse_$sample)" ""
        info "  CPU (all; main / SDL audio thread)" "$(m pulse_${sample}_cpu) % ($(m pulse_${sample}_main_cpu) / $(m pulse_${sample}_audio_cpu))" ""
    done
    info "  pulls of a device buffer a second (ours)" "$(m pulse_pulls)" "(one wake-up each)"
    info "  the host's wake-up floor with PulseAudio" "$(m pulse_floor_wakes) ($(m pulse_floor_main_wakes) + $(m pulse_floor_audio_wakes) audio)" "$(m pulse_floor_cpu) % of a core"
    if [ "$have_dos" = 1 ]; then
        info "stage / DOS emulator, CPU (PulseAudio)" "$(ratio "$(m pulse_stage_cpu)" "$dos_cpu")" "(the emulator on dummy)"
    fi
fi
