#!/usr/bin/env bash
# Runs one test with a throwaway HOME and XDG folders so no test touches a real user's files.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dvtest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime"
export DATOVANE_TEST_TMP="$tmp"
"$@"
