#!/usr/bin/env bash
# The C++ sources follow .clang-format (Debian's clang-format 14): prints the
# files that do not and exits 1. `scripts/check-format.sh --fix` formats
# them in place. Run by CTest as `format_check`, so ./test and CI run it.
# third_party/ keeps its own style.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null ||
    { echo "format: clang-format is not installed (scripts/deps.sh installs it)" >&2; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!:third_party/*')
else
    mapfile -t files < <(find rules flow scores gfx sound devices data pc tools tests -name '*.cpp' -o -name '*.h')
fi
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
unformatted=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    printf '%s\n' "${unformatted[@]}"
    echo "format: ${#unformatted[@]} file(s) differ from .clang-format (scripts/check-format.sh --fix formats them)" >&2
    exit 1
fi
echo "format: every file follows .clang-format"
