#!/usr/bin/env bash
# Runs every fuzz target at once for the given number of seconds (default 15), starting from the
# seeds in fuzz/corpus/<target>/. Needs the clang build of scripts/sanitize.sh. New inputs are
# kept in build-asan/fuzz-corpus/, inputs that break a check in build-asan/fuzz-crashes/.
#   bash scripts/fuzz.sh 600      # ten minutes each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
build=${DATOVANE_ASAN_DIR:-build-asan}
targets=(settings preferences version stack tags picture)
if [ ! -x "$build/bin/fuzz_settings" ]; then
  echo "No fuzz targets in $build (they need clang): fuzzing skipped." >&2
  exit 0
fi
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/fuzz-corpus/$t" "$build/fuzz-crashes/$t"
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/fuzz-crashes/$t/" "$build/fuzz-corpus/$t" "fuzz/corpus/$t" \
    > "$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz_$t: $(grep -Eo '#[0-9]+' "$build/fuzz-$t.log" | tail -1 | tr -d '#') inputs, no failure"
  else
    status=1
    echo "fuzz_$t FAILED:"
    tail -40 "$build/fuzz-$t.log"
  fi
done
exit $status
