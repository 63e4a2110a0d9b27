-- Creates an Ardour session of TRACKS MIDI tracks ("Kick 1", "Kick 2", ...) whose instrument is
-- the VST3 plug-in PLUGIN, and goes through Ardour's own VST3 presets on the first one: it loads
-- the preset STARTER, saves the plug-in's state as the new preset SAVED with Ardour's preset
-- saving, loads the preset OTHER, then SAVED again. Every other track then loads SAVED. Each
-- load is timed, and one that takes longer than MAX_MS fails (a load that never returns is
-- caught by the caller's timeout). Then it writes notes into a region on every track and saves
-- the session, with the state each plug-in holds after its last load.
--
--   ardour7-lua vst3-preset-session.lua FOLDER NAME RATE PLUGIN TRACKS STARTER OTHER SAVED MAX_MS
--                                       NOTE LENGTH END START...
--
-- NOTE is the MIDI note; LENGTH the notes' length, END the end of the region (and so of the
-- session) and each START a note-on, all in samples on the tempo map's tick grid.

local folder, name, rate, plugin_name = arg[1], arg[2], tonumber (arg[3]), arg[4]
local tracks, starter, other, saved, max_ms = tonumber (arg[5]), arg[6], arg[7], arg[8], tonumber (arg[9])
local note, length, last = tonumber (arg[10]), tonumber (arg[11]), tonumber (arg[12])
local starts = {}
for i = 13, #arg do starts[#starts + 1] = tonumber (arg[i]) end
assert (#starts > 0, "usage: vst3-preset-session.lua FOLDER NAME RATE PLUGIN TRACKS STARTER OTHER SAVED MAX_MS "
                     .. "NOTE LENGTH END START...")

local function say (message)
    print (message)
    io.stdout:flush () -- a hang that follows must not swallow what came before
end

local function fail (message)
    say ("FAIL " .. message)
    os.exit (1)
end

local function ticks_at (sample)
    local ticks = Temporal.timepos_t (sample):ticks ()
    if Temporal.timepos_t.from_ticks (ticks):samples () ~= sample then
        fail ("sample " .. sample .. " is not on the tick grid")
    end
    return ticks
end

local function beats (ticks)
    return Temporal.Beats (ticks // Temporal.ticks_per_beat, ticks % Temporal.ticks_per_beat)
end

local function elapsed_ms (since) return (ARDOUR.LuaAPI.monotonic_time () - since) / 1000 end

-- Loads the preset LABEL into the plug-in of TRACK and fails unless it loads within max_ms.
local function load_timed (plugin, track, label)
    local preset = plugin:preset_by_label (label)
    if preset == nil or not preset.valid then fail (track .. " has no preset \"" .. label .. "\"") end
    say ("loading \"" .. label .. "\" into " .. track)
    local start = ARDOUR.LuaAPI.monotonic_time ()
    local loaded = plugin:load_preset (preset)
    local ms = elapsed_ms (start)
    if not loaded then fail ("the preset \"" .. label .. "\" did not load into " .. track) end
    say (string.format ("loaded \"%s\" into %s in %.1f ms", label, track, ms))
    if ms > max_ms then fail (string.format ("loading \"%s\" took %.1f ms, over %d ms", label, ms, max_ms)) end
end

if create_session (folder, name, rate) == nil then fail ("no session was created in " .. folder) end

local info = ARDOUR.LuaAPI.new_plugin_info (plugin_name, ARDOUR.PluginType.VST3)
if info:isnil () then fail ("Ardour does not find the VST3 plug-in " .. plugin_name) end

local midi = ARDOUR.DataType ("midi")
local audio = ARDOUR.DataType ("audio")
local creating = ARDOUR.LuaAPI.monotonic_time ()
local made = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (audio, 2), true, info, nil, nil,
                                     tracks, "Kick", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
                                     false)
if made:size () ~= tracks then fail ("Ardour made " .. made:size () .. " tracks instead of " .. tracks) end
say (string.format ("made %d tracks with %s in %.0f ms", tracks, plugin_name, elapsed_ms (creating)))

local all = {}
for track in made:iter () do all[#all + 1] = track end

for i, track in ipairs (all) do
    local instrument = track:the_instrument ()
    if instrument:isnil () then fail (track:name () .. " has no instrument") end
    local plugin = instrument:to_insert ():plugin (0)
    if i == 1 then
        load_timed (plugin, track:name (), starter)
        local record = plugin:save_preset (saved)
        if not record.valid then fail ("Ardour did not save the preset \"" .. saved .. "\"") end
        say ("saved the preset \"" .. saved .. "\" (" .. record.uri .. ")")
        load_timed (plugin, track:name (), other)
    end
    load_timed (plugin, track:name (), saved)
end

-- Lua cannot make a MIDI source directly; bouncing an empty track makes an empty MIDI region that
-- is then filled through its model and placed at the start of the track.
for _, track in ipairs (all) do
    local region = track:bounce_range (0, last, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false,
                                       track:name (), false)
    if region:isnil () then fail ("no MIDI region could be made for " .. track:name ()) end
    local model = region:to_midiregion ():midi_source (0):model ()
    local notes = model:new_note_diff_command ("kicks")
    for _, start in ipairs (starts) do
        local on = ticks_at (start)
        notes:add (ARDOUR.LuaAPI.new_noteptr (0, beats (on), beats (ticks_at (start + length) - on), note, 127))
    end
    model:apply_command (Session, notes)
    Session:begin_reversible_command ("insert region")
    track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
    Session:commit_reversible_command (nil)
end
say ("placed " .. #starts .. " notes of " .. note .. " on " .. #all .. " tracks")

Session:save_state ("", false, false, false, false, false)
say ("saved " .. folder .. "/" .. name .. ".ardour")
