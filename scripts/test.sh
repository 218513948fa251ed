#!/bin/sh
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# a few seconds; at the end the Windows build (scripts/windows.sh).
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
"$ROOT/scripts/deps.sh"
"$ROOT/scripts/check-layers.sh"

PASSED=0
FAILED=0
# Runs ctest in a build folder, shows its output and adds up its counts.
run_ctest() {
    log="$1/ctest-output.log"
    status=0
    (cd "$1" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS") >"$log" 2>&1 || status=$?
    cat "$log"
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$summary" ]; then
        failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
        total=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
        PASSED=$((PASSED + total - failed))
        FAILED=$((FAILED + failed))
    fi
    if [ "$status" -ne 0 ]; then
        echo "tests: $PASSED passed, $FAILED failed"
        exit "$status"
    fi
}

cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON -DPITCARD_BENCH=ON >/dev/null
cmake --build "$ROOT/build" -j "$JOBS"
run_ctest "$ROOT/build"

cmake -S "$ROOT" -B "$ROOT/build-asan" -DPITCARD_SANITIZE=ON -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF >/dev/null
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
for summary in $(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1:\2/'); do
    PASSED=$((PASSED + ${summary#*:} - ${summary%:*}))
    FAILED=$((FAILED + ${summary%:*}))
done
if [ "$status" -ne 0 ]; then
    echo "tests: $PASSED passed, $FAILED failed"
    exit "$status"
fi

echo "tests: $PASSED passed, $FAILED failed"
