#!/bin/sh
# Draws the README's pictures and the example Pitcard again from the
# program as it now stands: docs/form.svg, docs/help.svg, docs/selector.svg
# (real sessions on the headless console, on the hotlap and setup of
# examples/) and docs/example.HTA (the file such a session writes). Run it after changing the look and commit docs/
# with the change; the tests fail while the committed files differ.
set -e
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/deps.sh" >&2
cmake -S "$ROOT" -B "$ROOT/build" -DPITCARD_TESTS=ON >/dev/null
cmake --build "$ROOT/build" --target pictures -j "$(nproc)" >/dev/null
mkdir -p "$ROOT/docs"
"$ROOT/build/tools/pictures" "$ROOT/docs" "$ROOT/examples"
