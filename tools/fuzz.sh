#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, AddressSanitizer and UBSan into build-fuzz/
# and runs each for SECONDS (default 60), one after the other, printing per target its
# executions, executions a second, coverage, crashes and the load average. New inputs collect
# in build-fuzz/fuzz-work/<target>/corpus, crashes in build-fuzz/fuzz-work/<target>/crashes.
# Exit status 1 when any target found a crash. TARGET names the targets to run (all by
# default): `tools/fuzz.sh 600 program_file`.
#   tools/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: tools/fuzz.sh [SECONDS [TARGET...]]" >&2
    exit 2
fi
shift $(($# > 0 ? 1 : 0))
source tools/scripts/deps.sh
brisa_install_deps "${BRISA_FUZZ_PACKAGES[@]}"
brisa_build_fuzz build-fuzz

programs=()
if [ $# -eq 0 ]; then
    programs=(build-fuzz/bin/fuzz_*)
else
    for name in "$@"; do
        if [ ! -x "build-fuzz/bin/fuzz_$name" ]; then
            echo "tools/fuzz.sh: no fuzz target $name" >&2
            exit 2
        fi
        programs+=("build-fuzz/bin/fuzz_$name")
    done
fi

status=0
for program in "${programs[@]}"; do
    name=${program##*/fuzz_}
    tools/scripts/fuzz-target.sh "$program" "$seconds" "tests/fuzz/$name" \
        "build-fuzz/fuzz-work/$name" || status=1
done
exit $status
