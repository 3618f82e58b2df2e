#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time and prints one line: its executions, how many
# a second of the run and a second of processor time, its coverage, the crashes found and the
# load average at the end (the first rate falls with the load: other builds on the same cores).
#   fuzz-target.sh PROGRAM SECONDS SEED_FOLDER WORK_FOLDER
# The seed corpus (tests/fuzz/<target>/) is only read; what the run adds goes into
# WORK_FOLDER/corpus, emptied at the start so that every run starts from the seeds alone (the
# previous run's additions stay in WORK_FOLDER/corpus.previous, to be merged into the seeds by
# hand), and a crash into WORK_FOLDER/crashes/ (crash-<sha1>, leak-..., timeout-...),
# to be added to the seed corpus as a regression input once its fault is fixed. The target's
# own libFuzzer options are in SEED_FOLDER.options; a dictionary named there (-dict=NAME) is
# found beside it. The whole output is in WORK_FOLDER/run.log.
# Exit status 1 when the run found a crash.
set -uo pipefail
program=$1 seconds=$2 seeds=$3 work=$4
name=$(basename "$program")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work/corpus.previous"
[ -d "$work/corpus" ] && mv "$work/corpus" "$work/corpus.previous"
mkdir -p "$work/corpus" "$work/crashes"
log="$work/run.log"
options=()
[ -f "$seeds.options" ] && read -r -a options < "$seeds.options"
for i in "${!options[@]}"; do
    case ${options[$i]} in
        -dict=/*) ;;
        -dict=*) options[$i]="-dict=$(dirname "$seeds")/${options[$i]#-dict=}" ;;
    esac
done

# Targets that write files (the settings file, "Salvar") do it in a temporary folder: in memory
# when the machine has one, so that the disk's flushes do not set the pace.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    export TMPDIR=/dev/shm
fi

found() { find "$work/crashes" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l; }
before=$(found)
: > "$log.start"
TIMEFORMAT='%U %S'
# Each allocation keeps 2 frames of where it was made instead of 30: recording them is the
# largest share of a run's time, and a crash found is replayed by hand with the whole stacks
# (PROGRAM CRASH-FILE, without this option). Stack frames are not kept past their return
# here (a tenth of the run's time); the sanitizer test build checks for that.
{ time ASAN_OPTIONS="malloc_context_size=2:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:check_initialization_order=1" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
LSAN_OPTIONS="suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0" \
QT_QPA_PLATFORM=offscreen \
    "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=3072 \
    -artifact_prefix="$work/crashes/" "${options[@]}" "$work/corpus" "$seeds" > "$log" 2>&1
} 2> "$work/cpu"
status=$?
execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | awk '{print $2}')
rate=$(grep 'stat::average_exec_per_sec:' "$log" | tail -n 1 | awk '{print $2}')
load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null)
cpurate=$(awk -v n="${execs:-0}" '{ t = $1 + $2; if (t > 0) printf "%d", n / t }' "$work/cpu" 2>/dev/null)
cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -n 1 | awk '{print $2}')
crashes=$(($(found) - before))
# The run's random seed: `-seed=N` with the same corpus repeats it.
seed=$(grep -oE 'INFO: Seed: [0-9]+' "$log" | head -n 1 | awk '{print $3}')
printf '%-16s %10s executions %7s/s (%s/s of processor time)   coverage %6s   crashes %d   seed %s   load %s\n' \
    "$name" "${execs:-?}" "${rate:-?}" "${cpurate:-?}" "${cov:-?}" "$crashes" "${seed:-?}" "${load:-?}"
if [ "$status" -ne 0 ] || [ "$crashes" -gt 0 ]; then
    echo "---- seed ${seed:-?}; the crash inputs:"
    find "$work/crashes" -maxdepth 1 -newer "$log.start" -type f 2>/dev/null
    echo "---- the end of $log:"
    tail -n 60 "$log"
    exit 1
fi
