-- Ondrel playing a MIDI region in Ardour, headless (ardour7-lua). From the environment:
--   ONDREL_SESSION  folder of the session;  ONDREL_OUT  folder of the export;  ONDREL_PRESET  float WAV export preset
--   ONDREL_FORMAT   "VST3" or "LV2";  ONDREL_PLUGIN  the plug-in's name (VST3) or URI (LV2)
-- The region is recorded from a cue processor (cues.lua) on another track, as a player's would be from a keyboard:
-- Ardour's scripting makes no MIDI region of its own. Then it is moved to the plug-in's track, which the region alone
-- plays, and the session is exported from the top.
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
local function midi_track(name)
	return Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
end
local cues = midi_track("Cues")
local take = midi_track("Take")
local proc = ARDOUR.LuaAPI.new_luaproc(Session, "Ondrel test cues")
assert(not proc:isnil(), "no cue processor")
assert(cues:add_processor_by_index(proc, 0, nil, true) == 0, "cannot add the cue processor")
cues:output():disconnect_all(nil)
take:input():disconnect_all(nil)
take:output():disconnect_all(nil)
assert(take:input():midi(0):connect(cues:output():midi(0):name()) == 0, "no route from Cues")

-- The first bar recorded, on a track of its own: the plug-in is added afterwards, so that the export hears it from its
-- first block as a fresh session would (its noise and its effects' tails untouched).
take:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(2000000)
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(500000)
Session:disable_record(false, false)
take:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)

local ptype = env("ONDREL_FORMAT") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local info = ARDOUR.LuaAPI.new_plugin_info(env("ONDREL_PLUGIN"), ptype)
assert(not info:isnil(), "the host does not know the plug-in")
local groove = Session:new_midi_track(midi, ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1,
	"Groove", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
groove:input():disconnect_all(nil)
-- The session starts on pattern A2 (empty), picked from the host's program list as from its preset menu.
local plugin = groove:nth_plugin(0):to_insert():plugin(0)
local a2 = plugin:preset_by_label("A2")
assert(a2, "no program A2")
assert(plugin:load_preset(a2), "program A2 did not load")
local master = Session:master_out():input()
for i = 0, 1 do groove:output():audio(i):connect(master:audio(i):name()) end

local regions, moved = 0, nil
for region in take:playlist():region_list():iter() do
	regions = regions + 1
	local notes = 0
	for _ in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do notes = notes + 1 end
	print("region", region:position():samples(), region:length():samples(), "from", region:start():samples(),
		"notes", notes)
	moved = region
end
assert(regions == 1, "no region recorded")
assert(moved:start():samples() == 0, "the region does not start at the start of its recording")

-- The take's note makes way for a kick on every beat of bars 3 and 4, written in, since Ardour now and then places a
-- recording a few hundred samples late: what is compared is the plug-in, not the take. The program change stays
-- where it was recorded, within bar 1.
moved:set_length(Temporal.timecnt_t(4 * 88200))
local model = moved:to_midiregion():model()
local exact = model:new_note_diff_command("kicks on the beat")
for note in ARDOUR.LuaAPI.note_list(model):iter() do exact:remove(note) end
for beat = 8, 15 do
	exact:add(ARDOUR.LuaAPI.new_noteptr(9, Temporal.Beats(beat, 0), Temporal.Beats(0, 384), 36, 100))
end
model:apply_command(Session, exact)
for note in ARDOUR.LuaAPI.note_list(model):iter() do
	print("kick", note:time():str(), note:channel(), note:note())
end
take:playlist():remove_region(moved)
groove:playlist():add_region(moved, moved:position(), 1, false, 0, 0, false)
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
-- Ardour 7.3's export leaves its heap corrupt, and freeing the export is where that most often shows: this one is
-- freed only as the session closes, after the export is written and the run reported done.
print("done")
close_session()
