#!/usr/bin/env bash
# cppcheck over our own code (everything but third_party/ and the build
# trees), unused functions included: prints each finding and exits 1 when
# there is one. Run by CTest as `lint_cppcheck`, so ./test and CI run it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v cppcheck >/dev/null || { echo "lint: cppcheck is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
# One preprocessor configuration a file: the native one, as the build sees it.
# System headers are not read, so nothing from /usr is reported.
findings=$(cppcheck --enable=unusedFunction --library=googletest --std=c++20 --language=c++ \
    --max-configs=1 --quiet -I. -Itools/assets --suppress=toomanyconfigs \
    --template='{file}:{line}: {id}: {message}' \
    rules flow scores gfx sound devices data pc tools tests 2>&1 |
    # GoogleTest calls these itself: the test bodies (cppcheck names them
    # __Suite_Test), a case's PrintTo and a suite's set-up and tear-down.
    grep -Ev "unusedFunction: The function '(__[A-Za-z0-9_]+|PrintTo|SetUpTestSuite|TearDownTestSuite)' is never used" ||
    true)
if [ -n "$findings" ]; then
    echo "$findings"
    echo "lint: $(echo "$findings" | wc -l) finding(s) of cppcheck" >&2
    exit 1
fi
echo "lint: cppcheck finds nothing"
