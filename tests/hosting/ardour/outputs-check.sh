#!/usr/bin/env bash
# Ondrel's separate outputs and MIDI out in Ardour 7, headless (ardour7-lua on its dummy backend). For the VST3 and
# the LV2: Ardour sees the main output, the eight strip outputs and the MIDI output, and a MIDI track records the
# notes the sequencer sends while the transport rolls. For the LV2 also: with the KICK strip switched to its own
# output (in the saved state, as a user's OUT switch would) and that output routed into an audio bus, an export
# with the plug-in's main output taken off the master is the kick alone, on the session's grid.
# Usage: outputs-check.sh VST3_BUNDLE LV2_BUNDLE ONDREL_RENDER WORK_DIR. Exit 77 (skipped) without Ardour.
set -euo pipefail

vst3_bundle="$1" lv2_bundle="$2" render="$3" work="$4"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner

if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
    echo "SKIPPED: Ardour 7 is not installed (Debian's ardour package); scripts/install-deps.sh installs it"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/home/.vst3"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
preset=6f7c2f0e-3a1d-4a58-9a57-0d1e7a7e0a02
cat >"$HOME/.config/ardour7/export/float.preset" <<PRESET
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="Float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="false"/>
    <Field name="session" enabled="false"/>
    <Field name="revision" enabled="false"/>
    <Field name="time" enabled="false" value="T_None"/>
    <Field name="date" enabled="false" value="D_None"/>
  </ExportFilename>
</ExportPreset>
PRESET
ln -s "$(realpath "$vst3_bundle")" "$HOME/.vst3/Ondrel.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v "$HOME/.vst3/Ondrel.vst3" >"$work/vst3-scan.log" 2>&1 \
    || { cat "$work/vst3-scan.log"; exit 1; }
export LV2_PATH="$(dirname "$(realpath "$lv2_bundle")")"
export ONDREL_PRESET="$preset"

# Ardour's headless tool aborts now and then on its own; a run that did not finish runs again, up to three times.
run_ardour() { # mode session log
    local attempt
    for attempt in 1 2 3; do
        [ "$1" = create ] && rm -rf "$2"
        if ONDREL_MODE="$1" ONDREL_SESSION="$2" timeout 300 ardour7-lua "$here/outputs.lua" >"$3" 2>&1 \
            && grep -q '^done' "$3"; then
            return 0
        fi
        echo "Ardour run $attempt ($1 $2) did not finish; its last words:"
        tail -5 "$3"
    done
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
    [ "$format" = LV2 ] && plugin="https://ondrel.invalid/lv2/ondrel"
    session="$work/$format/session"
    mkdir -p "$work/$format"
    echo "== $format"
    if ! ONDREL_FORMAT="$format" ONDREL_PLUGIN="$plugin" run_ardour create "$session" "$work/$format/create.log"; then
        failures=$((failures + 1))
        continue
    fi
    expect "outputs Ardour sees (audio, MIDI)" "$work/$format/create.log" '^plugin outputs\s+18\s+1$'
    expect "outputs of the track (audio, MIDI)" "$work/$format/create.log" '^track outputs\s+18\s+1$'
    # A little over two bars of the demo: 27 notes a bar, less those Ardour's recording starts after.
    expect "MIDI recorded" "$work/$format/create.log" '^recorded notes\s+(4[5-9]|[5-9][0-9])\s+on channel 1\s+yes\s+on channel 10\s+yes$'

    [ "$format" = LV2 ] || continue

    # Ardour's scripting reaches no plug-in state but parameters: KICK goes to its own output in the saved state.
    state=$(ls "$session"/plugins/*/state*/state.ttl | tail -1)
    python3 "$here/switch-outputs.py" "$state" 2
    if ! ONDREL_FORMAT="$format" ONDREL_OUT="$work/$format/export" run_ardour reopen "$session" "$work/$format/reopen.log"; then
        failures=$((failures + 1))
        continue
    fi

    # The reference kick from a render whose master keeps the limiter idle, as a strip's own output is never limited.
    cat >"$work/quiet.ondrel" <<QUIET
<?xml version="1.0" encoding="UTF-8"?>
<OndrelState presetName="Quiet"><OndrelParameters><PARAM id="master_volume" value="-24"/></OndrelParameters></OndrelState>
QUIET
    "$render" --preset "$work/quiet.ondrel" --bars 4 --bits 32f --tail 0 --stems "$work/stems" \
        -o "$work/reference.wav" >/dev/null
    wav=$(ls "$work/$format/export"/*.wav 2>/dev/null | head -1)
    if [ -n "$wav" ] && python3 "$here/onsets.py" "$wav" "$work/stems/02-kick.wav" 120 0 >"$work/$format/kick.txt"; then
        echo "  the KICK output, through a bus: the kick alone, on the grid"
    else
        echo "  the KICK output, through a bus: FAILED"
        [ -f "$work/$format/kick.txt" ] && sed 's/^/    /' "$work/$format/kick.txt"
        failures=$((failures + 1))
    fi
done

echo "Ardour outputs check: $failures failure(s)"
[ "$failures" -eq 0 ]
