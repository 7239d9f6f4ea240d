#!/usr/bin/env bash
# The window's sound under load: the game in the real window (an Xvfb of
# our own, SDL's dummy audio driver, or a PulseAudio null sink with --pulse)
# for MINUTES of wall time (default 10) while a second process keeps the
# same processor busy all the time (both pinned to one core), playing: ten
# games by turns of A and B, each stage played with a key twice a second
# for most of a minute and surrendered with F10, through the result and
# highscore screens back to the menu. Passes when no pull of the sound
# device found the sound log short (the timing trace's found_short=0) and
# the longest from a moment to its pull stayed within 45 ms.
#   tests/soak/loaded_window.sh [--pulse] [MINUTES]
# Not part of CI (it takes its minutes of wall time); builds build-bench/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

audio=dummy
if [ "${1:-}" = "--pulse" ]; then
    audio=pulseaudio
    shift
fi
minutes=${1:-10}
case "$minutes" in '' | *[!0-9]* | 0) echo "loaded_window.sh: MINUTES wants a positive number" >&2; exit 2 ;; esac

. scripts/deps.sh
extra="xvfb xauth util-linux"
[ "$audio" = pulseaudio ] && extra="$extra pulseaudio pulseaudio-utils"
DORVANE_EXTRA_PACKAGES=$extra dorvane_ensure_packages

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"${DORVANE_JOBS:-4}" --target dorvane >/dev/null
exe=$root/build-bench/dorvane

work=$(mktemp -d /tmp/dorvane-loaded.XXXXXX)
xvfb_pid=""
busy_pid=""
pulse_pid=""
cleanup() {
    for pid in "$busy_pid" "$pulse_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
read -r -t 10 number < "$work/display" || { echo "loaded_window.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$number

if [ "$audio" = pulseaudio ]; then
    # A sound server of our own with a sink that plays into nothing, at the
    # pace of a real device.
    . tests/support/pulse_server.sh
    start_pulse "$work/pulse" "$work/pulse.log" ||
        { echo "loaded_window.sh: PulseAudio did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
    export PULSE_SERVER=unix:$work/pulse/native
fi

# Each game: the stage for (minutes * 60 / 10 - 12) seconds, a key twice
# a second, then the result and highscore screens (about 12 s with the
# start).
stage_s=$(( minutes * 6 - 12 ))
[ "$stage_s" -lt 5 ] && stage_s=5
{
    echo "wait 1500"; echo "key Space"; echo "wait 3000"
    for game in $(seq 0 9); do
        if [ $((game % 2)) -eq 0 ]; then echo "key F1"; else echo "key F2"; fi
        echo "wait 2000"
        for _ in $(seq 1 $((stage_s * 2))); do echo "key Right"; echo "wait 460"; done
        echo "key F10"
        echo "wait 3000"; echo "key Space"
        echo "wait 3000"; echo "key Space"
        echo "wait 3000"
    done
    echo "key F10"
} > "$work/script.txt"

# The busy process and the game share core 0.
core=0
taskset -c "$core" sh -c 'while :; do :; done' &
busy_pid=$!
echo "Playing for about $minutes minutes in the window (audio: $audio), core $core shared with a busy process ..."
status=0
taskset -c "$core" env DORVANE_TRACE=1 SDL_AUDIODRIVER=$audio "$exe" --seed 7 --hsc "$work/soak.hsc" \
    --script "$work/script.txt" ADLIB 2> "$work/game.err" || status=$?
kill "$busy_pid" 2>/dev/null || true
wait "$busy_pid" 2>/dev/null || true
busy_pid=""
if [ "$status" != 0 ]; then
    echo "loaded_window.sh: the game ended with $status:" >&2; cat "$work/game.err" >&2; exit 1
fi
value() { grep -o "$1=[0-9.]*" "$work/game.err" | head -n 1 | cut -d= -f2; }
pulls=$(value audio_pulls)
short=$(value found_short)
least=$(value log_min_ms)
most=$(value latency_max_ms)
echo "pulls $pulls, found short $short, least past a pull's last sample $least ms, moment to pull at most $most ms"
echo "retraces $(value retraces), on time $(value on_time), latest $(value latest_us) us"
if [ -z "$short" ] || [ "$short" != 0 ] || ! awk -v m="$most" 'BEGIN { exit !(m <= 45) }'; then
    echo "loaded_window.sh: the sound ran short or late under load" >&2
    exit 1
fi
echo "no underrun"
