ardour { ["type"] = "dsp", name = "Ondrel test cues", category = "Utility", license = "MIT", author = "Ondrel tests",
	description = "Sends a program change and kick notes at fixed timeline samples while the transport rolls (120 BPM)" }

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end

-- Timeline samples at 44.1 kHz and 120 BPM (22050 a beat): program 1 (A1) half way through beat 2, then a kick on
-- every beat of bars 3 and 4, a tenth of a second long.
local cues = { { 33075, { 0xC0, 0 } } }
for beat = 8, 15 do
	table.insert (cues, { beat * 22050, { 0x99, 36, 100 } })
	table.insert (cues, { beat * 22050 + 4410, { 0x89, 36, 0 } })
end

function dsp_run (_, _, n_samples)
	local n = 1
	if not Session:transport_rolling () then return end
	local from = Session:transport_sample ()
	for _, cue in ipairs (cues) do
		local at = cue[1] - from
		if at >= 0 and at < n_samples then
			midiout[n] = { time = at + 1, data = cue[2] }
			n = n + 1
		end
	end
end
