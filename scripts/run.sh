#!/usr/bin/env bash
# Builds the standalone application in Release and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-deps.sh"
configure
cmake --build "$build_dir" --target Ondrel_Standalone -j "$jobs"
exec "$build_dir/Ondrel_artefacts/Release/Standalone/Ondrel" "$@"
