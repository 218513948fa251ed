#!/bin/sh
# Builds the program and starts it in this terminal: scripts/run.sh [HOTLAP [SETUP]]
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/deps.sh" >&2
cmake -S "$ROOT" -B "$ROOT/build-app" -DPITCARD_TESTS=OFF -DPITCARD_BENCH=OFF >/dev/null
cmake --build "$ROOT/build-app" --target pitcard -j "$(nproc)" >/dev/null
exec "$ROOT/build-app/pitcard" "$@"
