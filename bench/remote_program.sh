#!/usr/bin/env bash
# remote_program.sh [BENCH_PROGRAM]: programming an Ethernet node (138 blocks) against the
# paced simulator at 4800 8E2 and 9600 8N1, through a local pseudo-terminal and through Debian's
# ser2net on 127.0.0.1 (raw TCP and RFC 2217), and each remote ratio against the local one;
# once with ser2net as installed and once with its character delay off (`chardelay: false`:
# by default it waits two characters' time, at least 1 ms, for more before sending).
# Goal: no more than 5 % above the local port's ratio. Needs ser2net (tools/scripts/deps.sh).
# A timed script: run it by hand on a quiet machine, never from ctest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$here/build/bin/bench_program}
[ -x "$bench" ] || { echo "no program: $bench" >&2; exit 2; }
command -v ser2net >/dev/null || { echo "ser2net is not installed" >&2; exit 2; }

compare() {
    awk -v label="$1" '
        { print; via = $1; line = $2 " " $3
          for (i = 1; i <= NF; ++i) if ($i == "ratio") ratio[via, line] = $(i + 1)
          if (!(line in seen)) { seen[line] = 1; order[++n] = line } }
        END {
            for (k = 1; k <= n; ++k) {
                l = order[k]
                for (j = 1; j <= 2; ++j) {
                    v = j == 1 ? "tcp" : "rfc2217"
                    if (ratio["local", l] && ratio[v, l])
                        printf "%s: %-9s %-8s ratio %.4f against local %.4f: %+.1f %% (goal <= +5 %%)\n",
                               label, l, v, ratio[v, l], ratio["local", l],
                               (ratio[v, l] / ratio["local", l] - 1) * 100
                }
            }
        }'
}

"$bench" --remote | compare "ser2net as installed"
"$bench" --remote --no-chardelay | compare "ser2net chardelay off"
