#!/bin/sh
# The import check refuses a program that imports a call its list lacks,
# and takes a list that names a call more.
#   tests/windows/check_imports_test.sh CHECK PROGRAM.exe LIST
set -e
CHECK=$1 EXE=$2 LIST=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$CHECK" "$EXE" "$LIST" >/dev/null
grep -v '^#' "$LIST" | sed 1d >"$work/short"
if "$CHECK" "$EXE" "$work/short" 2>"$work/err"; then echo "a call missing from the list passed" >&2; exit 1; fi
grep -q "does not list" "$work/err"
{ cat "$LIST"; echo "KERNEL32.dll SetThreadContext"; } >"$work/long"
"$CHECK" "$EXE" "$work/long" >"$work/out"
grep -q "SetThreadContext" "$work/out"
echo "the import check refuses a call not listed and takes one listed more"
