#!/bin/sh
# Checks that a Windows program imports exactly the system calls listed:
#   tests/windows/check-imports.sh PROGRAM.exe LIST
# LIST holds one "DLL function" a line, as x86_64-w64-mingw32-objdump -p
# names them ('#' starts a comment). A call the program imports that is not
# listed fails it: the list, and README's words from it, say what the
# program may ask of Windows. One listed that it no longer imports is only
# named, to be taken out of the list when convenient.
set -e
EXE=${1:?usage: check-imports.sh PROGRAM.exe LIST}
LIST=${2:?usage: check-imports.sh PROGRAM.exe LIST}
OBJDUMP=${OBJDUMP:-x86_64-w64-mingw32-objdump}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$OBJDUMP" -p "$EXE" >"$work/headers"
awk '
    /^[[:space:]]*DLL Name: / { dll = $3; next }
    /^[[:space:]]*$/ { dll = "" }
    dll != "" && /^[[:space:]]*[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_?@]/ { print dll, $3 }
' "$work/headers" | sort -u >"$work/imported"
[ -s "$work/imported" ] || { echo "check-imports.sh: no imports read from $EXE" >&2; exit 1; }
sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$LIST" | sort -u >"$work/allowed"
status=0
extra=$(comm -23 "$work/imported" "$work/allowed")
gone=$(comm -13 "$work/imported" "$work/allowed")
if [ -n "$extra" ]; then
    echo "$EXE imports calls that $LIST does not list:" >&2
    echo "$extra" | sed 's/^/  /' >&2
    echo "(a call the program is to make goes into that list on purpose; a new DLL into README's Windows section too)" >&2
    status=1
fi
if [ -n "$gone" ]; then
    echo "note: $LIST lists calls that $EXE no longer imports:"
    echo "$gone" | sed 's/^/  /'
fi
[ "$status" = 0 ] && echo "$EXE imports $(wc -l <"$work/imported") calls, each listed in $LIST"
exit "$status"
