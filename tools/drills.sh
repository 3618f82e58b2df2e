#!/usr/bin/env bash
# Fault drills end to end against ztknode-sim, one row of the table below per drill. Each
# drill's checks live in the `drills` program (tests/drills/), in the window's core
# (brisa::App on the real serial port) and in brisa-cli; a row names its cases by a GoogleTest
# filter and the number of cases it must find. The cases of every row are independent
# processes, each with simulators of its own, and run side by side: BRISA_DRILL_JOBS at a time,
# by default as many as the machine holds (see `jobs` below). Each case is told how many busy
# links run beside it (BRISA_TEST_JOBS), so that its time bounds allow for the load.
# At the end: drills run and passed, and one line per drill that failed. Exit status 1 when
# one failed. The output of every case is in BUILD/drill-logs/<this run>/ (the newest run is
# also BUILD/drill-logs/latest), so that two runs on one build never mix their logs.
#   tools/drills.sh [BUILD]        (BUILD defaults to build/, as ./test.sh builds it)
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd) || exit 2
program="$build/bin/drills"
if [ ! -x "$program" ]; then
    echo "drills: $program is missing; build first (./test.sh builds it)" >&2
    exit 2
fi
# Side by side: a case keeps a core busy about a quarter of its time (it mostly waits for the
# node's replies and the watchdog; measured as the processor time of a whole run over its wall
# time and jobs), so four per core keep the cores busy without a queue. Memory caps it too: a
# case with its simulators and brisa-cli needs at most about 150 MB resident, 600 MB in the
# sanitizer build (measured: about half that); half of what is free is given to the drills.
source "$here/tools/scripts/jobs.sh"
cores=$(nproc)
if grep -q '^BRISA_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then case_mb=600; else case_mb=150; fi
jobs=$(brisa_jobs 4 "$case_mb")
jobs=${BRISA_DRILL_JOBS:-$jobs}
# What a case's time bounds scale by: the processes that compete for the cores. A fault case
# runs the window's programming and brisa-cli's side by side, each trading frames with a
# simulator of its own, so during the frames a case is two busy links, not one (a case of the
# Ethernet --partial row once took 3140 ms against a bound of 3041 counted as one).
export BRISA_TEST_JOBS=$((jobs * 2))
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
mkdir -p "$build/drill-logs"
logs=$(mktemp -d "$build/drill-logs/$(date +%Y%m%d-%H%M%S)-XXXX")
ln -sfn "$(basename "$logs")" "$build/drill-logs/latest"
# Only the ten newest runs' logs are kept.
ls -1d "$build/drill-logs"/2*/ 2>/dev/null | head -n -10 | xargs -r rm -rf

# drill | its cases in the drills program | how many cases | AddressSanitizer options of its own
table=(
    # Freed memory that AddressSanitizer holds back (its quarantine) would be the sanitizer's
    # growth, not the program's; leaks are still looked for when the drill ends.
    "1 000 programmings in a row: no memory growth, no leaked descriptors|Endurance.AThousandProgrammingsInARow|1|quarantine_size_mb=0"
    "simulator killed mid-programming: the window says so, stays usable, programs once it is back|SimulatorKilled.TheWindowSaysSoStaysUsableAndProgramsOnceItIsBack|1|"
    "simulator killed mid-programming: brisa-cli says so in Spanish, naming the block|SimulatorKilled.BrisaCliSaysSoInSpanishNamingTheBlock|1|"
    "garbage on the line between frames|LineNoise.GarbageBetweenFramesIsDropped|1|"
    "garbage on the line inside the receive gap|LineNoise.GarbageInsideTheGapIsDropped|1|"
    "a node that answers twice|LineNoise.ANodeThatAnswersTwice|1|"
    "a node that answers after the watchdog|LineNoise.ANodeThatAnswersAfterTheWatchdog|1|"
    "--drop at every block of an RS-232/485 programming|Faults/AtEveryBlock.*/drop_serial_*|14|"
    "--drop at every block of an Ethernet programming|Faults/AtEveryBlock.*/drop_ethernet_*|138|"
    "--partial at every block of an RS-232/485 programming|Faults/AtEveryBlock.*/partial_serial_*|14|"
    "--partial at every block of an Ethernet programming|Faults/AtEveryBlock.*/partial_ethernet_*|138|"
    "--corrupt at every block of an RS-232/485 programming|Faults/AtEveryBlock.*/corrupt_serial_*|14|"
    "--corrupt at every block of an Ethernet programming|Faults/AtEveryBlock.*/corrupt_ethernet_*|138|"
    "a read-only application folder at shutdown|Files.AReadOnlyApplicationFolderAtShutdown|1|"
    "a \"Brisa.ini\" that is a folder|Files.ASettingsFileThatIsAFolder|1|"
    "a program file of 10 MB|Files.AProgramFileOfTenMegabytes|1|"
    "a program file with NUL bytes and invalid Windows-1252|Files.AProgramFileWithNulBytesAndBytesNoCodePageCharacter|1|"
)

# The full names of the cases a filter selects; nothing when the listing itself failed.
cases_of() {
    local listing
    listing=$("$program" --gtest_list_tests --gtest_filter="$1" 2>/dev/null) || return 0
    awk '/^[^ ]/ { suite = $1; next } { print suite $1 }' <<< "$listing"
}

log_of() { echo "$logs/$(echo "$1" | tr '/.*' '___').log"; }

run_case() {
    local log asan=${ASAN_OPTIONS:-}
    log=$(log_of "$1")
    [ -n "$2" ] && asan="${asan:+$asan:}$2"
    # The processor time and the largest resident set of the case's processes, for the summary.
    ASAN_OPTIONS="$asan" /usr/bin/time -o "$log.usage" -f '%U %S %M' \
        "$program" --gtest_filter="$1" > "$log" 2>&1
    echo $? > "$log.status"
}

# Every case of every row, the longest first, side by side.
declare -a all=()
declare -A row_cases=() row_expected=() case_asan=()
for i in "${!table[@]}"; do
    IFS='|' read -r _ filter expected asan <<< "${table[$i]}"
    row_expected[$i]=$expected
    row_cases[$i]=$(cases_of "$filter")
    for c in ${row_cases[$i]}; do
        all+=("$c")
        case_asan[$c]=$asan
    done
done
started=$(date +%s)
running=0
for c in "${all[@]}"; do
    run_case "$c" "${case_asan[$c]}" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

run=0
passed=0
failed=()
for i in "${!table[@]}"; do
    name=${table[$i]%%|*}
    run=$((run + 1))
    cases=(${row_cases[$i]})
    bad=()
    for c in "${cases[@]}"; do
        log=$(log_of "$c")
        if [ "$(cat "$log.status" 2>/dev/null)" != 0 ] || ! grep -q '^\[  PASSED  \] 1 test' "$log"; then
            why=$(grep -m 1 -A 2 ': Failure$' "$log" | tail -n 2 | tr -s ' \n' ' ')
            [ -n "$why" ] || why=$(tail -n 3 "$log" | tr -s ' \n' ' ')
            bad+=("$c: ${why:0:300}")
        fi
    done
    if [ "${#cases[@]}" -ne "${row_expected[$i]}" ]; then
        bad+=("the drills program lists ${#cases[@]} cases for it, not ${row_expected[$i]}")
    fi
    if [ "${#bad[@]}" -eq 0 ]; then
        passed=$((passed + 1))
        printf 'passed  %s (%d case%s)\n' "$name" "${#cases[@]}" "$([ "${#cases[@]}" -eq 1 ] || echo s)"
        # What a drill measured, as it printed it.
        for c in "${cases[@]}"; do grep -h '^\[ [a-z]' "$(log_of "$c")" | sed 's/^/        /'; done
    else
        printf 'FAILED  %s\n' "$name"
        failed+=("$name: ${bad[0]}$([ "${#bad[@]}" -gt 1 ] && echo " (${#bad[@]} cases failed)")")
    fi
done

wall=$(($(date +%s) - started))
# Processor time of every case (user and system, with their children), against what `jobs`
# cases side by side could have had: how busy a case keeps a core. And the largest resident set
# of one process of any case (the drills program, a simulator or brisa-cli).
read -r cpu peak_mb < <(cat "$logs"/*.usage 2>/dev/null |
    awk 'NF == 3 { s += $1 + $2; if ($3 > m) m = $3 } END { printf "%d %d\n", s, m / 1024 }')
# The timed cases' margin: the largest share of its bound a case used.
closest=$(grep -h '^  timing:' "$logs"/*.log 2>/dev/null |
    sed -E 's/.* ([0-9]+) ms.*bound ([0-9]+).*/\1 \2/' |
    awk '$2 > 0 { r = $1 / $2; if (r > m) { m = r; a = $1; b = $2 } }
         END { if (NR) printf "; the closest timed case took %d ms of its %d ms bound", a, b }')
echo
echo "drills run: $run, passed: $passed ($wall s, $jobs at a time on $cores cores; processor time" \
     "$cpu s, $((wall > 0 ? cpu * 100 / (wall * jobs) : 0))% of a core per case; largest process" \
     "$peak_mb MB$closest; logs in $logs)"
for f in "${failed[@]}"; do echo "failed: $f"; done
[ "$passed" -eq "$run" ]
