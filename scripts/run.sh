#!/usr/bin/env bash
# Installs what is missing, builds the program (not the tests or the bench) and starts Datovane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh datovane
exec "${DATOVANE_BUILD_DIR:-build}/bin/datovane" "$@"
