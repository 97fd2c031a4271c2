-- Ondrel's separate outputs and MIDI out in Ardour, headless (ardour7-lua). From the environment:
--   ONDREL_SESSION   folder of the session
--   ONDREL_FORMAT    "VST3" or "LV2";  ONDREL_PLUGIN  the plug-in's name (VST3) or URI (LV2)
-- The plug-in on a MIDI track without strict I/O, whose outputs then follow the plug-in's; the KICK strip's output
-- (the track's outputs 5 and 6) into an audio bus "Kick", the plug-in's MIDI output into a MIDI track "Notes", which
-- records while the transport rolls.
io.stdout:setvbuf("no")

local function env(name)
	local v = os.getenv(name)
	if v == nil or v == "" then error("missing " .. name) end
	return v
end

ARDOUR.config():set_hide_dummy_backend(false)
local session_dir, name = env("ONDREL_SESSION"), "outputs"

do
	assert(create_session(session_dir, name, 44100), "no session")
	local tm = Temporal.TempoMap.fetch_writable()
	tm:set_tempo(Temporal.Tempo(120, 120, 4), Temporal.timepos_t(0))
	Temporal.TempoMap.update(tm)

	local ptype = env("ONDREL_FORMAT") == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
	local info = ARDOUR.LuaAPI.new_plugin_info(env("ONDREL_PLUGIN"), ptype)
	assert(not info:isnil(), "the host does not know the plug-in")
	local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
	local groove = Session:new_midi_track(midi, ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), false, info, nil, nil, 1,
		"Groove", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
	local kick = Session:new_audio_route(2, 2, nil, 1, "Kick", ARDOUR.PresentationInfo.Flag.AudioBus,
		ARDOUR.PresentationInfo.max_order):front()
	local notes = Session:new_midi_track(midi, midi, false, ARDOUR.PluginInfo(), nil, nil, 1, "Notes",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()

	local plugin = groove:nth_plugin(0):to_insert()
	local streams = plugin:natural_output_streams()
	print("plugin outputs", streams:n_audio(), streams:n_midi())
	print("track outputs", groove:n_outputs():n_audio(), groove:n_outputs():n_midi())

	-- Only the main output goes to the master; the strips' outputs go where the session routes them.
	local out = groove:output()
	for i = 2, groove:n_outputs():n_audio() - 1 do out:audio(i):disconnect_all() end
	kick:input():disconnect_all(nil)
	assert(kick:input():audio(0):connect(out:audio(4):name()) == 0, "no route to Kick")
	assert(kick:input():audio(1):connect(out:audio(5):name()) == 0, "no route to Kick")
	notes:input():disconnect_all(nil)
	assert(notes:input():midi(0):connect(out:midi(0):name()) == 0, "no route to Notes")

	-- Four and a half seconds (two bars and a bit at 120 BPM) recorded as the transport rolls.
	notes:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(4500000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(500000)

	for region in notes:playlist():region_list():iter() do
		local count, channels = 0, {}
		for note in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do
			count = count + 1
			channels[note:channel() + 1] = true
		end
		print("recorded notes", count, "on channel 1", channels[1] and "yes" or "no", "on channel 10",
			channels[10] and "yes" or "no")
	end
end

-- Everything to check is printed; closing is Ardour's business (its headless tool dies there now and then).
print("done")
close_session()
