-- A headless host session with the instrument on a MIDI track.
--   session.lua FOLDER create   new session: a factory program loaded
--                               through the host's preset call, two
--                               parameters changed, the note generator's
--                               held note exported to FOLDER/out/held.wav,
--                               saved, closed
--   session.lua FOLDER reopen   the saved session opened again, the note
--                               exported to FOLDER/out/reopened.wav;
--                               saves a snapshot "reopened"
-- Both print the host's preset ("PRESET label"), the two changed values
-- ("VALUE index value") and every value the host holds ("HOST index
-- value"). With a third argument "control" the host's own instrument takes
-- the plug-in's place (it has no programs or parameters): the same host
-- steps without our code, for telling the host's faults from ours.
-- The host runs on its built-in "None (Dummy)" back end at 48 kHz with
-- 512-sample blocks: no sound server, nothing shared with other runs.
local folder, mode, control = arg[1], arg[2], arg[3] == "control"
local function say (...)
	local t = {}
	for _, v in ipairs ({...}) do t[#t + 1] = tostring (v) end
	io.stderr:write (table.concat (t, " ") .. "\n")
	io.stderr:flush ()
end
local kChanged = { [4] = 0.7, [5] = 0.25 }
local kProgram = "11 Strings (Скрипки)"

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (512)
-- Exports the first two seconds to FOLDER/out/NAME.wav, as 32-bit floats
-- without dither (the test's preset float_wav.preset).
local function export (name)
	local e = Session:simple_export ()
	e:set_folder (folder .. "/out")
	e:set_name (name)
	e:set_range (0, 96000)
	assert (e:set_preset ("bc0ae241-1046-4705-bd12-97e0d95e04e0"), "no float WAV export preset")
	assert (e:check_outputs (), "no export outputs")
	assert (e:run_export (), "export failed")
end
local synth
if mode == "create" then
	assert (create_session (folder, "kmo", 48000), "no session")
	say ("ENGINE", AudioEngine:current_backend_name (), Session:nominal_sample_rate (), Session:get_block_size ())
	local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
		ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2), true, ARDOUR.PluginInfo (), nil, nil, 1, "Synth",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
	local route = tracks:front ()
	local note = ARDOUR.LuaAPI.new_luaproc (Session, "KMO Held Note")
	assert (not note:isnil (), "no note generator")
	assert (route:add_processor_by_index (note, 0, nil, true) == 0)
	if control then
		synth = ARDOUR.LuaAPI.new_plugin (Session, "ACE Reasonable Synth", ARDOUR.PluginType.LV2, "")
	else
		synth = ARDOUR.LuaAPI.new_plugin (Session, "KM-Ostrel", ARDOUR.PluginType.VST3, "")
	end
	assert (not synth:isnil (), "the host did not find its instrument")
	assert (route:add_processor_by_index (synth, 1, nil, true) == 0)
	local plugin = synth:to_insert ():plugin (0)
	if not control then
		local program = plugin:preset_by_label (kProgram)
		assert (program and program.valid, "the host lists no program " .. kProgram)
		assert (plugin:load_preset (program), "the host did not load " .. kProgram)
		for index, value in pairs (kChanged) do ARDOUR.LuaAPI.set_processor_param (synth, index, value) end
	end
	ARDOUR.LuaAPI.usleep (200000)
	export ("held")
	Session:save_state ("", false, false, false, false, false)
else
	assert (load_session (folder, "kmo"), "no saved session")
	synth = Session:route_by_name ("Synth"):nth_plugin (1)
	assert (not synth:isnil (), "the plug-in is gone")
	export ("reopened")
	Session:save_state ("reopened", false, false, false, false, false)
end
local plugin = synth:to_insert ():plugin (0)
if control then
	close_session ()
	return
end
say ("PRESET", plugin:last_preset ().label)
for index, _ in pairs (kChanged) do
	local value = ARDOUR.LuaAPI.get_processor_param (synth, index, true)
	say ("VALUE", index, value)
end
for index = 0, plugin:parameter_count () - 1 do
	local value, ok = ARDOUR.LuaAPI.get_processor_param (synth, index, true)
	if ok[3] then say ("HOST", index, value) end
end
close_session ()
