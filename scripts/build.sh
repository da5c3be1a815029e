#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/: every target, or only the ones named
# (scripts/run.sh builds the program alone, so a first start does not wait for the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${DATOVANE_BUILD_DIR:-build}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
