#!/usr/bin/env bash
# runpath.sh FILE|FOLDER...: every ELF program and library given (a folder: the ELF files in
# it) looks for libraries only where its own search path names a folder: no entry of RUNPATH
# or RPATH is empty or relative, which the loader would take from the folder the program is
# started in. Prints each file's search path; fails naming each bad one.
set -uo pipefail
bad=0
checked=0
files=()
for arg in "$@"; do
    if [ -d "$arg" ]; then
        while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$arg" -maxdepth 1 -type f -print0)
    else
        files+=("$arg")
    fi
done
for f in "${files[@]}"; do
    [ "$(head -c 4 "$f" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    dynamic=$(readelf -d "$f" 2>/dev/null) || { echo "FAIL: readelf cannot read $f"; bad=1; continue; }
    path=$(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' <<<"$dynamic")
    printf '%s: %s\n' "$(basename "$f")" "${path:-(none)}"
    [ -z "$path" ] && continue
    IFS=: read -r -a entries <<<"$path:"
    # A trailing ":" leaves an empty last field that read drops: the one added above makes
    # every entry, an empty last one included, a field.
    for entry in "${entries[@]}"; do
        case $entry in
            /* | '$ORIGIN' | '$ORIGIN'/*) ;;
            '') echo "FAIL: $f has an empty entry in its search path \"$path\""; bad=1 ;;
            *) echo "FAIL: $f has a relative entry \"$entry\" in its search path \"$path\""; bad=1 ;;
        esac
    done
done
[ "$checked" -gt 0 ] || { echo "FAIL: no ELF file among $*"; exit 1; }
echo "$checked files checked"
exit $bad
