#!/bin/sh
# Builds the program and starts it in this terminal: scripts/run.sh [HOTLAP [SETUP]]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/deps.sh" run >&2
cmake -S "$ROOT" -B "$ROOT/build-app" -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF >/dev/null
# The build's progress goes to the terminal, before the form takes it over.
cmake --build "$ROOT/build-app" --target pitcard --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >&2
exec "$ROOT/build-app/pitcard" "$@"
