#!/usr/bin/env bash
# run-sh-test.sh SOURCE BIN: ./run.sh started twice, on what is built (nothing installed or
# built), in a copy of the tree whose program folder holds a user's "Brisa.ini" with a real
# adapter on COM1 and an e-mail password. That file keeps its bytes and its mode, and no
# "Files" folder appears beside it; the simulated session's own settings point COM1 at the
# simulator, are private to their owner, and keep their other lines and their mode.
set -euo pipefail
src=$1
bin=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
mode() { stat -c %a "$1"; }

mkdir -p "$tmp/tools/scripts" "$tmp/build/bin"
cp "$src/run.sh" "$tmp/"
cp "$src/tools/scripts/deps.sh" "$tmp/tools/scripts/"
# The copies find the libraries through their build search path.
cp "$bin/brisa" "$bin/ztknode-sim" "$bin/Hardware.dsc" "$tmp/build/bin/"

user="$tmp/build/bin/Brisa.ini"
printf '[Sets]\r\nPort=1\r\n[Puertos]\r\nCOM1=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\r\nAdaptadorCOM1=1a86:7523\r\n[Net]\r\nPass=secreto\r\n' >"$user"
chmod 640 "$user"
cp "$user" "$tmp/before.ini"

session="$tmp/build/simulacion"
link="$tmp/build/ztknode-sim.link"
for run in 1 2; do
    if ! QT_QPA_PLATFORM=offscreen BRISA_RUN_NO_BUILD=1 "$tmp/run.sh" --screenshots "$tmp/shots" \
        >"$tmp/run$run.log" 2>&1; then
        cat "$tmp/run$run.log" >&2
        fail "run $run: ./run.sh failed"
    fi
    [ -f "$tmp/shots/5-seteos.png" ] || fail "run $run: the window did not start"
    cmp -s "$user" "$tmp/before.ini" || fail "run $run: the user's Brisa.ini changed: $(cat -A "$user")"
    [ "$(mode "$user")" = 640 ] || fail "run $run: the user's Brisa.ini is now $(mode "$user")"
    [ ! -e "$tmp/build/bin/Files" ] || fail "run $run: the window used the user's folder"
    [ -d "$session/Files" ] || fail "run $run: the window did not use the session's folder"
    [ "$(mode "$session")" = 700 ] || fail "run $run: the session's folder is $(mode "$session")"
    ini="$session/Brisa.ini"
    grep -q "^COM1=$link"$'\r'"\$" "$ini" || fail "run $run: COM1 of the session is not the simulator: $(cat -A "$ini")"
    [ "$(grep -ci '^COM1=' "$ini")" = 1 ] || fail "run $run: COM1 given twice: $(cat -A "$ini")"
    ! grep -qi '^AdaptadorCOM1=' "$ini" || fail "run $run: an adapter is expected on the simulator's line"
    if [ "$run" = 1 ]; then
        [ "$(mode "$ini")" = 600 ] || fail "the session's Brisa.ini was made $(mode "$ini")"
        # What the user does in the session stays: a mode of their own, a line, an adapter
        # chosen on the page Seteos (which the simulator's COM1 drops).
        chmod 660 "$ini"
        sed -i "s|^COM1=.*|&\n; nota\r\nAdaptadorCOM1=0403:6001/A1\r|" "$ini"
        grep -q '^AdaptadorCOM1=' "$ini" || fail "the test could not choose an adapter in the session"
    else
        [ "$(mode "$ini")" = 660 ] || fail "the session's Brisa.ini mode was not kept: $(mode "$ini")"
        grep -q '^; nota' "$ini" || fail "a line of the session's Brisa.ini was lost: $(cat -A "$ini")"
    fi
done
echo "run.sh: the user's settings kept twice; the session's in $session"
