#!/usr/bin/env bash
# Builds the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer in its own
# folder (build-asan/) and runs it, so that a memory fault fails. With clang (installed here
# when run as root) the same build also holds the fuzz targets that scripts/fuzz.sh runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/deps.sh clang libclang-rt-14-dev || echo "No clang: sanitizer build with g++, no fuzz targets." >&2
build=${DATOVANE_ASAN_DIR:-build-asan}
if [ ! -f "$build/build.ninja" ]; then
  # Lean on purpose: this is a second full build on every CI run.
  args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
        -DDATOVANE_SANITIZE=ON)
  if command -v clang++ >/dev/null; then args+=(-DCMAKE_CXX_COMPILER=clang++ -DDATOVANE_FUZZ=ON); fi
  if command -v ccache >/dev/null; then args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$build" "${args[@]}"
fi
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
