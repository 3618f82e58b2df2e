#!/usr/bin/env bash
# remote_program.sh [BENCH_PROGRAM]: programming an Ethernet node (138 blocks) against the
# paced simulator at 4800 8E2 and 9600 8N1, through a local pseudo-terminal and through Debian's
# ser2net on 127.0.0.1 (raw TCP and RFC 2217), and each remote ratio against the local one.
# Goal: no more than 5 % above the local port's ratio. Needs ser2net (tools/scripts/deps.sh).
# A timed script: run it by hand on a quiet machine, never from ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$here/build/bin/bench_program}
[ -x "$bench" ] || { echo "no program: $bench" >&2; exit 2; }
command -v ser2net >/dev/null || { echo "ser2net is not installed" >&2; exit 2; }
"$bench" --remote | tee /dev/stderr | awk '
    { via = $1; line = $2 " " $3; for (i = 1; i <= NF; ++i) if ($i == "ratio") r = $(i + 1)
      ratio[via, line] = r; lines[line] = 1 }
    END {
        for (l in lines) {
            for (k = 1; k <= 2; ++k) {
                v = k == 1 ? "tcp" : "rfc2217"
                if (ratio["local", l] && ratio[v, l])
                    printf "%-10s %-8s ratio %.4f against local %.4f: %+.1f %% (goal <= +5 %%)\n",
                           l, v, ratio[v, l], ratio["local", l],
                           (ratio[v, l] / ratio["local", l] - 1) * 100
            }
        }
    }'
