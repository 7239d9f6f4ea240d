#!/usr/bin/env bash
# The web build's figures beside the native window's (tests/bench/web_bench.mjs):
# the download size (gzip), the first frame after the page's load event, a
# tap and a key during a stage to the frame that shows them, the audio
# latency, and the processor use of the whole browser, of the page's main
# thread and of the native window while the menu waits with FM music (early
# and again later, the page's code optimised by then), with the wake-ups.
# Builds the native build and the web build in build-bench/ first. Run by
# hand or in CI, never by the test suite.
#   tests/bench/web.sh            5 runs of each timed figure
#   tests/bench/web.sh --runs N   N runs instead
#   tests/bench/web.sh --menu     only the waiting menu's figures (processor, wake-ups, audio)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=5
menu_only=
while [ $# -gt 0 ]; do
    case "$1" in
    --runs) runs=${2:-}; shift 2 || { echo "web.sh: --runs wants a positive number" >&2; exit 2; } ;;
    --menu) menu_only=1; shift ;;
    *) echo "web.sh: unknown option $1 (--runs N, --menu)" >&2; exit 2 ;;
    esac
done
case "$runs" in '' | *[!0-9]* | 0) echo "web.sh: --runs wants a positive number" >&2; exit 2 ;; esac
. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="xvfb xauth" dorvane_ensure_packages
dorvane_ensure_web_tools --tests
echo "Building the release build and the web build in build-bench/ ..."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j8 --target dorvane dorvane_web_build >/dev/null
DORVANE_BENCH_RUNS=$runs DORVANE_BENCH_MENU_ONLY=$menu_only exec node tests/bench/web_bench.mjs --site build-bench/web/site \
    --native build-bench/dorvane --source .
