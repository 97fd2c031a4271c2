ardour { ["type"] = "dsp", name = "Ondrel test cues", category = "Utility", license = "MIT", author = "Ondrel tests",
	description = "Sends a program change and a note at fixed timeline samples while the transport rolls (120 BPM)" }

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end

-- Timeline samples at 44.1 kHz and 120 BPM (22050 a beat): program 1 (A1) half way through beat 2, then a short note
-- on beat 3, so that the take has a note (the test puts its own notes in its place).
local cues = { { 33075, { 0xC0, 0 } }, { 44100, { 0x99, 36, 100 } }, { 48510, { 0x89, 36, 0 } } }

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
