# Sourced by the Ardour checks: skips (exit 77) without Ardour 7, then gives the run a private HOME under WORK (Ardour
# keeps its configuration, plug-in caches and export presets there) with a float WAV export preset ($preset), the VST3
# scanned into Ardour's cache and the LV2 on LV2_PATH ($lv2_uri).
# Usage: ardour_setup VST3_BUNDLE LV2_BUNDLE WORK_DIR
ardour_setup() {
    local vst3_bundle="$1" lv2_bundle="$2" work="$3"
    local scanner=/usr/lib/ardour7/ardour-vst3-scanner

    if ! command -v ardour7-lua >/dev/null || [ ! -x "$scanner" ]; then
        echo "SKIPPED: Ardour 7 is not installed (Debian's ardour package); scripts/install-deps.sh installs it"
        exit 77
    fi

    rm -rf "$work"
    mkdir -p "$work/home/.config/ardour7/export" "$work/home/.config/ardour7/scripts" "$work/home/.vst3"
    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
    preset=6f7c2f0e-3a1d-4a58-9a57-0d1e7a7e0a01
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

    # The headless tool knows VST3 plug-ins only from Ardour's cache, which its scanner writes, and only for bundles
    # in a VST3 folder it searches (~/.vst3 is one); LV2 comes from LV2_PATH.
    ln -s "$(realpath "$vst3_bundle")" "$HOME/.vst3/Ondrel.vst3"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v "$HOME/.vst3/Ondrel.vst3" >"$work/vst3-scan.log" 2>&1 \
        || { cat "$work/vst3-scan.log"; exit 1; }
    export LV2_PATH="$(dirname "$(realpath "$lv2_bundle")")"
    lv2_uri="https://ondrel.invalid/lv2/ondrel"
}
