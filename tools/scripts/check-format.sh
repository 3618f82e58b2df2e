#!/usr/bin/env bash
# check-format.sh [SOURCE_DIR]: every C++ file of the tree in the format of its .clang-format.
# Names each file that differs and exits 1; `clang-format -i FILE` mends it. In a checkout the
# files are git's tracked ones; in an unpacked source tree, every .cpp and .h but build folders.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One clang-format for all: each difference is a line "FILE:LINE:COLUMN: error: ...".
status=0
out=$(clang-format --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t bad < <(printf '%s\n' "$out" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if ((${#bad[@]})); then
    echo "Not in the format of .clang-format (mend with clang-format -i):"
    printf '  %s\n' "${bad[@]}"
    exit 1
elif ((status)); then
    # Not a difference: clang-format itself failed (missing, or a file it cannot read).
    printf '%s\n' "$out"
    exit 1
fi
echo "${#files[@]} C++ files in the format of .clang-format"
