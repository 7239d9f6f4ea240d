#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UBSan included) in build-fuzz/ and runs each for SECONDS (default 60),
# one after the other, starting from its seed corpus.
#   tests/fuzz/run.sh [SECONDS] [TARGET...]     TARGET: picture sprite song highscores script replay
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
[ ${#targets[@]} -eq 0 ] && targets=(picture sprite song highscores script replay)

. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="$DORVANE_FUZZ_PACKAGES" dorvane_ensure_packages

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-fuzz -DDORVANE_FUZZ=ON -DDORVANE_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"${DORVANE_JOBS:-8}" --target $(printf '%s_fuzz ' "${targets[@]}")

status=0
for t in "${targets[@]}"; do
    mkdir -p "build-fuzz/corpus/$t"
    echo "== fuzzing $t for ${seconds}s"
    # The parsers' one-line refusals on stderr are expected: -close_fd_mask=2
    # hides them and keeps libFuzzer's own reports.
    # An input that runs for a minute is a hang: libFuzzer's own limit (20 min)
    # would hold CI for half an hour.
    log="build-fuzz/$t.log"
    if ! "build-fuzz/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=60 -close_fd_mask=2 \
           ${FUZZ_SEED:+-seed="$FUZZ_SEED"} \
           -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$t-" \
           "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
        status=1
    fi
    grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY' "$log" || tail -n 20 "$log"
done
exit $status
