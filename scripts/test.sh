#!/bin/sh
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# a few seconds.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
"$ROOT/scripts/deps.sh"

cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON -DPITCARD_BENCH=ON >/dev/null
cmake --build "$ROOT/build" -j "$JOBS"
(cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS")

cmake -S "$ROOT" -B "$ROOT/build-asan" -DPITCARD_SANITIZE=ON -DPITCARD_TESTS=ON -DPITCARD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build-asan" -j "$JOBS"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$JOBS")

if [ -f "$ROOT/fuzz/CMakeLists.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build-fuzz" -DPITCARD_FUZZ=ON -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF >/dev/null
    cmake --build "$ROOT/build-fuzz" -j "$JOBS"
    "$ROOT/fuzz/run.sh" "$ROOT/build-fuzz" "${FUZZ_SECONDS:-10}"
fi
