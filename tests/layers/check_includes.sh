#!/usr/bin/env bash
# Each folder of source/ includes only from the layers below it, and the core no GUI module of JUCE:
#   dsp -> dsp;  sequencer -> sequencer;  engine and session -> dsp, sequencer, engine, session;
#   ui -> everything but plugin.
# Catches what the link cannot: a reach upwards into a header that has no code of its own.
set -uo pipefail
source_dir="${1:?usage: check_includes.sh <source folder>}"
status=0

# forbid <folder> <pattern> <why>
forbid() {
    local hits
    hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<](\.\./)*($2)" "$source_dir/$1" 2>/dev/null)
    if [ -n "$hits" ]; then
        echo "$1 $3:"
        echo "$hits"
        status=1
    fi
}

forbid dsp 'engine/|sequencer/|ui/|plugin/' "includes a layer above it"
forbid dsp 'juce_audio_processors/' "includes the parameter tree"
forbid sequencer 'dsp/|engine/|ui/|plugin/' "includes another layer"
forbid engine 'ui/|plugin/' "includes the editor"
forbid session 'ui/|plugin/' "includes the editor"
forbid ui 'plugin/' "includes the plug-in shell"
for core in dsp sequencer engine session; do
    forbid "$core" 'juce_gui_basics/|juce_gui_extra/|juce_graphics/|juce_audio_utils/|juce_audio_devices/' "includes a GUI or device module"
done

[ $status -eq 0 ] && echo "every include keeps to its layer"
exit $status
