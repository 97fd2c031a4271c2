#!/usr/bin/env bash
# Drives the real standalone application on a virtual laptop-sized X display (1366 x 768): the whole window on the
# screen, the editor scaled down to fit with its proportions kept, the space bar, PLAY and STOP, a few drum grid
# cells, a second pattern chained into a song, a clean quit that keeps the edited patterns and the song, and - when a
# dummy JACK server can run - the demo groove and both bars of the song in the sound it plays.
#
# Usage: standalone_smoke.sh PATH/TO/Ondrel [OUTPUT_DIR [--play-only | --walkthrough] [--preset FILE.ondrel --bpm BPM]]
# With --walkthrough it follows the README's "A first track in ten steps" instead, checks what each step should show
# and leaves the README's pictures in OUTPUT_DIR/pictures (scripts/readme-pictures.sh copies them into docs/images).
# With --play-only it stops once the recording has shown the groove playing, and quits the application cleanly (the
# dummy JACK server is needed then). --preset starts the application with a preset file on its command line, as the
# desktop does for a double-clicked preset: it must leave the demo patterns as they are, and the groove is expected at
# its tempo (--bpm).
# Exit status: 0 passed, 1 failed, 77 skipped (a tool it needs is missing). A screenshot of the window and the
# recording are left in OUTPUT_DIR (the current folder by default) as standalone-smoke.png and .wav.
set -uo pipefail

usage="usage: standalone_smoke.sh PATH/TO/Ondrel [OUTPUT_DIR [--play-only | --walkthrough] [--preset FILE.ondrel --bpm BPM]]"
app="${1:?$usage}"
out_dir="${2:-$PWD}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

design_w=1400
design_h=853
screen_w=1366
screen_h=768
bpm=120
play_only=""
walkthrough=""
app_args=()
shift $(($# < 2 ? $# : 2))
while [ $# -gt 0 ]; do
    case "$1" in
        --play-only) play_only=1 ;;
        --walkthrough) walkthrough=1 ;;
        --preset) app_args=("${2:?$usage}"); shift ;;
        --bpm) bpm="${2:?$usage}"; shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift
done

skip() { echo "SKIPPED: $*"; exit 77; }
for tool in Xvfb xdotool import python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (packages xvfb, xdotool, imagemagick, python3)"
done
[ -x "$app" ] || { echo "FAILED: no application at $app"; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-smoke.XXXXXX")"
mkdir -p "$work/home" "$out_dir"
xvfb_pid="" jack_pid="" app_pid="" window=""

cleanup() {
    local pid
    for pid in "$app_pid" "$jack_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    if [ -n "$window" ]; then
        import -window root "$out_dir/standalone-smoke-failed.png" 2>/dev/null \
            && echo "screen at the failure: $out_dir/standalone-smoke-failed.png"
    fi
    if [ -s "$work/app.log" ]; then
        echo "--- application output (last lines)"
        tail -n 20 "$work/app.log"
    fi
    exit 1
}


source "$here/x11_helpers.sh"
start_display || fail "could not start Xvfb on any display from :90 to :199"
echo "display $DISPLAY"

# --- an optional dummy JACK server, named for this run so it meets no other
audio="skipped: jackd or jack_rec is not installed (package jackd2)"
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="ondrel-smoke-$$"
if command -v jackd >/dev/null && command -v jack_rec >/dev/null && command -v jack_lsp >/dev/null; then
    jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 >"$work/jackd.log" 2>&1 &
    jack_pid=$!
    if wait_for 15 jack_lsp >/dev/null 2>&1; then
        audio="pending"
        echo "JACK dummy server $JACK_DEFAULT_SERVER running"
    else
        audio="skipped: the dummy JACK server did not start ($(tail -n 1 "$work/jackd.log"))"
        kill "$jack_pid" 2>/dev/null; wait "$jack_pid" 2>/dev/null
        jack_pid=""
    fi
fi

if [ -n "$play_only" ] && [ "$audio" != "pending" ]; then
    skip "hearing it play needs a dummy JACK server: ${audio#skipped: }"
fi

# --- start the application with a home of its own, so it reads and writes no one else's settings
HOME="$work/home" "$app" "${app_args[@]}" >"$work/app.log" 2>&1 &
app_pid=$!

find_window() {
    window="$(xdotool search --name '^Ondrel$' 2>/dev/null | head -n 1)"
    [ -n "$window" ]
}
wait_for 30 find_window || fail "no window titled Ondrel appeared within 30 s"

# The whole window must be on the screen; the editor inside it is the design picture, scaled to fit.
window_on_screen() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
    [ "$win_w" -gt 600 ] && [ "$win_x" -ge 0 ] && [ "$win_y" -ge 0 ] \
        && [ $((win_x + win_w)) -le "$screen_w" ] && [ $((win_y + win_h)) -le "$screen_h" ]
}
wait_for 15 window_on_screen || fail "window ${win_w}x${win_h} at ${win_x},${win_y} does not fit the ${screen_w}x${screen_h} screen"
sleep 1
import -window "$window" -depth 8 "$work/window.ppm" || fail "could not take a screenshot of the window"
read -r editor_x editor_y editor_w editor_h <<<"$(python3 "$here/find_editor.py" "$work/window.ppm")" \
    || fail "no editor found in the window"
scale="$(awk -v w="$editor_w" -v d="$design_w" 'BEGIN { printf "%.4f", w / d }')"
awk -v s="$scale" -v h="$editor_h" -v d="$design_h" 'BEGIN { e = s * d - h; exit !(s >= 0.6 && s < 1 && e < 2 && e > -2) }' \
    || fail "the editor is ${editor_w}x${editor_h} in a ${win_w}x${win_h} window: not the ${design_w}x${design_h} picture scaled to fit"
echo "window ${win_w}x${win_h} at ${win_x},${win_y}: editor ${editor_w}x${editor_h} at ${editor_x},${editor_y}, scale $scale"


# Quits through the wrapper's close button, at the right end of its title bar.
quit_cleanly() {
    local title_bar border close_w status
    title_bar=$((editor_y - (win_w - editor_w) / 2))
    border=$(((win_w - editor_w) / 2))
    close_w=$((title_bar * 12 / 10))
    xdotool mousemove --window "$window" $((win_w - border - close_w / 2)) $((border + title_bar / 2)) click 1
    app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
    wait_for 20 app_gone || fail "the application is still running 20 s after its close button was clicked"
    wait "$app_pid"
    status=$?
    app_pid=""
    [ "$status" -eq 0 ] || fail "the application quit with status $status"
    echo "quit cleanly"
}


# Editor design coordinates: the PLAY light away from its caption, and the centres of the drum grid cells.
play_light=(142 14)
play_button=(166 22)
stop_button=(232 22)
title_text=(60 22)

click() { # editor x, y, [button]
    xdotool mousemove --window "$window" "$(wx "$1")" "$(wy "$2")" click "${3:-1}"
}

# The demo pattern is drawn: an accented kick on the first step, a plain closed hat beside it, an empty clap.
expect_pixel $(cell 0 0) orange "the demo's accented kick on step 1"
expect_pixel $(cell 2 0) green "the demo's closed hat on step 1"
expect_pixel $(cell 4 0) dark "the empty clap cell on step 1"
expect_pixel "${play_light[@]}" dark "PLAY light before starting"

# --- the transport. The clock takes PLAY and STOP in the audio callback, so the PLAY light follows them only while an
# audio device runs; without one the application merely has to survive them.
if [ "$audio" = "pending" ]; then
    has_ports() { jack_lsp 2>/dev/null | grep -qx 'Ondrel:out_1'; }
    wait_for 15 has_ports || fail "the application runs no JACK client although a JACK server is up"
    expect_play() { expect_pixel "${play_light[@]}" "$1" "PLAY light $2"; }
    transport="checked with the PLAY light"
else
    # PLAY then says that no audio output is open, in a box that Esc closes.
    expect_play() {
        kill -0 "$app_pid" 2>/dev/null || fail "the application is gone $2"
        sleep 0.5
        xdotool key Escape
    }
    transport="survived only: no audio device runs the clock, so the PLAY light stays dark and PLAY says why"
fi

# Without a window manager nothing focuses the window, and a key that arrives before the editor has taken the focus
# back from the bare window is lost: focus it and click on the editor's own background first.
xdotool windowfocus "$window"
click "${title_text[@]}"

if [ -n "$walkthrough" ]; then
    # shellcheck source=walkthrough.sh
    source "$here/walkthrough.sh"
    exit 0
fi
xdotool key space
expect_play green "after the space bar"

if [ "$audio" = "pending" ]; then
    jack_rec -f "$out_dir/standalone-smoke.wav" -d 4 -b 16 Ondrel:out_1 Ondrel:out_2 >"$work/jack_rec.log" 2>&1 \
        || fail "jack_rec could not record the application: $(tail -n 2 "$work/jack_rec.log")"
    result="$(python3 "$here/beat_check.py" "$out_dir/standalone-smoke.wav" "$bpm")" \
        || fail "the recorded output does not carry the demo groove: $result"
    audio="checked: $result"
    echo "recorded output: $result"
fi

if [ -n "$play_only" ]; then
    import -window "$window" "$out_dir/standalone-smoke.png" || fail "could not take a screenshot"
    quit_cleanly
    echo "PASSED: the application played the groove at $bpm BPM and quit cleanly"
    exit 0
fi

xdotool key space
expect_play dark "after the second space bar"
click "${play_button[@]}"
expect_play green "after clicking PLAY"
click "${stop_button[@]}"
expect_play dark "after clicking STOP"
# The clicks still leave the keys with the editor.
xdotool key space
expect_play green "after a space bar following the clicks"
xdotool key space
expect_play dark "after the last space bar"
echo "space bar, PLAY and STOP: $transport"

# --- drum cells: a plain click clears the accented kick and sets a plain one, a right-click sets an accented
# cowbell, a shift-click accents a plain snare.
click $(cell 0 0)
expect_pixel $(cell 0 0) dark "kick step 1 after a click"
click $(cell 0 2)
expect_pixel $(cell 0 2) green "kick step 3 after a click"
click $(cell 10 15) 3
expect_pixel $(cell 10 15) orange "cowbell step 16 after a right-click"
xdotool keydown shift
click $(cell 1 4)
xdotool keyup shift
expect_pixel $(cell 1 4) orange "snare step 5 after a shift-click"
echo "drum grid cells take clicks, right-clicks and shift-clicks"

# --- a second pattern and a song: PATTERN opens the patterns view, A2 is picked (the drum grid follows it: the kick
# on step 3 belongs to A1), its first step gets a kick, APPEND makes the song A1 A2, SONG plays it.
pattern_button=(764 22)
song_switch=(815 22)
slot_a2=(184 121)
append_bar=(708 338)
click "${pattern_button[@]}"
click "${slot_a2[@]}"
expect_pixel $(cell 0 2) dark "kick step 3 once pattern A2 is shown"
click $(cell 0 0)
expect_pixel $(cell 0 0) green "kick step 1 of pattern A2 after a click"
click "${append_bar[@]}"
click "${song_switch[@]}"
click "${pattern_button[@]}"
song="the song A1 A2 was made"
if [ "$audio" != "${audio#checked}" ]; then
    xdotool key space
    expect_play green "after the space bar that starts the song"
    jack_rec -f "$out_dir/standalone-smoke-song.wav" -d 12 -b 16 Ondrel:out_1 Ondrel:out_2 >"$work/jack_rec.log" 2>&1 \
        || fail "jack_rec could not record the song: $(tail -n 2 "$work/jack_rec.log")"
    result="$(python3 "$here/song_check.py" "$out_dir/standalone-smoke-song.wav" "$bpm")" \
        || fail "the recorded song does not play both bars: $result"
    song="$song and both bars heard: $result"
    xdotool key space
    expect_play dark "after the space bar that stops the song"
fi
echo "$song"

xdotool mousemove --window "$window" 1 1
import -window "$window" "$out_dir/standalone-smoke.png" || fail "could not take a screenshot"

quit_cleanly

settings="$work/home/.config/Ondrel.settings"
[ -s "$settings" ] || fail "no settings were written at \$HOME/.config/Ondrel.settings"
saved="$(python3 "$here/saved_drums.py" "$settings")" || fail "the settings hold no readable drum pattern: $saved"
row() { sed -n "s/^$1 //p" <<<"$saved"; }
step_of() { # "ACTIVE LEVELS" step -> "1 0.750"
    local active levels
    read -r active levels <<<"$1"
    echo "${active:$2:1} $(cut -d, -f$(($2 + 1)) <<<"$levels")"
}
expect_step() { # row step "active level" what; the level may be a glob
    local got
    got="$(step_of "$(row "$1")" "$2")"
    [[ "$got" == $3 ]] || fail "saved $4 is '$got', expected '$3'"
}
expect_step 0 0 "0 *" "kick step 1"
expect_step 0 2 "1 0.750" "kick step 3"
expect_step 0 4 "1 1.000" "kick step 5 (untouched)"
expect_step 1 4 "1 1.000" "snare step 5"
expect_step 10 15 "1 1.000" "cowbell step 16"
[ "$(row chain)" = "0 1" ] && [ "$(row mode)" = "song" ] \
    || fail "the saved song is '$(row chain)' in mode '$(row mode)', expected '0 1' in mode 'song'"
second="$(python3 "$here/saved_drums.py" "$settings" 1)" || fail "the settings hold no second drum pattern: $second"
[[ "$(sed -n 's/^0 //p' <<<"$second")" == 1000000000000000\ 0.750,* ]] \
    || fail "saved kick row of pattern A2 is '$(sed -n 's/^0 //p' <<<"$second")', expected a plain kick on step 1 only"
echo "the edited patterns and the song were saved on quit"

echo "transport: $transport"
echo "audio capture: $audio"
echo "song: $song"
echo "PASSED: standalone smoke test (screenshot: $out_dir/standalone-smoke.png)"
