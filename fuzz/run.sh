#!/bin/sh
# Runs every fuzz target for a bounded time on a scratch copy of its seed
# corpus (fuzz/corpus/<name>, where the target is fuzz_<name>), so a run
# never grows the corpus kept in the source tree.
#
#   fuzz/run.sh BUILD_DIR [SECONDS [TARGET...]]
#
# Fails as soon as a target reports a crash, a sanitizer error, a leak or a
# hang; the failing input is kept in BUILD_DIR/fuzz-artifacts/. Extra
# libFuzzer flags can be given in FUZZ_FLAGS (for instance -jobs=4).
set -u
ROOT=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [SECONDS [TARGET...]]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd) || exit 2
SECONDS_EACH=${2:-10}
[ $# -ge 2 ] && shift 2 || shift $#

if [ $# -eq 0 ]; then
    set --
    for src in "$ROOT"/fuzz/fuzz_*.cpp; do
        set -- "$@" "$(basename "$src" .cpp)"
    done
fi

ARTIFACTS="$BUILD/fuzz-artifacts"
mkdir -p "$ARTIFACTS"
failed=""
for target in "$@"; do
    exe="$BUILD/fuzz/$target"
    if [ ! -x "$exe" ]; then
        echo "fuzz: $target is not built in $BUILD" >&2
        failed="$failed $target"
        continue
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/pitcard-fuzz-$target.XXXXXX")
    seeds="$ROOT/fuzz/corpus/${target#fuzz_}"
    [ -d "$seeds" ] && cp -R "$seeds/." "$work/"
    # The targets make their scratch folders under TMPDIR; a crash leaves
    # them behind, so they go with the work folder.
    mkdir "$work.tmp"
    echo "fuzz: $target for ${SECONDS_EACH}s"
    # shellcheck disable=SC2086
    TMPDIR="$work.tmp" "$exe" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$ARTIFACTS/$target-" ${FUZZ_FLAGS:-} "$work" >"$work.log" 2>&1
    status=$?
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$work.log" | sed "s/^/  /"
    if [ $status -ne 0 ]; then
        echo "fuzz: $target FAILED (status $status); log follows" >&2
        tail -n 60 "$work.log" >&2
        failed="$failed $target"
    fi
    rm -rf "$work" "$work.log" "$work.tmp"
done

if [ -n "$failed" ]; then
    echo "fuzz: failures:$failed" >&2
    exit 1
fi
echo "fuzz: all targets clean"
