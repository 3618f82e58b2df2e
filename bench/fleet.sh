#!/usr/bin/env bash
# fleet.sh [N...]: `brisa-cli fleet` against N simulated nodes (ztknode-sim --pace, 4800 baud,
# each on its own pseudo-terminal), all programmed with tests/data/serial.nod (14 blocks) in one
# run, against the slowest of N single `brisa-cli program` runs of the same file, one after
# another. Prints for each N (default 1 4 16) the ratio fleet / slowest single (goal at 16: at
# most 1.10), the runner's own processor time against the wall time (goal: under 2 %), and the
# most memory the runner and its children held at once (proportional set size summed: shared
# libraries counted once), with the load average.
# A timed script: run it by hand on a quiet machine, never from ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$here/build/bin/brisa-cli
sim=$here/build/bin/ztknode-sim
[ $# -gt 0 ] || set -- 1 4 16
work=$(mktemp -d)
sims=()
cleanup() {
    for p in "${sims[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp "$here/tests/data/serial.nod" "$work/serie.nod"
ticks=$(getconf CLK_TCK)

now_us() { echo $((${EPOCHREALTIME/[^0-9]/})); }

for n in "$@"; do
    for p in "${sims[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    sims=()
    plan=$work/plan$n.csv
    echo "name,port,file,node,sw,action" >"$plan"
    for ((i = 1; i <= n; i++)); do
        "$sim" --link "$work/n$i" --pace --baud 4800 >"$work/sim$i.out" 2>&1 &
        sims+=($!)
        echo "nodo$i,$work/n$i,serie.nod,232,2.00,program" >>"$plan"
    done
    for ((i = 1; i <= n; i++)); do
        until grep -q ready "$work/sim$i.out"; do sleep 0.05; done
    done

    slowest=0
    for ((i = 1; i <= n; i++)); do
        start=$(now_us)
        "$cli" program "$work/serie.nod" --node 232 --sw 2.00 --port "$work/n$i" >/dev/null
        t=$(($(now_us) - start))
        ((t > slowest)) && slowest=$t
    done

    start=$(now_us)
    "$cli" fleet "$plan" --report "$work/r$n.json" >/dev/null &
    fleet=$!
    own=0
    peak=0
    # Sampled every 20 ms: the runner's own processor time (utime + stime, fields 14 and 15 of
    # /proc/PID/stat) and the memory of the runner and its children together.
    while kill -0 $fleet 2>/dev/null; do
        if stat=$(cat /proc/$fleet/stat 2>/dev/null); then
            own=$(awk '{ print $12 + $13 }' <<<"${stat#*) }")
            rss=0
            for pid in $fleet $(ps -o pid= --ppid $fleet 2>/dev/null); do
                r=$(awk '/^Pss:/ { print $2 }' /proc/$pid/smaps_rollup 2>/dev/null || echo 0)
                rss=$((rss + ${r:-0}))
            done
            ((rss > peak)) && peak=$rss
        fi
        sleep 0.02
    done
    wait $fleet || { echo "fleet failed at N=$n" >&2; exit 1; }
    wall=$(($(now_us) - start))
    awk -v n="$n" -v wall="$wall" -v slowest="$slowest" -v own="$own" -v ticks="$ticks" \
        -v peak="$peak" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
        printf "N=%2d: fleet %.2f s, slowest single %.2f s, ratio %.3f; runner CPU %.2f%% of wall; peak memory %.1f MB (load %s)\n",
               n, wall / 1e6, slowest / 1e6, wall / slowest, 100 * own / ticks / (wall / 1e6), peak / 1024, load }'
done
