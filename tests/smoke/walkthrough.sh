# The README's "A first track in ten steps", followed as a user would from a fresh start. Sourced by
# standalone_smoke.sh --walkthrough once the window is up, with its helpers (click, expect_pixel, pixel_class, cell,
# wx, wy, quit_cleanly, fail) and the application's private HOME in $work/home. Leaves the README's pictures in
# $out_dir/pictures.

pictures="$out_dir/pictures"
mkdir -p "$pictures"
documents="$work/home/Documents"

# picture NAME X Y W H: a part of the editor (design coordinates), small enough for the README.
picture() {
    local x y w h
    x="$(wx "$2")" y="$(wy "$3")"
    w=$(($(wx $(($2 + $4))) - x)) h=$(($(wy $(($3 + $5))) - y))
    xdotool mousemove --window "$window" 1 1
    sleep 0.3
    import -window "$window" -crop "${w}x${h}+${x}+${y}" +repage -strip -colors 200 "PNG8:$pictures/$1.png" \
        || fail "could not take the picture $1"
}

# window_picture NAME: the whole window with the dialog box over it, smaller.
window_picture() {
    import -window root -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage -strip -resize '70%' -colors 200 \
        "PNG8:$pictures/$1.png" || fail "could not take the picture $1"
}

# any_of CLASS X Y [X Y]...: some of the given points (design coordinates from `cell` or `gate`) shows CLASS.
any_of() {
    local class="$1" x y
    shift
    while [ $# -ge 2 ]; do
        x="$1" y="$2"
        shift 2
        [ "$(pixel_class "$x" "$y")" = "$class" ] && return 0
    done
    return 1
}
gate() { echo $((103 + 80 * ($1 % 4) + 332 * ($1 / 4))) 538; } # bass step -> its GATE button
wait_for_file() { [ -s "$1" ]; }

pattern_button=(764 22)
song_switch=(815 22)
slot_a2=(184 121)
first_bar=(38 382)
append_bar=(708 338)
drum_generate=(641 604)
bass_generate=(890 426)
first_note_name=(103 445)
export_button=(1357 294)

# 1. The window as it opens.
echo "step 1: the window is up"

# 2. PLAY, then STOP. Without an audio device PLAY says why in a box, which Esc closes.
click "${play_button[@]}"
sleep 1
if [ "$audio" = "pending" ]; then
    # The README's first picture: the whole window while the demo plays.
    xdotool mousemove --window "$window" 1 1
    sleep 0.5
    import -window "$window" -strip -colors 256 "PNG8:$pictures/screenshot.png" || fail "could not take the window's picture"
else
    xdotool key Escape
fi
click "${stop_button[@]}"
kill -0 "$app_pid" 2>/dev/null || fail "the application is gone after PLAY and STOP"
echo "step 2: PLAY and STOP"

# 3. PATTERN opens the patterns view; A2 is empty, so the drum grid clears.
click "${pattern_button[@]}"
click "${slot_a2[@]}"
expect_pixel $(cell 0 0) dark "step 3: the kick's first step once the empty A2 is picked"
picture walkthrough-3-patterns 0 44 1400 372
echo "step 3: A2 picked in the patterns view"

# 4. and 5. GENERATE a beat and a bass line into A2.
click "${drum_generate[@]}"
check_beat() { any_of orange $(for s in $(seq 0 15); do cell 0 "$s"; done) || any_of green $(for s in $(seq 0 15); do cell 0 "$s"; done); }
wait_for 10 check_beat || fail "step 4: GENERATE put no kick into A2"
click "${bass_generate[@]}"
check_line() { any_of green $(for s in $(seq 0 15); do gate "$s"; done); }
wait_for 10 check_line || fail "step 5: GENERATE put no bass note into A2"
echo "step 4 and 5: a beat and a bass line generated"

# 6. A note typed into the first step's name; the file saved in step 9 must hold it (A#2 is MIDI note 46).
xdotool mousemove --window "$window" "$(wx "${first_note_name[0]}")" "$(wy "${first_note_name[1]}")" click --repeat 2 --delay 80 1
sleep 0.5
xdotool type --delay 50 "A#2"
xdotool key Return
sleep 0.5
picture walkthrough-5-generated 0 416 1400 437
echo "step 6: A#2 typed into the first bass step"

# 8. SONG, then the song editor: the last bar clicked (which picks its pattern, A1), A2 picked again, APPEND, and
# bar 1 clicked for PLAY to start there.
click "${song_switch[@]}"
click "${first_bar[@]}"
click "${slot_a2[@]}"
click "${append_bar[@]}"
click "${first_bar[@]}"
picture walkthrough-8-song 0 44 1400 372
click "${pattern_button[@]}"
echo "step 8: the song A1 A2"

# 9. Ctrl+S asks for a name (a fresh start has none) and saves into Documents/Ondrel/Presets.
click "${title_text[@]}"
xdotool key ctrl+s
# dialog TITLE X-FROM-CENTRE Y-FROM-BOTTOM: clicks into a dialog box of the application (no window manager gives it
# the keys by itself).
dialog() {
    local box
    find_box() { box="$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)"; [ -n "$box" ]; }
    wait_for 10 find_box "$1" || fail "no dialog box titled '$1' appeared"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$box")"
    xdotool mousemove --window "$box" $((WIDTH / 2 + $2)) $((HEIGHT - $3)) click 1
}
dialog "Save Ondrel preset" 0 61
xdotool key ctrl+a
xdotool type --delay 30 "First track"
window_picture walkthrough-9-save
xdotool key Return
preset="$documents/Ondrel/Presets/First track.ondrel"
wait_for 10 wait_for_file "$preset" || fail "step 9: Ctrl+S saved no preset at $preset"
grep -q '<Synth index="1" [^>]*notes="46 ' "$preset" \
    || fail "step 6: the saved A2 does not start on the typed A#2: $(grep -o '<Synth index="1" [^>]*notes="[0-9 ]*' "$preset")"
echo "step 9: saved as $preset"

# 10. EXPORT > "Audio...": the settings box and the file box both taken as offered, the preset's name for the file.
click "${export_button[@]}"
sleep 1
xdotool key Down Return
sleep 1.5
window_picture walkthrough-10-export
xdotool key Return
# The file box (the tall one of that title) offers the preset's name: its Save button takes it.
find_chooser() {
    local id
    for id in $(xdotool search --name '^Export audio$' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$HEIGHT" -gt 400 ] && { chooser="$id"; return 0; }
    done
    return 1
}
wait_for 10 find_chooser || fail "step 10: \"Choose file...\" opened no file box"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$chooser")"
xdotool mousemove --window "$chooser" $((WIDTH / 2 + 245)) $((HEIGHT - 25)) click 1
find_wav() { wav="$(find "$work/home" -name 'First track.wav' -size +100k 2>/dev/null | head -n 1)"; [ -n "$wav" ]; }
wait_for 60 find_wav || fail "step 10: EXPORT > Audio... wrote no WAV named after the preset under \$HOME"
echo "step 10: exported ${wav#"$work/home/"} ($(stat -c %s "$wav") bytes)"

quit_cleanly
settings="$work/home/.config/Ondrel.settings"
saved="$(python3 "$here/saved_drums.py" "$settings" 1)" || fail "the settings hold no pattern A2: $saved"
[ "$(sed -n 's/^chain //p' <<<"$saved")" = "0 1" ] && [ "$(sed -n 's/^mode //p' <<<"$saved")" = "song" ] \
    || fail "the song kept on quit is '$(sed -n 's/^chain //p' <<<"$saved")' in mode '$(sed -n 's/^mode //p' <<<"$saved")', expected '0 1' in mode 'song'"
echo "PASSED: the README's first track in ten steps, followed from a fresh start (pictures in $pictures)"
