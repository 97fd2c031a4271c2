#!/usr/bin/env bash
# Builds everything (application, plug-ins, tests) and runs the whole test suite; non-zero on any failure.
# With CI=true (as .ci/run sets it) warnings in Ondrel's own code are errors.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
"$root/scripts/install-deps.sh"
# In CI a warning in our own code fails the build; locally it stays a warning.
werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi
configure -DONDREL_WARNINGS_AS_ERRORS="$werror"
cmake --build "$build_dir" -j "$jobs"
cd "$build_dir"
ctest --output-on-failure -j "$jobs" "$@"
