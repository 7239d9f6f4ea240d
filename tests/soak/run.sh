#!/usr/bin/env bash
# The long soak: the random player of tests/soak/soak_test.cpp for HOURS of
# virtual time (default 10) under AddressSanitizer and UBSan, in the
# sanitizer build (build-sanitize/, as ./test --sanitize makes it).
#   tests/soak/run.sh [HOURS]
set -euo pipefail
cd "$(dirname "$0")/../.."
hours=${1:-10}
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-sanitize -DDORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize -j"${DORVANE_JOBS:-8}" --target dorvane_tests dorvane
minutes=$(awk -v h="$hours" 'BEGIN { m = int(h * 60 + 0.5); print (m < 1 ? 1 : m) }')
DORVANE_SOAK_MINUTES=$minutes build-sanitize/tests/dorvane_tests --gtest_filter='Soak.*'
