#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UBSan included) in build-fuzz/ and runs each for SECONDS (default 60),
# side by side, each starting from its seed corpus.
#   tests/fuzz/run.sh [SECONDS] [TARGET...]     TARGET: picture sprite song highscores script replay replay_link
# What a run learns goes to build-fuzz/corpus/<target>/; a crash leaves its
# input as build-fuzz/crash-<target>-* and stops the script with exit code 1.
# FUZZ_SEED=N makes a round from an empty build-fuzz/corpus repeatable: the
# same inputs in the same order (CI sets it, so that what fails on its fresh
# clone fails again by hand); without it each round draws its own.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(picture sprite song highscores script replay replay_link)

. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="$DORVANE_FUZZ_PACKAGES" dorvane_ensure_packages

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-fuzz -DDORVANE_FUZZ=ON -DDORVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"${DORVANE_JOBS:-8}" --target $(printf '%s_fuzz ' "${targets[@]}")

# The targets run side by side (at most DORVANE_JOBS at once, default one a
# core): a round costs SECONDS, not SECONDS for each target. Their reports
# follow in the targets' order once all have ended.
# The parsers' one-line refusals on stderr are expected: -close_fd_mask=2
# hides them and keeps libFuzzer's own reports.
# An input that runs for a minute is a hang: libFuzzer's own limit (20 min)
# would hold CI for half an hour.
fuzz() {
    local t=$1 code=0
    "build-fuzz/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=60 -close_fd_mask=2 \
        ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
        -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$t-" \
        "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"build-fuzz/$t.log" 2>&1 || code=$?
    echo "$code" >"build-fuzz/$t.status"
}
at_once=${DORVANE_JOBS:-$(nproc)}
running=0
echo "== fuzzing ${targets[*]} for ${seconds}s, up to $at_once at once"
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    rm -f "build-fuzz/$t.status"
    if [ "$running" -ge "$at_once" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz "$t" &
    running=$((running + 1))
done
wait

status=0
for t in "${targets[@]}"; do
    echo "== $t"
    [ "$(cat "build-fuzz/$t.status" 2>/dev/null)" = 0 ] || status=1
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY' "build-fuzz/$t.log" ||
        tail -n 20 "build-fuzz/$t.log"
done
exit $status
