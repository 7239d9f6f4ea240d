#!/usr/bin/env bash
# Games saving one table together, for ROUNDS rounds (default 1000): two and
# four games each round, as root and as nobody when run as root, and no
# entry may be lost (tests/scores/highscore_shared_table_test.cpp, which
# the suite runs for a few rounds). Uses the ordinary build (build/).
#   tests/soak/shared_table.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-1000}
cmake -S . -B build >/dev/null
cmake --build build -j"${DORVANE_JOBS:-8}" --target dorvane_tests highscore_saver
DORVANE_TABLE_ROUNDS=$rounds build/tests/dorvane_tests --gtest_filter='Players/SharedTable.*'
