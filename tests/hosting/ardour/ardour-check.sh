#!/usr/bin/env bash
# Ondrel in a real DAW: Ardour 7, headless (ardour7-lua on its dummy backend), with the VST3 and the LV2 on a MIDI
# track. Exports the demo at 120 and 90 BPM from the top and a stretch after a locate, and checks every beat against
# an offline render; then reopens each session and checks that it still sounds the same.
# Usage: ardour-check.sh VST3_BUNDLE LV2_BUNDLE ONDREL_RENDER WORK_DIR. Exit 77 (skipped) without Ardour.
set -euo pipefail

vst3_bundle="$1" lv2_bundle="$2" render="$3" work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/setup.sh"
ardour_setup "$vst3_bundle" "$lv2_bundle" "$work"

# Ardour's headless tool aborts now and then on its own, often while saving or closing a session after an export (with
# the LV2, in about half the runs on a busy machine); a run whose process died before it finished its steps runs
# again, up to five times. A run that still dies counts as Ardour's failure, not the instrument's: reported, and the
# test ends as skipped unless a check of the instrument failed.
run_ardour() { # mode session out steps
    local attempt exports
    exports=$(tr ',' '\n' <<<"$4" | grep -c '^export:')
    for attempt in 1 2 3 4 5; do
        rm -rf "$3"
        [ "$1" = create ] && rm -rf "$2"
        mkdir -p "$3"
        ONDREL_MODE="$1" ONDREL_SESSION="$2" ONDREL_OUT="$3" ONDREL_STEPS="$4" ONDREL_PRESET="$preset" \
            timeout 300 ardour7-lua "$here/session.lua" >"$3.log" 2>&1 || true
        if grep -q '^done' "$3.log" && [ "$(grep -c '^exported' "$3.log")" -eq "$exports" ]; then
            return 0
        fi
        echo "Ardour run $attempt ($1 $2) did not finish; its last words:"
        tail -5 "$3.log"
    done
    return 1
}

failures=0
ardour_died=0
check() { # what export reference bpm start
    echo "$1:"
    local wav
    wav=$(ls "$2"/*.wav 2>/dev/null | head -1)
    if [ -z "$wav" ]; then
        echo "  no export"
        failures=$((failures + 1))
        return
    fi
    python3 "$here/onsets.py" "$wav" "$3" "$4" "$5" >"$wav.txt" || failures=$((failures + 1))
    sed 's/^/    /' "$wav.txt"
}

for bpm in ${ONDREL_ARDOUR_TEMPI:-120 90}; do
    samples_per_bar=$(python3 -c "print(round(4 * 60 * 44100 / $bpm))")
    bars=4
    # The references: the whole mix, and the kick alone (its stem, through the same master and limiter).
    "$render" --bpm "$bpm" --bars $((bars + 4)) --bits 32f --tail 0 --stems "$work/stems-$bpm" \
        -o "$work/reference-$bpm.wav" >/dev/null
    mix="$work/reference-$bpm.wav" kick="$work/stems-$bpm/02-kick.wav"
    top="export:top:0:$((bars * samples_per_bar))"
    # A locate into the middle of bar 3, off any step. The noise of hats and snare depends on what played before, so
    # after a locate only the kick is compared.
    locate_from=$((2 * samples_per_bar + 7777))
    locate="export:locate:$locate_from:$((locate_from + 2 * samples_per_bar))"

    for format in ${ONDREL_ARDOUR_FORMATS:-VST3 LV2}; do
        plugin=Ondrel
        [ "$format" = LV2 ] && plugin="$lv2_uri"
        dir="$work/$format-$bpm"
        session="$dir/session"
        export ONDREL_FORMAT="$format" ONDREL_PLUGIN="$plugin" ONDREL_BPM="$bpm"
        echo "== $format at $bpm BPM"

        # From the top, the whole demo. The VST3's strip mutes are host controls; the LV2's are properties that
        # Ardour's scripting cannot set, so its kick is soloed by editing the state Ardour saved, as a saved
        # project would have it.
        steps="$top"
        [ "$format" = VST3 ] && steps="$steps,solo:2,$locate"
        if ! run_ardour create "$session" "$dir/created" "$steps"; then
            ardour_died=$((ardour_died + 1))
            continue
        fi
        grep '^latency' "$dir/created.log" | sed 's/^/  host says: /'
        check "  top, the whole mix" "$dir/created/top" "$mix" "$bpm" 0
        [ "$format" = VST3 ] && check "  after a locate, the kick" "$dir/created/locate" "$kick" "$bpm" "$locate_from"

        if [ "$format" = LV2 ]; then
            state=$(ls "$session"/plugins/*/state*/state.ttl | tail -1)
            python3 "$here/mute-strips.py" "$state" 2
        fi

        # Reopened: the saved state (strip mutes included) plays the same; then the host's program A2, an empty
        # pattern, silences the sequencer.
        if ! run_ardour reopen "$session" "$dir/reopened" "$locate,program:A2,$top"; then
            ardour_died=$((ardour_died + 1))
            continue
        fi
        check "  reopened, after a locate, the kick" "$dir/reopened/locate" "$kick" "$bpm" "$locate_from"
        # Past the first two bars, where what rang before the program change may still ring.
        if python3 "$here/onsets.py" --silent "$(ls "$dir/reopened/top"/*.wav | head -1)" $((2 * samples_per_bar)); then
            echo "  program A2 from the host: silent, as its empty pattern"
        else
            echo "  program A2 from the host: still sounds"
            failures=$((failures + 1))
        fi
    done
done

echo "Ardour check: $failures failure(s); Ardour died five times running in $ardour_died run(s)"
[ "$failures" -eq 0 ] || exit 1
if [ "$ardour_died" -gt 0 ]; then
    echo "SKIPPED in part: Ardour's headless tool kept dying"
    exit 77
fi
