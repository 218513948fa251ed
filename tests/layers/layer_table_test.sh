#!/bin/sh
# The layer table of docs/developing.md against cmake/layers.txt, the list
# the build and the layer check use: a row per layer, in the list's order
# (from the top), each saying exactly the layers that one may use.
#
# layer_table_test.sh LAYERS_LIST DOC
set -u
LIST=$1
DOC=$2
FAILURES=0
fail() {
    echo "FAIL: $1"
    FAILURES=$((FAILURES + 1))
}
# A set of layer names as one sorted line.
sorted() { printf '%s\n' $1 | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' '; }

listed=$(sed -n 's/^\([a-z][a-z]*\):.*/\1/p' "$LIST")
# The table's rows: | `src/LAYER` | what it holds | what it may include |
rows=$(sed -n 's/^| `src\/\([a-z]*\)` |.*| \([^|]*\) |[[:space:]]*$/\1:\2/p' "$DOC")
[ -n "$rows" ] || fail "no layer table in $DOC"

in_table=$(printf '%s\n' "$rows" | sed 's/:.*//' | tr '\n' ' ')
[ "$(echo $in_table)" = "$(echo $listed)" ] ||
    fail "the table's layers ($(echo $in_table)) are not the list's, in its order ($(echo $listed))"

printf '%s\n' "$rows" | while IFS= read -r row; do
    layer=${row%%:*}
    said=${row#*:}
    case "$said" in
        "everything below") said=$(printf '%s\n' $listed | sed -n "/^$layer\$/,\$p" | sed 1d) ;;
        "nothing of ours") said= ;;
        *) said=$(echo "$said" | tr -d ',') ;;
    esac
    uses=$(sed -n "s/^$layer:[[:space:]]*//p" "$LIST")
    if [ "$(sorted "$said")" = "$(sorted "$uses")" ]; then
        echo "ok: $layer may include $(echo $uses)"
    else
        echo "FAIL: the table says $layer may include \"$(echo $said)\", the list \"$(echo $uses)\""
        exit 1
    fi
done || FAILURES=$((FAILURES + 1))
[ "$FAILURES" -eq 0 ]
