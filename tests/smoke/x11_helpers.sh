# The Xvfb checks' shared helpers, sourced by standalone_smoke.sh and autosave_kill.sh. They expect $work (a private
# folder), $screen_w and $screen_h before start_display, and $window, $editor_x, $editor_y and $scale (the editor's
# place and scale in the window) before the editor coordinates are used; `fail` is the caller's.

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds; slow machines get the whole time, fast ones don't wait.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}

# --- a display of our own: never :0 or :57, and none that another run already holds
start_display() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$work/displayfd"
        Xvfb ":$n" -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp -displayfd 3 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        # Xvfb writes the number once it serves the display; it quits if someone took the number meanwhile.
        if wait_for 20 bash -c "[ -s '$work/displayfd' ] || ! kill -0 $xvfb_pid 2>/dev/null" \
            && [ -s "$work/displayfd" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    return 1
}

# Editor design coordinates to window pixels.
wx() { awk -v o="$editor_x" -v s="$scale" -v x="$1" 'BEGIN { printf "%d", o + x * s + 0.5 }'; }
wy() { awk -v o="$editor_y" -v s="$scale" -v y="$1" 'BEGIN { printf "%d", o + y * s + 0.5 }'; }
# Editor design coordinates of the drum grid's cells.
cell() { echo $((100 + 77 * ($2 % 4) + 320 * ($2 / 4))) $((626 + 20 * $1)); } # row, step

# --- reading the screen: the colour class of one editor pixel
pixel_class() {
    local rgb r g b
    rgb="$(import -window "$window" -crop "1x1+$(wx "$1")+$(wy "$2")" -depth 8 txt:- 2>/dev/null \
        | sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p')"
    read -r r g b <<<"$rgb"
    [ -n "$b" ] || { echo "unreadable"; return; }
    if [ "$r" -gt 200 ] && [ "$g" -gt 60 ] && [ "$g" -lt 170 ] && [ "$b" -lt 80 ]; then echo "orange"
    elif [ "$g" -gt 150 ] && [ "$r" -lt 100 ]; then echo "green"
    elif [ "$r" -lt 140 ] && [ "$g" -lt 140 ] && [ "$b" -lt 160 ]; then echo "dark"
    else echo "other($r,$g,$b)"
    fi
}
# expect_pixel X Y CLASS WHAT: waits for the editor to repaint into the expected colour.
expect_pixel() {
    local last
    check() { last="$(pixel_class "$1" "$2")"; [ "$last" = "$3" ]; }
    wait_for 10 check "$1" "$2" "$3" || fail "$4: pixel ($1, $2) of the editor stays $last, expected $3"
}
