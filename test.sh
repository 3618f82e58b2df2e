#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless through ctest.
#   ./test.sh [CTEST ARGS...]              build/ and its tests, the fault drills included
#   ./test.sh --sanitize [CTEST ARGS...]   the same built with clang, AddressSanitizer and
#                                          UndefinedBehaviorSanitizer into build-asan/, then
#                                          the fuzz targets built with clang into build-fuzz/
#                                          and run 20 s each (ctest label `fuzz`)
# At the end it prints how long each stage took (and appends those lines to the file named by
# BRISA_STAGE_TIMES, when set: .ci/run prints them all once more at its very end).
set -euo pipefail
cd "$(dirname "$0")"
source tools/scripts/deps.sh
source tools/scripts/jobs.sh

stages=()
# stage NAME COMMAND...: runs the command, keeping how long it took.
stage() {
    local name=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    stages+=("$(printf '%-28s %4d s%s' "$name" $((SECONDS - start)) \
        "$([ "$status" -eq 0 ] || echo "   (failed, exit $status)")")")
    return "$status"
}
report_stages() {
    echo
    echo "Stages:"
    printf '  %s\n' "${stages[@]}"
    if [ -n "${BRISA_STAGE_TIMES:-}" ]; then printf '%s\n' "${stages[@]}" >> "$BRISA_STAGE_TIMES"; fi
}
trap report_stages EXIT

export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--sanitize" ]; then
    shift
    stage "install (sanitize)" brisa_install_deps "${BRISA_FUZZ_PACKAGES[@]}"
    # With clang: the same checks, built in about half the time gcc takes for them.
    stage "build build-asan/" brisa_build build-asan -DBRISA_SANITIZE=ON -DCMAKE_CXX_COMPILER=clang++
    stage "build build-fuzz/" brisa_build_fuzz build-fuzz
    # Any report fails the test that caused it. Leaks are checked, except the ones inside
    # Qt and the system libraries listed (with the reason) in the suppressions file.
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
    # One test process per core, each up to about 400 MB under the sanitizer; the tests time
    # their margins for as many side by side (BRISA_TEST_JOBS).
    BRISA_TEST_JOBS=$(brisa_jobs 1 400)
    export BRISA_TEST_JOBS
    stage "tests build-asan/" bash -c 'cd build-asan && ctest --output-on-failure -j "$BRISA_TEST_JOBS" "$@"' _ "$@"
    # Each fuzz target prints its executions, their rate, coverage and crashes; one at a time,
    # so that each has a core to itself.
    stage "fuzz targets build-fuzz/" bash -c 'cd build-fuzz && ctest -L fuzz --output-on-failure --verbose'
else
    stage "install" brisa_install_deps
    stage "build build/" brisa_build build
    # One test process per core, each up to about 100 MB; the tests time their margins for as
    # many side by side (BRISA_TEST_JOBS).
    BRISA_TEST_JOBS=$(brisa_jobs 1 100)
    export BRISA_TEST_JOBS
    stage "tests build/" bash -c 'cd build && ctest --output-on-failure -j "$BRISA_TEST_JOBS" "$@"' _ "$@"
fi
