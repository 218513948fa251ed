#!/bin/sh
# The layers in the build: each case builds one planted source with one
# layer's view of the headers. A refused case must fail to compile, and the
# compiler's error must name the header; an allowed one must compile.
#
# planted_include_test.sh BUILD_DIR TARGET:LAYER:HEADER:refused|allowed ...
set -u
BUILD=$1
shift
FAILURES=0
for run in "$@"; do
    target=${run%%:*}
    rest=${run#*:}
    layer=${rest%%:*}
    rest=${rest#*:}
    header=${rest%%:*}
    expect=${rest#*:}
    if out=$(cmake --build "$BUILD" --target "$target" 2>&1); then
        built=yes
    else
        built=no
    fi
    case "$expect:$built" in
        allowed:yes) echo "ok: $layer may include $header, and it builds" ;;
        refused:no)
            # The error is about the planted header itself, not one it
            # includes in turn: gcc "error: sheet/x.h: No such file or
            # directory", clang "error: 'sheet/x.h' file not found".
            pattern=$(printf '%s' "$header" | sed 's/[.]/[.]/g')
            if echo "$out" | grep -qE "error: '?$pattern'?(: No such file| file not found)"; then
                echo "ok: $layer including $header fails to build, naming it"
            else
                echo "FAIL: $layer including $header fails, but not for the header:"
                echo "$out"
                FAILURES=$((FAILURES + 1))
            fi
            ;;
        refused:yes)
            echo "FAIL: $layer including $header builds"
            FAILURES=$((FAILURES + 1))
            ;;
        *)
            echo "FAIL: $layer including $header does not build:"
            echo "$out"
            FAILURES=$((FAILURES + 1))
            ;;
    esac
done
[ "$FAILURES" -eq 0 ]
