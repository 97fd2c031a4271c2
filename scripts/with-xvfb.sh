#!/usr/bin/env bash
# Runs a command with a private X display (a fresh Xvfb, stopped afterwards) and a throw-away HOME, so plug-in
# editors can open and nothing touches the user's settings. Without Xvfb the command runs with DISPLAY unset, and
# anything that needs a display skips itself.
set -euo pipefail

scratch="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-host.XXXXXX")"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

export HOME="$scratch/home"
mkdir -p "$HOME"
unset DISPLAY

# Display :0 is left to real desktops; the first free number from 58 on is taken. -displayfd tells when the server is
# ready; a server that ends at once lost a race for its number, so the next one is tried.
start_xvfb() {
    local n
    for n in $(seq 58 120); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$scratch/display"
        Xvfb ":$n" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>"$scratch/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 100); do
            [ -s "$scratch/display" ] && { export DISPLAY=":$n"; return 0; }
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    return 1
}

if ! command -v Xvfb >/dev/null; then
    echo "with-xvfb: Xvfb not installed; running without a display" >&2
elif ! start_xvfb; then
    echo "with-xvfb: Xvfb did not start; running without a display" >&2
fi

"$@"
