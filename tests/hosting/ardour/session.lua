-- Drives Ardour headless (ardour7-lua) with Ondrel on a MIDI track, as a producer's session would have it.
-- Everything comes from the environment:
--   ONDREL_SESSION   folder of the session (made by "create", opened by "reopen")
--   ONDREL_MODE      "create" or "reopen"
--   ONDREL_FORMAT    "VST3" or "LV2"
--   ONDREL_PLUGIN    the plug-in's name (VST3) or URI (LV2)
--   ONDREL_BPM       the session's tempo (create)
--   ONDREL_STEPS     what to do, in order, comma-separated:
--                      export:NAME:START:END  export samples START to END of the timeline as ONDREL_OUT/NAME/*.wav
--                      solo:N                 mute every mixer strip but strip N through the host's controls
--                      program:NAME           pick the host program (preset) of that name, as a host's menu does
--   ONDREL_PRESET    the id of the float WAV export preset
io.stdout:setvbuf("no")

local function env(name, default)
	local v = os.getenv(name)
	if v == nil or v == "" then
		if default == nil then error("missing " .. name) end
		return default
	end
	return v
end

local session_dir = env("ONDREL_SESSION")
local mode = env("ONDREL_MODE")
local format = env("ONDREL_FORMAT")
local out = env("ONDREL_OUT")
local rate = 44100
local name = "ondrel"

ARDOUR.config():set_hide_dummy_backend(false)

local function find_plugin(route)
	local i = 0
	while true do
		local p = route:nth_plugin(i)
		if p:isnil() then return nil end
		local insert = p:to_insert()
		if not insert:isnil() and insert:plugin(0):name():find("Ondrel") then return p end
		i = i + 1
	end
end

local track
if mode == "create" then
	local s = create_session(session_dir, name, rate)
	assert(s, "no session")
	local bpm = tonumber(env("ONDREL_BPM"))
	local tm = Temporal.TempoMap.fetch_writable()
	tm:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
	Temporal.TempoMap.update(tm)

	local ptype = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local info = ARDOUR.LuaAPI.new_plugin_info(env("ONDREL_PLUGIN"), ptype)
	assert(not info:isnil(), "the host does not know the plug-in")
	local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "Groove",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	assert(tracks:size() == 1, "no track")
	track = tracks:front()
	-- Ardour connects a new track to the master in its own time; a session saved before that reopens unconnected,
	-- and exports silence.
	local master = Session:master_out():input()
	for i = 0, 1 do track:output():audio(i):connect(master:audio(i):name()) end
	-- Saved at once: Ardour sometimes dies saving an LV2 session after an export, and what follows needs only this.
	Session:save_state("", false, false, false, false, false)
	print("saved")
else
	local s = load_session(session_dir, name)
	assert(s, "cannot reopen")
	track = Session:route_by_name("Groove")
end

local proc = find_plugin(track)
assert(proc, "no Ondrel on the track")
print("latency", proc:signal_latency())

local exports = {}
local function export(label, from, to)
	local e = Session:simple_export()
	assert(e:set_preset(env("ONDREL_PRESET")), "no export preset")
	e:set_folder(out .. "/" .. label)
	e:set_name(label)
	e:set_range(tonumber(from), tonumber(to))
	assert(e:check_outputs(), "nothing to export")
	assert(e:run_export(), "export failed")
	print("exported", label)
	-- Ardour 7.3's export leaves its heap corrupt (it aborts so with only its own synth on the track too), and
	-- freeing the export is where that most often shows: kept to the end, it is freed only after every step is done.
	exports[#exports + 1] = e
end

local function solo(strip)
	local plugin = proc:to_insert():plugin(0)
	local found = 0
	for i = 0, plugin:parameter_count() - 1 do
		local n = plugin:parameter_is_input(i) and plugin:parameter_label(i):match("^Ch(%d) %u+ Mute$")
		if n then
			ARDOUR.LuaAPI.set_processor_param(proc, i, n == strip and 0 or 1)
			found = found + 1
		end
	end
	assert(found == 8, "the host shows " .. found .. " strip mutes")
	print("solo", strip)
end

local function program(label)
	local plugin = proc:to_insert():plugin(0)
	local preset = plugin:preset_by_label(label)
	assert(preset, "no program " .. label)
	assert(plugin:load_preset(preset), "program " .. label .. " did not load")
	print("program", label)
end

local changed = false
for step in env("ONDREL_STEPS"):gmatch("[^,]+") do
	local kind, a, b, c = step:match("^(%a+):?([^:]*):?([^:]*):?([^:]*)$")
	if kind == "export" then export(a, b, c)
	elseif kind == "solo" then solo(a); changed = true
	elseif kind == "program" then program(a)
	else error("unknown step " .. step) end
end

-- Saved again only where a step changed what the reopened session must have.
if mode == "create" and changed then
	Session:save_state("", false, false, false, false, false)
	print("saved")
end
print("done")
close_session()
