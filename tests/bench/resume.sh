#!/usr/bin/env bash
# The figure of continuing an interrupted game in the window: from the start
# of `dorvane --resume` to the hand-over, where the cut's frame is on the
# window and P pauses the stage, for a game interrupted after ten minutes of
# play with the mouse moving at every retrace (42 000 positions). The game is
# recorded headless from a script, its close taken off as a killed run's
# slot has none; the resumed run quits 20 ms after the hand-over, so its wall
# time is the figure (with the window's opening and closing in it).
#   tests/bench/resume.sh EXE [RUNS]   prints "resume_ms=MEDIAN largest_ms=MAX"
# Without $DISPLAY the window is SDL's offscreen one.
set -euo pipefail
exe=$1
runs=${2:-5}
work=$(mktemp -d /tmp/dorvane-resume.XXXXXX)
trap 'rm -rf "$work"' EXIT
now_us() { local t=$EPOCHREALTIME; echo $(( ${t%.*} * 1000000 + 10#${t#*.} )); }

# Ten minutes in Game A's first stage: the mouse moves every 14 ms; each
# minute the stage runs 15 s and waits 45 s in its pause (P), so that its
# 199 s last the ten minutes and the game is still under way at the cut.
awk 'BEGIN {
    print "wait 500"; print "key Space"; print "wait 3000"; print "key F1"; print "wait 4000"
    for (t = 0; t < 600000; t += 14) {
        printf "mouse %d %d\n", 20 + (t / 14) % 280, 20 + (t / 50) % 160
        print "wait 14"
        if (t % 60000 >= 15000 && t % 60000 < 15014) print "key p"
        if (t > 0 && t % 60000 < 14) print "key p"
    }
}' > "$work/play.txt"
"$exe" --headless --seed 4242 --hsc "$work/t.hsc" --record "$work/game.replay" --script "$work/play.txt" >/dev/null
grep -v ' close$' "$work/game.replay" > "$work/cut.replay"
cut_us=$(grep '^[0-9]' "$work/cut.replay" | tail -n 1 | cut -d' ' -f1)
# The cut is in the stage: the state there says so.
echo "wait $(( cut_us / 1000 ))" > "$work/at_cut.txt"
echo "state $work/cut.json" >> "$work/at_cut.txt"
"$exe" --headless --replay "$work/cut.replay" --script "$work/at_cut.txt" >/dev/null
grep -q '"screen":"\(play\|pause\)"' "$work/cut.json" || { echo "resume.sh: the game is not in its stage at the cut" >&2; exit 1; }
echo "wait $(( (cut_us + 999) / 1000 + 20 ))" > "$work/on.txt"
echo "quit" >> "$work/on.txt"
video=()
if [ -z "${DISPLAY:-}" ]; then video=(SDL_VIDEODRIVER=offscreen); fi
: > "$work/ms"
for n in $(seq 1 "$runs"); do
    start=$(now_us)
    env "${video[@]}" SDL_AUDIODRIVER=dummy "$exe" --resume "$work/cut.replay" --hsc "$work/t.hsc" \
        --script "$work/on.txt" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    echo $(( ($(now_us) - start) / 1000 )) >> "$work/ms"
done
lines=$(grep -c '^[0-9]' "$work/cut.replay")
sort -n "$work/ms" | awk -v lines="$lines" -v minutes="$(( cut_us / 60000000 ))" '
    { v[NR] = $1 } END { printf "resume_ms=%d largest_ms=%d lines=%d minutes=%d\n", v[int((NR + 1) / 2)], v[NR], lines, minutes }'
