#!/usr/bin/env bash
# Installs what is missing, builds, and starts Brisa with a simulated node on COM1, so that a
# node can be compiled and programmed without any hardware.
#
# The simulated session keeps its own settings in build/simulacion/ (its COM1 is the
# simulator's link): the settings file beside the program (build/bin/Brisa.ini), where the
# user maps a real adapter, is neither read nor written. To work with a real adapter, start
# build/bin/brisa itself and choose the adapter on the "Seteos" page.
#   BRISA_RUN_NO_BUILD=1 ./run.sh   starts what is built already (installs and builds nothing)
# Arguments go to the window.
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${BRISA_RUN_NO_BUILD:-}" ]; then
    source tools/scripts/deps.sh
    brisa_install_deps
    brisa_build
fi

link="$PWD/build/ztknode-sim.link"
coproc SIM { exec build/bin/ztknode-sim --link "$link"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
if ! read -r -t 10 ready <&"${SIM[0]}" || [ "$ready" != "ready $link" ]; then
    echo "ztknode-sim no arrancó" >&2
    exit 1
fi

# The session's settings file: created owner-only (the window saves the e-mail password into
# it), its mode kept afterwards. COM1 of its section Puertos points at the simulator, without
# the adapter a real port would be checked against; every other line stays as it is (CR LF
# line ends, as the configurator writes them).
session=build/simulacion
umask 077
mkdir -p "$session"
ini="$session/Brisa.ini"
[ -f "$ini" ] || : > "$ini"
new=$(mktemp "$session/.Brisa.ini.XXXXXX")
trap 'rm -f "$new"; kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
awk -v dev="$link" '
    BEGIN { cr = "\r" }
    { line = $0; sub(/\r$/, "", line) }
    /^\[/ {
        if (inside && !done) { print "COM1=" dev cr; done = 1 }
        inside = (tolower(line) == "[puertos]")
        if (inside) seen = 1
    }
    inside && tolower(line) ~ /^adaptadorcom1=/ { next }
    inside && tolower(line) ~ /^com1=/ { if (!done) print "COM1=" dev cr; done = 1; next }
    { print }
    END {
        if (!seen) print "[Puertos]" cr
        if (!done) print "COM1=" dev cr
    }' "$ini" > "$new"
chmod --reference="$ini" "$new"
mv "$new" "$ini"

build/bin/brisa --ajustes "$session" "$@"
