-- A session for the host's GUI: the instrument on two MIDI tracks,
-- "Synth" and "Second", on the "None (Dummy)" back end, saved and closed.
--   editor_session.lua FOLDER   prints "IDS ROUTE PROCESSOR", the ids of
--                               the first track and of the plug-in on it
local folder = arg[1]
AudioEngine:set_backend ("None (Dummy)", "", "")
assert (create_session (folder, "kmo", 48000), "no session")
-- A MIDI track named NAME with a new instance of the instrument; answers
-- the track and the plug-in.
local function track_with_synth (name)
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local route = tracks:front ()
	local synth = ARDOUR.LuaAPI.new_plugin (Session, "KM-Ostrel", ARDOUR.PluginType.VST3, "")
	assert (not synth:isnil (), "the host did not find KM-Ostrel")
	assert (route:add_processor_by_index (synth, 0, nil, true) == 0)
	return route, synth
end
local route, synth = track_with_synth ("Synth")
track_with_synth ("Second")
Session:save_state ("", false, false, false, false, false)
print ("IDS", route:to_stateful ():id ():to_s (), synth:to_stateful ():id ():to_s ())
close_session ()
