#!/usr/bin/env bash
# Installs what is missing, builds and starts Datovane.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec "${DATOVANE_BUILD_DIR:-build}/bin/datovane" "$@"
