#!/usr/bin/env bash
# Ardour looks for the packaged plug-ins in the system folders of a root where the package was unpacked (dpkg -x):
# its VST3 scanner scans the bundle in usr/lib/vst3 as it does when it meets a new plug-in, and a headless Ardour
# session (ardour7-lua) then lists both Ondrel plug-ins among those its plug-in manager found, with VST3_PATH and
# LV2_PATH pointing at the root's usr/lib/vst3 and usr/lib/lv2 instead of the machine's.
#
# Usage: check-ardour-finds-plugins.sh ROOT VERSION
# Exit status: 0 passed, 1 failed, 77 skipped (Ardour is not installed, or there is no unpacked package).
set -uo pipefail

root="${1:?usage: check-ardour-finds-plugins.sh ROOT VERSION}"
version="${2:?usage: check-ardour-finds-plugins.sh ROOT VERSION}"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

ardour_lib="$(ls -d /usr/lib/ardour[0-9]* 2>/dev/null | sort -V | tail -n 1)"
scanner="$ardour_lib/ardour-vst3-scanner"
lua="$(ls /usr/bin/ardour[0-9]*-lua 2>/dev/null | sort -V | tail -n 1)"
[ -x "$scanner" ] && [ -n "$lua" ] || skip "Ardour is not installed (package ardour)"
[ -d "$root/usr/lib/vst3" ] || skip "no unpacked package at $root (the package_deb test makes it)"

vst3="$root/usr/lib/vst3/Ondrel.vst3"
lv2_dir="$root/usr/lib/lv2"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/ondrel-ardour.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# Ardour keeps its scan results and configuration in the home folder: a throw-away one.
export HOME="$scratch/home"
mkdir -p "$HOME"

# --- the VST3 scanner, as Ardour runs it on a new bundle; it leaves its result in Ardour's cache
LD_LIBRARY_PATH="$ardour_lib" timeout 60 "$scanner" -v "$vst3" >"$scratch/scan.log" 2>&1 \
    || { tail -n 20 "$scratch/scan.log"; fail "Ardour's VST3 scanner failed on $vst3"; }
info="$(grep -o '<VST3Info [^>]*>' "$scratch/scan.log")"
[ -n "$info" ] || { tail -n 20 "$scratch/scan.log"; fail "Ardour's VST3 scanner found no plug-in in $vst3"; }
attribute() { sed -n "s/.* $1=\"\([^\"]*\)\".*/\1/p" <<<"$info"; }
[ "$(attribute name)" = Ondrel ] || fail "the VST3 scanner names the plug-in '$(attribute name)'"
[ "$(attribute version)" = "$version" ] || fail "the VST3 scanner reports version '$(attribute version)', not $version"
# The main stereo output and one for each of the eight mixer strips; MIDI in and out.
[ "$(attribute n_outputs)" = 18 ] && [ "$(attribute n_midi_inputs)" = 1 ] && [ "$(attribute n_midi_outputs)" = 1 ] \
    || fail "the VST3 scanner sees $(attribute n_outputs) outputs, $(attribute n_midi_inputs) MIDI inputs and $(attribute n_midi_outputs) MIDI outputs"
echo "Ardour's VST3 scanner: $(attribute name) $(attribute version), category $(attribute category), 9 stereo outs, MIDI in and out"

# --- a headless session lists what Ardour's plug-in manager found
cat >"$scratch/list.lua" <<EOF
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
local session = create_session ("$scratch/session", "plugins", 48000)
if not session then io.stderr:write ("no session\n") os.exit (1) end
for plugin in ARDOUR.LuaAPI.list_plugins ():iter () do
    if plugin.name == "Ondrel" then
        io.stdout:write ("found ", tostring (plugin.type), " ", plugin.unique_id, " ", plugin.path, "\n")
    end
end
io.stdout:flush ()
close_session ()
EOF
VST3_PATH="$root/usr/lib/vst3" LV2_PATH="$lv2_dir" timeout 120 "$lua" "$scratch/list.lua" >"$scratch/lua.log" 2>&1 \
    || { tail -n 20 "$scratch/lua.log"; fail "the headless Ardour session did not run"; }
found="$(grep '^found ' "$scratch/lua.log")"
# The plug-in types as Ardour numbers them: 2 LV2, 7 VST3.
grep -q '^found 2 https://ondrel.invalid/lv2/ondrel ' <<<"$found" \
    || { cat "$scratch/lua.log"; fail "Ardour did not find the LV2 plug-in in $lv2_dir"; }
grep -q "^found 7 .* $vst3/" <<<"$found" \
    || { cat "$scratch/lua.log"; fail "Ardour did not find the VST3 plug-in in $root/usr/lib/vst3"; }
echo "Ardour's plug-in manager lists:"
sed 's/^found /  /' <<<"$found"
echo "PASSED: Ardour finds the packaged VST3 and LV2 plug-ins in the system folders"
