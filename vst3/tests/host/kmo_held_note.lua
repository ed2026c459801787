ardour { ["type"] = "dsp", name = "KMO Held Note", category = "Utility", license = "MIT", author = "KMOstrel tests",
         description = "Holds MIDI note 57 while the transport rolls" }

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

local rolled = false

function dsp_run (_, _, n_samples)
	local rolling = Session:transport_rolling ()
	if rolling and not rolled then midiout[1] = { time = 1, data = { 0x90, 57, 100 } } end
	if rolled and not rolling then midiout[1] = { time = 1, data = { 0x80, 57, 0 } } end
	rolled = rolling
end
