#!/usr/bin/env bash
# Runs a command with a private X display (a fresh Xvfb, stopped afterwards) and a throw-away HOME, so plug-in
# editors can open and nothing touches the user's settings. Without Xvfb the command runs with no display at all,
# and anything that needs one skips itself.
set -euo pipefail

scratch="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-host.XXXXXX")"
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
mkdir -p "$HOME"
unset DISPLAY

if command -v Xvfb >/dev/null; then
    # -displayfd lets the server pick a free display and tell us which one.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$scratch/display" ] && break
        sleep 0.05
    done
    if [ -s "$scratch/display" ]; then
        export DISPLAY=":$(head -n1 "$scratch/display")"
    else
        echo "with-xvfb: Xvfb did not start; running without a display" >&2
    fi
else
    echo "with-xvfb: Xvfb not installed; running without a display" >&2
fi

"$@"
