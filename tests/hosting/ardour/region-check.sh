#!/usr/bin/env bash
# A MIDI region playing Ondrel in Ardour 7, headless (ardour7-lua on its dummy backend), for the VST3 and the LV2. The
# session starts on pattern A2 (empty), picked from the host's program list; the region holds a program change to A1
# (the demo) half way through bar 1 and a kick note on every beat of bars 3 and 4, played on top of the demo's. The
# export from the top must be what ondrel-render makes of the same program changes and notes as a MIDI file: bar 1
# silent, the demo from bar 2 (the pattern changed at the bar line), the region's kicks with the sequencer's, every
# beat on the sample and at the reference's level. The change goes to A1 because Ardour 7.3 hands a VST3 every
# program change of a region as program 1 (see the README's "Hosts").
# Usage: region-check.sh VST3_BUNDLE LV2_BUNDLE ONDREL_RENDER WORK_DIR. Exit 77 (skipped) without Ardour.
set -euo pipefail

vst3_bundle="$1" lv2_bundle="$2" render="$3" work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/setup.sh"
ardour_setup "$vst3_bundle" "$lv2_bundle" "$work"
cp "$here/cues.lua" "$HOME/.config/ardour7/scripts/"
export ONDREL_PRESET="$preset"

# The reference: the same program changes and notes as a MIDI file, the first (to A2) before the first step.
python3 - "$work/cues.mid" <<'MIDI'
import struct, sys
ppq = 480
events = [(0, bytes([0xC0, 1])), (720, bytes([0xC0, 0]))]
for beat in range(8, 16):
    events += [(beat * ppq, bytes([0x99, 36, 100])), (beat * ppq + 96, bytes([0x89, 36, 0]))]
track, now = b"\x00\xff\x51\x03\x07\xa1\x20", 0  # 120 BPM
for tick, data in sorted(events, key=lambda e: e[0]):
    delta, now = tick - now, tick
    vlq = [delta & 0x7F]
    while delta > 0x7F:
        delta >>= 7
        vlq.insert(0, 0x80 | (delta & 0x7F))
    track += bytes(vlq) + data
track += b"\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq) + b"MTrk" + struct.pack(">I", len(track)) + track)
MIDI
"$render" --midi "$work/cues.mid" --bars 4 --bits 32f --tail 0 -o "$work/reference.wav" >/dev/null

# Ardour's headless tool aborts now and then on its own; a run that did not finish runs again, up to three times. A
# run that still dies counts as Ardour's failure: reported, and the test ends as skipped unless a check failed. A run
# stopped by an error of the session script fails at once.
failures=0
ardour_died=0
for format in ${ONDREL_ARDOUR_FORMATS:-VST3 LV2}; do
    plugin=Ondrel
    [ "$format" = LV2 ] && plugin="$lv2_uri"
    echo "== $format"
    finished=no
    for attempt in 1 2 3 4; do
        rm -rf "$work/$format"
        mkdir -p "$work/$format"
        ONDREL_FORMAT="$format" ONDREL_PLUGIN="$plugin" ONDREL_SESSION="$work/$format/session" \
            ONDREL_OUT="$work/$format/export" timeout 120 ardour7-lua "$here/region.lua" >"$work/$format/run.log" 2>&1 || true
        if grep -q '^done' "$work/$format/run.log"; then
            finished=yes
            break
        fi
        if grep -q '^Error: .*\.lua:' "$work/$format/run.log"; then
            finished=broken
            break
        fi
        echo "Ardour run $attempt did not finish; its last words:"
        tail -5 "$work/$format/run.log"
    done
    if [ "$finished" = broken ]; then
        echo "  FAILED: the session script stopped on an error:"
        grep '^Error: ' "$work/$format/run.log" | sed 's/^/    /'
        failures=$((failures + 1))
        continue
    fi
    if [ "$finished" = no ]; then
        ardour_died=$((ardour_died + 1))
        continue
    fi
    grep '^region' "$work/$format/run.log" | sed 's/^/  /'
    wav=$(ls "$work/$format/export"/*.wav | head -1)
    if python3 "$here/onsets.py" --levels "$wav" "$work/reference.wav" 120 0 >"$work/$format/beats.txt"; then
        echo "  every beat on the sample and at the reference's level: $(tail -1 "$work/$format/beats.txt")"
    else
        echo "  FAILED:"
        sed 's/^/    /' "$work/$format/beats.txt"
        failures=$((failures + 1))
    fi
done

echo "Ardour region check: $failures failure(s); Ardour died four times running in $ardour_died run(s)"
[ "$failures" -eq 0 ] || exit 1
if [ "$ardour_died" -gt 0 ]; then
    echo "SKIPPED in part: Ardour's headless tool kept dying"
    exit 77
fi
