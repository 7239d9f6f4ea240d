#!/usr/bin/env bash
# Records the games of tests/replays/ anew, with the solving player of
# tests/support/game_player.h and the plans in replay_corpus_test.cpp. Run it
# after a change that is meant to alter the game's behaviour, then look at
# the diff of the *.state.json files before committing.
# After a change of the art alone, `--frames` keeps the games' input and
# states and records only their final frames (each game must still end in
# its recorded state).
#   tests/replays/rerecord.sh [--frames] [BUILD_DIR]     (default build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
frames_only=0
if [ "${1:-}" = "--frames" ]; then
    frames_only=1
    shift
fi
build=${1:-build}
cmake --build "$build" -j"${DORVANE_JOBS:-8}" --target dorvane_tests dorvane
if [ "$frames_only" = 1 ]; then
    "$build/tests/dorvane_tests" --gtest_also_run_disabled_tests \
        --gtest_filter='ReplayCorpusRecorder.DISABLED_RecordFramesOnly'
    "$build/tests/dorvane_tests" --gtest_filter='ReplayCorpus.*'
    git diff --stat -- tests/replays/
    exit 0
fi
rm -f tests/replays/*.replay tests/replays/*.state.json tests/replays/*.frame
DORVANE_REPLAY_OUT="$PWD/tests/replays" "$build/tests/dorvane_tests" \
    --gtest_also_run_disabled_tests --gtest_filter='ReplayCorpusRecorder.*'
"$build/tests/dorvane_tests" --gtest_filter='ReplayCorpus.*'
ls -l tests/replays/
