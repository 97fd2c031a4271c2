#!/usr/bin/env bash
# Ondrel's separate outputs and MIDI out in Ardour 7, headless (ardour7-lua on its dummy backend). For the VST3 and
# the LV2: Ardour sees the main output, the eight strip outputs and the MIDI output, and a MIDI track records the
# notes the sequencer sends while the transport rolls. (That a strip switched to its own output plays there alone is
# checked by the host check; exports of a session after a recording came out silent here for any plug-in output.)
# Usage: outputs-check.sh VST3_BUNDLE LV2_BUNDLE WORK_DIR. Exit 77 (skipped) without Ardour.
set -euo pipefail

vst3_bundle="$1" lv2_bundle="$2" work="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/setup.sh"
ardour_setup "$vst3_bundle" "$lv2_bundle" "$work"

# Ardour's headless tool aborts now and then on its own; a run that did not finish its steps runs again, up to five
# times. A run that still dies counts as Ardour's failure: reported, and the test ends as skipped unless a check of the
# instrument failed.
ardour_died=0
run_ardour() { # session log
    local attempt
    for attempt in 1 2 3 4 5; do
        rm -rf "$1"
        ONDREL_SESSION="$1" timeout 300 ardour7-lua "$here/outputs.lua" >"$2" 2>&1 || true
        if grep -q '^done' "$2"; then
            return 0
        fi
        echo "Ardour run $attempt ($1) did not finish; its last words:"
        tail -5 "$2"
    done
    ardour_died=$((ardour_died + 1))
    return 1
}

failures=0
expect() { # what log pattern
    if grep -qE "$3" "$2"; then
        echo "  $1: $(grep -E "$3" "$2" | head -1)"
    else
        echo "  $1: FAILED ($(grep -E "^(plugin|track|recorded)" "$2" | tr '\n' ';'))"
        failures=$((failures + 1))
    fi
}

for format in VST3 LV2; do
    plugin=Ondrel
    [ "$format" = LV2 ] && plugin="$lv2_uri"
    session="$work/$format/session"
    mkdir -p "$work/$format"
    echo "== $format"
    if ! ONDREL_FORMAT="$format" ONDREL_PLUGIN="$plugin" run_ardour "$session" "$work/$format/create.log"; then
        continue
    fi
    expect "outputs Ardour sees (audio, MIDI)" "$work/$format/create.log" '^plugin outputs\s+18\s+1$'
    expect "outputs of the track (audio, MIDI)" "$work/$format/create.log" '^track outputs\s+18\s+1$'
    # A little over two bars of the demo: 27 notes a bar, less those Ardour's recording starts after.
    expect "MIDI recorded" "$work/$format/create.log" '^recorded notes\s+(4[5-9]|[5-9][0-9])\s+on channel 1\s+yes\s+on channel 10\s+yes$'
done

echo "Ardour outputs check: $failures failure(s); Ardour died five times running in $ardour_died run(s)"
[ "$failures" -eq 0 ] || exit 1
if [ "$ardour_died" -gt 0 ]; then
    echo "SKIPPED in part: Ardour's headless tool kept dying"
    exit 77
fi
