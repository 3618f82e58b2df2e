#!/usr/bin/env bash
# How many test processes to run side by side on this machine. Sourced by test.sh and
# tools/drills.sh.
#   brisa_jobs PER_CORE CASE_MB: PER_CORE for each processor this shell may use, but no more
#   than half the available memory holds at CASE_MB each; at least 1.
brisa_jobs() {
    local per_core=$1 case_mb=$2 cores free_mb jobs by_memory
    cores=$(nproc)
    free_mb=$(($(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo) / 1024))
    jobs=$((cores * per_core))
    by_memory=$((free_mb / 2 / case_mb))
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
    [ "$jobs" -lt 1 ] && jobs=1
    echo "$jobs"
}
