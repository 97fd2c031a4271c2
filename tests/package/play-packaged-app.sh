#!/usr/bin/env bash
# Starts the application from a root where the package was unpacked, with a preset on its command line as the
# desktop's double-click gives it, and checks with the smoke test's recording that it plays the preset (at its
# tempo), then quits cleanly.
# Usage: play-packaged-app.sh ROOT PRESET BPM OUTPUT_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no unpacked package, or a tool the smoke test needs is missing).
set -uo pipefail
root="${1:?usage: play-packaged-app.sh ROOT PRESET BPM OUTPUT_DIR}"
app="$root/usr/bin/ondrel"
[ -x "$app" ] || { echo "SKIPPED: no unpacked package at $root (the package_deb test makes it)"; exit 77; }
exec bash "$(dirname "${BASH_SOURCE[0]}")/../smoke/standalone_smoke.sh" "$app" "${4:?}" --play-only --preset "${2:?}" --bpm "${3:?}"
