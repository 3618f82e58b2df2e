#!/usr/bin/env bash
# cli_startup.sh [-n RUNS] [BRISA_CLI...]: the whole process of `brisa-cli compile` on a test
# program file, start to exit, as a script calling it pays for it (loading the libraries
# included). Runs each given brisa-cli (default: build/bin/brisa-cli) RUNS times (default 30)
# after one warm-up run and prints the median and the fastest run in ms. Goal: median under
# 18 ms.
# cli_startup.sh --first-frame [-n RUNS] [BRISA_CLI...]: from the start of `brisa-cli program`
# (its execve) to its first frame on the line (its first 20-byte write), against ztknode-sim,
# timed by strace (only those two system calls are stopped). Goal: median within 15 ms.
# A timed script: run it by hand on a quiet machine, never from ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=30
first_frame=
if [ "${1:-}" = --first-frame ]; then first_frame=1; shift; fi
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
[ $# -gt 0 ] || set -- "$here/build/bin/brisa-cli"
program=$here/tests/data/ethernet.nod

if [ -n "$first_frame" ]; then
    command -v strace >/dev/null || { echo "strace is needed" >&2; exit 2; }
    work=$(mktemp -d)
    "$here/build/bin/ztknode-sim" --link "$work/nodo" >"$work/sim.out" 2>&1 &
    sim=$!
    trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$work"' EXIT
    for ((i = 0; i < 100; i++)); do grep -q ready "$work/sim.out" && break; sleep 0.05; done
    for cli in "$@"; do
        run() {
            strace -f --seccomp-bpf -ttt -e trace=execve,write -o "$work/trace" \
                "$cli" program "$here/tests/data/serial.nod" --node 232 --sw 2.00 --port "$work/nodo" >/dev/null
            # Microseconds from the execve to the first write of a whole frame.
            awk '/execve\(/ && !s { s = $2 } / write\(.*= 20$/ && !f { f = $2 }
                 END { printf "%d\n", (f - s) * 1000000 }' "$work/trace"
        }
        run >/dev/null  # the files into the page cache
        times=()
        for ((i = 0; i < runs; i++)); do times+=($(run)); done
        printf '%s\n' "${times[@]}" | sort -g | awk -v cli="$cli" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
            { t[NR] = $1 / 1000 }
            END {
                median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
                printf "%s program serial.nod, start to first frame: median %.1f ms, min %.1f ms (%d runs, load %s)\n",
                       cli, median, t[1], NR, load
            }'
    done
    exit 0
fi

for cli in "$@"; do
    [ -x "$cli" ] || { echo "no program: $cli" >&2; exit 2; }
    "$cli" compile "$program" >/dev/null  # the files into the page cache
    times=()
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        "$cli" compile "$program" >/dev/null
        end=$EPOCHREALTIME
        # Microseconds: the locale's decimal symbol taken out.
        times+=($((${end/[^0-9]/} - ${start/[^0-9]/})))
    done
    libraries=$(ldd "$cli" | wc -l)
    printf '%s\n' "${times[@]}" | sort -g | awk -v cli="$cli" -v libs="$libraries" '
        { t[NR] = $1 / 1000 }
        END {
            median = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%s compile ethernet.nod: median %.1f ms, min %.1f ms (%d runs, %d libraries)\n",
                   cli, median, t[1], NR, libs
        }'
done
