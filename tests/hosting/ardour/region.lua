-- Ondrel playing a MIDI region in Ardour, headless (ardour7-lua). From the environment:
--   ONDREL_SESSION  folder of the session;  ONDREL_OUT  folder of the export;  ONDREL_PRESET  float WAV export preset
--   ONDREL_FORMAT   "VST3" or "LV2";  ONDREL_PLUGIN  the plug-in's name (VST3) or URI (LV2)
-- The region is recorded from a cue processor (cues.lua) on another track, as a player's would be from a keyboard:
-- Ardour's scripting makes no MIDI region of its own. Then the region alone plays the plug-in and the session is
-- exported from the top.
io.stdout:setvbuf("no")

local function env(name)
	local v = os.getenv(name)
	if v == nil or v == "" then error("missing " .. name) end
	return v
end

ARDOUR.config():set_hide_dummy_backend(false)
assert(create_session(env("ONDREL_SESSION"), "region", 44100), "no session")
local tm = Temporal.TempoMap.fetch_writable()
tm:set_tempo(Temporal.Tempo(120, 120, 4), Temporal.timepos_t(0))
Temporal.TempoMap.update(tm)

local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local ptype = env("ONDREL_FORMAT") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local info = ARDOUR.LuaAPI.new_plugin_info(env("ONDREL_PLUGIN"), ptype)
assert(not info:isnil(), "the host does not know the plug-in")
local groove = Session:new_midi_track(midi, ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1,
	"Groove", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local cues = Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1, "Cues",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
local proc = ARDOUR.LuaAPI.new_luaproc(Session, "Ondrel test cues")
assert(not proc:isnil(), "no cue processor")
assert(cues:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the cue processor")
cues:output():disconnect_all(nil)
groove:input():disconnect_all(nil)
assert(groove:input():midi(0):connect(cues:output():midi(0):name()) == 0, "no route from Cues")

-- A little over four bars recorded.
groove:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(8700000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:disable_record(false, false)
groove:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
groove:input():disconnect_all(nil)

local regions = 0
for region in groove:playlist():region_list():iter() do
	regions = regions + 1
	local notes = 0
	for _ in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do notes = notes + 1 end
	print("region", region:position():samples(), region:length():samples(), "notes", notes)
end
assert(regions == 1, "no region recorded")
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:save_state("", false, false, false, false, false)

local e = Session:simple_export()
assert(e:set_preset(env("ONDREL_PRESET")), "no export preset")
e:set_folder(env("ONDREL_OUT"))
e:set_name("region")
e:set_range(0, 4 * 88200)
assert(e:check_outputs(), "nothing to export")
assert(e:run_export(), "export failed")
print("exported")
print("done")
close_session()
