#!/usr/bin/env bash
# Kills the real standalone application on a virtual display after edits and starts it again, as a logout, a crash
# or a hung program killed by hand would:
#   1. drum cells and the tempo are edited; a few seconds later the safety copy holds them; SIGKILL; the next start
#      asks "Restore unsaved work?", Return restores: the edits are back;
#   2. one more edit, SIGTERM at once (no time for the safety copy): the application saves and quits cleanly, and the
#      next start asks nothing and shows the edit;
#   3. an edit, its safety copy, SIGKILL, and a start with --discard-autosave: the state of the last clean quit.
#
# Usage: autosave_kill.sh PATH/TO/Ondrel
# Exit status: 0 passed, 1 failed, 77 skipped (a tool it needs is missing).
set -uo pipefail

app="${1:?usage: autosave_kill.sh PATH/TO/Ondrel}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
design_w=1400
screen_w=1600
screen_h=1000

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb xdotool import python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (packages xvfb, xdotool, imagemagick, python3)"
done
[ -x "$app" ] || { echo "FAILED: no application at $app"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-autosave.XXXXXX")"
export HOME="$work/home"
mkdir -p "$HOME"
settings="$HOME/.config/Ondrel.settings"
autosaves="$HOME/.config/Ondrel.autosave"
xvfb_pid="" app_pid="" window=""

cleanup() {
    local pid
    for pid in "$app_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    [ -s "$work/app.log" ] && { echo "--- application output (last lines)"; tail -n 20 "$work/app.log"; }
    exit 1
}

source "$here/x11_helpers.sh"
start_display || fail "could not start Xvfb on any display from :90 to :199"

# start_app [ARGS...]: starts it and finds its window and the editor in it.
start_app() {
    "$app" "$@" >>"$work/app.log" 2>&1 &
    app_pid=$!
    find_window() { window="$(xdotool search --name '^Ondrel$' 2>/dev/null | head -n 1)"; [ -n "$window" ]; }
    wait_for 30 find_window || fail "no window titled Ondrel appeared within 30 s"
    sleep 1
    import -window "$window" -depth 8 "$work/window.ppm" || fail "could not take a screenshot of the window"
    read -r editor_x editor_y editor_w _ <<<"$(python3 "$here/find_editor.py" "$work/window.ppm")" \
        || fail "no editor found in the window"
    scale="$(awk -v w="$editor_w" -v d="$design_w" 'BEGIN { printf "%.4f", w / d }')"
}

# stop_app SIGNAL: sends it and waits for the process to end; its exit status is left in $status.
stop_app() {
    kill "-$1" "$app_pid"
    gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    wait_for 20 gone || fail "the application still runs 20 s after SIG$1"
    { wait "$app_pid"; } 2>/dev/null # the shell's own "Killed" line says nothing the test does not
    status=$?
    app_pid="" window=""
}

tempo_box=(393 22)

# toggle_cell ROW STEP CLASS WHAT: clicks a step cell until it shows CLASS. Without a window manager the first click
# after a start or after a dialog closes is now and then lost, so one more click is made if the cell has not changed
# within a few seconds.
toggle_cell() {
    local x y last want="$3"
    read -r x y <<<"$(cell "$1" "$2")"
    check() { last="$(pixel_class "$x" "$y")"; [ "$last" = "$want" ]; }
    xdotool mousemove --window "$window" "$(wx "$x")" "$(wy "$y")"
    sleep 0.2
    xdotool click 1
    wait_for 4 check || { xdotool click 1; wait_for 10 check; } \
        || fail "$4: pixel ($x, $y) of the editor stays $last, expected $want"
}

# saved FILE: the kick row's steps and the tempo a settings file or a safety copy holds ("1000... 120.0").
saved() {
    local lines
    lines="$(python3 "$here/saved_drums.py" "$1" 2>/dev/null)" || { echo "(unreadable)"; return; }
    echo "$(sed -n 's/^0 \([01]*\) .*/\1/p' <<<"$lines") $(sed -n 's/^bpm //p' <<<"$lines")"
}
copy_holds() { # expected "kick-row bpm"
    local copy
    for copy in "$autosaves"/[0-9]*.settings; do
        [ -e "$copy" ] && [ "$(saved "$copy")" = "$1" ] && return 0
    done
    return 1
}
no_question() { ! xdotool search --name '^Restore unsaved work\?$' >/dev/null 2>&1; }

# The demo's kick row is 1000100010001000 at 120 BPM.
start_app
expect_pixel $(cell 0 2) dark "kick step 3 before any edit"

# --- 1. edits, the safety copy, SIGKILL, Restore
toggle_cell 0 2 green "kick step 3 after a click"
xdotool mousemove --window "$window" "$(wx "${tempo_box[0]}")" "$(wy "${tempo_box[1]}")"
for _ in 1 2 3; do xdotool click 4; done # three wheel notches up: 123 BPM
wait_for 10 copy_holds "1010100010001000 123.0" \
    || fail "no safety copy with the edits within 10 s (it holds: $(saved "$autosaves"/*.settings))"
killed_pid="$app_pid"
stop_app KILL
echo "edits kept in the safety copy; killed with SIGKILL (status $status)"
[ -e "$autosaves/$killed_pid.settings" ] || fail "the killed instance's safety copy is gone"

start_app
find_question() { question="$(xdotool search --name '^Restore unsaved work\?$' 2>/dev/null | head -n 1)"; [ -n "$question" ]; }
wait_for 15 find_question || fail "no question 'Restore unsaved work?' after the kill"
xdotool windowfocus "$question"
sleep 0.3
xdotool key Return
wait_for 10 no_question || fail "the question stays after Return"
expect_pixel $(cell 0 2) green "kick step 3 once restored"
[ ! -e "$autosaves/$killed_pid.settings" ] || fail "the restored copy was not removed"
wait_for 5 copy_holds "1010100010001000 123.0" || fail "the restored work has no safety copy of its own"
echo "the next start asked, and Return restored the edits"

# --- 2. an edit, SIGTERM at once: a clean quit that saves
toggle_cell 0 4 dark "kick step 5 after a click"
stop_app TERM
[ "$status" -eq 0 ] || fail "SIGTERM ended the application with status $status, not a clean quit"
[ "$(saved "$settings")" = "1010000010001000 123.0" ] \
    || fail "after SIGTERM the settings hold $(saved "$settings"), expected the kick row 1010000010001000 at 123.0 BPM"
[ -z "$(ls -A "$autosaves" 2>/dev/null)" ] || fail "a clean quit left safety copies: $(ls "$autosaves")"
echo "SIGTERM quit cleanly with every edit in the settings"

start_app
expect_pixel $(cell 0 4) dark "kick step 5 after the restart"
sleep 1
no_question || fail "a question after a clean quit"
echo "the start after a clean quit asked nothing"

# --- 3. an edit, its safety copy, SIGKILL, --discard-autosave
toggle_cell 0 6 green "kick step 7 after a click"
wait_for 10 copy_holds "1010001010001000 123.0" || fail "no safety copy of the last edit within 10 s"
stop_app KILL
start_app --discard-autosave
expect_pixel $(cell 0 6) dark "kick step 7 once its copy was discarded"
expect_pixel $(cell 0 2) green "kick step 3, kept by the clean quit"
no_question || fail "a question although the command line discarded the copy"
[ -z "$(ls -A "$autosaves" 2>/dev/null)" ] || fail "the discarded copy is still there: $(ls "$autosaves")"
stop_app TERM
echo "--discard-autosave went back to the last clean quit"

echo "PASSED: standalone autosave across SIGKILL and SIGTERM"
