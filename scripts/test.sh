#!/bin/sh
# Builds everything and runs every test, in stages that run in this order:
#
#   unit        the layer check, then the unit, end-to-end and layer tests in
#               a plain build (build/)
#   sanitizers  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#               (build-asan/)
#   fuzz        every fuzz target for a few seconds, built with clang
#               (build-fuzz/; FUZZ_SECONDS each, 10 by default)
#   windows     the Windows build with mingw-w64, its tests under wine
#               (scripts/windows.sh)
#   packages    the packages (scripts/package.sh) and their checks
#   portable    the end-to-end tests once more, against the portable binary
#               the packages stage built
#
# scripts/test.sh [STAGE...]: the stages named, in the order given; all of
# them without a name. The run stops at the first stage that fails and
# names it. Every build here takes warnings as errors (g++, clang, mingw).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
STAGES="unit sanitizers fuzz windows packages portable"

usage() {
    echo "usage: scripts/test.sh [STAGE...]   (stages: $STAGES)" >&2
    exit 2
}
[ $# -gt 0 ] || set -- $STAGES
for stage in "$@"; do
    case " $STAGES " in *" $stage "*) ;; *) usage ;; esac
done

"$ROOT/scripts/deps.sh"

# The counts of every stage so far, a line "PASSED FAILED" each (a stage
# runs in a shell of its own).
COUNTS=$(mktemp)
trap 'rm -f "$COUNTS"' EXIT
count() { echo "$1 $2" >>"$COUNTS"; }
totals() {
    awk '{ p += $1; f += $2 } END { printf "tests: %d passed, %d failed\n", p, f }' "$COUNTS"
}
# Counts a ctest run's JUnit report.
add_junit_counts() {
    [ -f "$1" ] || return 0
    # The attributes of <testsuite>, before the first test case.
    head=$(sed '/<testcase/q' "$1" | tr '\n' ' ')
    tests=$(echo "$head" | sed -n 's/.*[[:space:]]tests="\([0-9]*\)".*/\1/p')
    failures=$(echo "$head" | sed -n 's/.*[[:space:]]failures="\([0-9]*\)".*/\1/p')
    skipped=$(echo "$head" | sed -n 's/.*[[:space:]]skipped="\([0-9]*\)".*/\1/p')
    count $((${tests:-0} - ${failures:-0} - ${skipped:-0})) "${failures:-0}"
}
# Runs ctest in a build folder (more ctest arguments after it); its counts
# go to the totals. Fails when a test fails.
run_ctest() {
    folder=$1
    shift
    rm -f "$folder/ctest-junit.xml"
    status=0
    (cd "$folder" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS" \
        --output-junit ctest-junit.xml "$@") || status=$?
    add_junit_counts "$folder/ctest-junit.xml"
    return "$status"
}

stage_unit() {
    "$ROOT/scripts/check-layers.sh"
    # The tests against the portable binary are the portable stage's.
    cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON -DPITCARD_BENCH=ON -DPITCARD_WERROR=ON \
        -DPITCARD_PORTABLE_PROGRAM= >/dev/null
    cmake --build "$ROOT/build" -j "$JOBS"
    run_ctest "$ROOT/build"
}

stage_sanitizers() {
    cmake -S "$ROOT" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPITCARD_SANITIZE=ON \
        -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF -DPITCARD_WERROR=ON >/dev/null
    cmake --build "$ROOT/build-asan" -j "$JOBS"
    run_ctest "$ROOT/build-asan"
}

stage_fuzz() {
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DPITCARD_FUZZ=ON -DPITCARD_TESTS=OFF \
        -DPITCARD_BENCH=OFF -DPITCARD_WERROR=ON >/dev/null
    cmake --build "$ROOT/build-fuzz" -j "$JOBS"
    "$ROOT/fuzz/run.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
}

stage_windows() {
    # Cross-compiled, its tests under wine; the reports of its two ctest
    # runs are counted.
    mkdir -p "$ROOT/build-windows"
    status=0
    PITCARD_WERROR=ON "$ROOT/scripts/windows.sh" || status=$?
    add_junit_counts "$ROOT/build-windows/ctest-junit.xml"
    add_junit_counts "$ROOT/build/windows-junit.xml"
    return "$status"
}

stage_packages() {
    # Built (the Debian package checked by lintian) and checked as a user
    # would take them.
    "$ROOT/scripts/package.sh"
    status=0
    log="$ROOT/build-package/check-output.log"
    JOBS="$JOBS" "$ROOT/tests/package/check-packages.sh" "$ROOT/dist" >"$log" 2>&1 || status=$?
    cat "$log"
    summary=$(sed -n 's/^package checks: \([0-9]*\) passed, \([0-9]*\) failed$/\1:\2/p' "$log")
    [ -z "$summary" ] || count "${summary%:*}" "${summary#*:}"
    return "$status"
}

stage_portable() {
    VERSION=$(sed -n 's/^project(pitcard VERSION \([^ ]*\) .*/\1/p' "$ROOT/CMakeLists.txt")
    PROGRAM="$ROOT/dist/pitcard-$VERSION-linux-x86_64"
    [ -x "$PROGRAM" ] || { echo "no portable binary $PROGRAM: run the packages stage first" >&2; return 1; }
    cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON -DPITCARD_WERROR=ON -DPITCARD_PORTABLE_PROGRAM="$PROGRAM" \
        >/dev/null
    status=0
    cmake --build "$ROOT/build" -j "$JOBS" || status=$?
    [ "$status" -ne 0 ] || run_ctest "$ROOT/build" --no-tests=error -R '^Portable\.' || status=$?
    # The build's own test runs go without them again.
    cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_PORTABLE_PROGRAM= >/dev/null
    return "$status"
}

for stage in "$@"; do
    echo "=== stage $stage"
    # A shell of its own, outside any "||", so that its first failing
    # command ends it.
    set +e
    (
        set -e
        "stage_$stage"
    )
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
        totals
        echo "test.sh: stage $stage failed" >&2
        exit "$status"
    fi
    echo "=== stage $stage passed"
done
totals
