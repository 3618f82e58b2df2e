#!/usr/bin/env bash
# slowdown.sh [-n RUNS] [BUILD [OTHER_BUILD]]: how much slower one build runs our programs
# than another (default: build-asan/ against build/), for the work the tests and drills time:
#   start   ztknode-sim started until it says "ready", then stopped
#   compile brisa-cli compile ethernet.nod (a process's start and exit)
#   program brisa-cli program ethernet.nod (138 blocks) against a simulator at full speed
# Each is run RUNS times (default 15) after a warm-up; it prints, per build and work, the
# median wall time and the median processor time (user + system, the process and its
# children), and the ratio of the processor times. Processor time hardly moves with what else
# the machine runs, so the ratio can be measured on a busy machine; the wall times cannot.
# The largest ratio, rounded up, is the sanitizer build's factor in
# tests/support/CMakeLists.txt (BRISA_SANITIZER_SLOWDOWN).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=15
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
slow=${1:-$here/build-asan}
fast=${2:-$here/build}
nod=$here/tests/data/ethernet.nod
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0}
work=$(mktemp -d)
trap 'kill "${sim_pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT

# One run of `what` in build `b`: prints "WALL CPU" in ms.
TIMEFORMAT='%3R %3U %3S'
run_once() {
    local b=$1 what=$2 t
    case $what in
        start)
            mkfifo "$work/ready"
            t=$({ time ( "$b/bin/ztknode-sim" --link "$work/once" > "$work/ready" &
                         pid=$!; read -r _ < "$work/ready"; kill -TERM $pid; wait $pid || true ); } 2>&1)
            rm -f "$work/ready" ;;
        compile)
            t=$({ time "$b/bin/brisa-cli" compile "$nod" > /dev/null; } 2>&1) ;;
        program)
            t=$({ time "$b/bin/brisa-cli" program "$nod" --node eth --sw 1.15 \
                      --port "$work/node" > /dev/null; } 2>&1) ;;
    esac
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' <<< "$t"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A cpu
for b in "$fast" "$slow"; do
    [ -x "$b/bin/brisa-cli" ] || { echo "no build in $b" >&2; exit 2; }
    mkfifo "$work/sim-ready"
    "$b/bin/ztknode-sim" --link "$work/node" > "$work/sim-ready" &
    sim_pid=$!
    # After "ready" the simulator logs every frame: those lines are drained, or it would stop
    # on a full pipe (or die on a closed one) in the middle of a programming.
    exec 3< "$work/sim-ready"
    read -r _ <&3
    cat <&3 > /dev/null &
    exec 3<&-
    for what in start compile program; do
        run_once "$b" "$what" > /dev/null
        : > "$work/times"
        for ((i = 0; i < runs; i++)); do run_once "$b" "$what" >> "$work/times"; done
        wall=$(cut -d' ' -f1 "$work/times" | median)
        cpu[$b,$what]=$(cut -d' ' -f2 "$work/times" | median)
        printf '%-40s %-8s wall %6s ms   processor %6s ms\n' "$b" "$what" "$wall" "${cpu[$b,$what]}"
    done
    kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true
    rm -f "$work/sim-ready"
done
for what in start compile program; do
    awk -v w="$what" -v s="${cpu[$slow,$what]}" -v f="${cpu[$fast,$what]}" \
        'BEGIN { printf "ratio %-8s %.2f\n", w, (f > 0 ? s / f : 0) }'
done
