#!/bin/sh
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# a few seconds; then the Windows build (scripts/windows.sh), and at the end
# the packages (scripts/package.sh) with their checks.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/check-layers.sh"

PASSED=0
FAILED=0
# Adds up the counts of every ctest summary in a log.
add_ctest_counts() {
    for summary in $(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" |
        sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1:\2/'); do
        PASSED=$((PASSED + ${summary#*:} - ${summary%:*}))
        FAILED=$((FAILED + ${summary%:*}))
    done
}
# Ends the run with the counts so far when a step failed.
stop_on_failure() {
    if [ "$1" -ne 0 ]; then
        echo "tests: $PASSED passed, $FAILED failed"
        exit "$1"
    fi
}
# Runs ctest in a build folder, shows its output and adds up its counts.
run_ctest() {
    log="$1/ctest-output.log"
    status=0
    (cd "$1" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS") >"$log" 2>&1 || status=$?
    cat "$log"
    add_ctest_counts "$log"
    stop_on_failure "$status"
}

# The plain build (the tests against the portable binary come last, once it is built).
cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON -DPITCARD_BENCH=ON -DPITCARD_PORTABLE_PROGRAM= >/dev/null
cmake --build "$ROOT/build" -j "$JOBS"
run_ctest "$ROOT/build"

cmake -S "$ROOT" -B "$ROOT/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPITCARD_SANITIZE=ON -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build-asan" -j "$JOBS"
run_ctest "$ROOT/build-asan"

if [ -f "$ROOT/fuzz/CMakeLists.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DPITCARD_FUZZ=ON -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF >/dev/null
    cmake --build "$ROOT/build-fuzz" -j "$JOBS"
    "$ROOT/fuzz/run.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
fi

# The Windows build: cross-compiled, its tests under wine.
mkdir -p "$ROOT/build-windows"
log="$ROOT/build-windows/windows-output.log"
status=0
"$ROOT/scripts/windows.sh" >"$log" 2>&1 || status=$?
cat "$log"
add_ctest_counts "$log"
stop_on_failure "$status"

# The packages: built (the Debian package checked by lintian) and checked
# as a user would take them; then the end-to-end tests once more, against
# the portable Linux binary.
status=0
"$ROOT/scripts/package.sh" || status=$?
[ "$status" -eq 0 ] || FAILED=$((FAILED + 1))
stop_on_failure "$status"
log="$ROOT/build-package/check-output.log"
JOBS="$JOBS" "$ROOT/tests/package/check-packages.sh" "$ROOT/dist" >"$log" 2>&1 || status=$?
cat "$log"
summary=$(sed -n 's/^package checks: \([0-9]*\) passed, \([0-9]*\) failed$/\1:\2/p' "$log")
if [ -n "$summary" ]; then
    PASSED=$((PASSED + ${summary%:*}))
    FAILED=$((FAILED + ${summary#*:}))
fi
stop_on_failure "$status"

VERSION=$(sed -n 's/^project(pitcard VERSION \([^ ]*\) .*/\1/p' "$ROOT/CMakeLists.txt")
cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_PORTABLE_PROGRAM="$ROOT/dist/pitcard-$VERSION-linux-x86_64" >/dev/null
cmake --build "$ROOT/build" -j "$JOBS"
log="$ROOT/build/portable-output.log"
(cd "$ROOT/build" && ctest --output-on-failure --no-tests=error -j "$JOBS" -R '^Portable\.') >"$log" 2>&1 || status=$?
# The build's own test runs go without them again.
cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_PORTABLE_PROGRAM= >/dev/null
cat "$log"
add_ctest_counts "$log"
stop_on_failure "$status"

echo "tests: $PASSED passed, $FAILED failed"
