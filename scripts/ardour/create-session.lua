-- Creates an Ardour session with one MIDI track whose instrument is the plug-in, loads the
-- plug-in preset LABEL into it, writes notes into a region on the track and saves the session.
--
--   ardour7-lua create-session.lua FOLDER NAME RATE PLUGIN_URI LABEL NOTE LENGTH END START...
--
-- NOTE is the MIDI note; LENGTH the notes' length, END the end of the region (and so of the
-- session) and each START a note-on, all in samples. Every note lies on the tempo map's tick
-- grid, so Ardour plays it at exactly that sample.

local folder, name, rate, uri, label = arg[1], arg[2], tonumber (arg[3]), arg[4], arg[5]
local note, length, last = tonumber (arg[6]), tonumber (arg[7]), tonumber (arg[8])
local starts = {}
for i = 9, #arg do starts[#starts + 1] = tonumber (arg[i]) end
assert (#starts > 0, "usage: create-session.lua FOLDER NAME RATE PLUGIN_URI LABEL NOTE LENGTH END START...")

local function fail (message)
    print ("FAIL " .. message)
    os.exit (1)
end

-- The position of a sample in ticks, when a tick starts exactly there.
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

if create_session (folder, name, rate) == nil then fail ("no session was created in " .. folder) end

local info = ARDOUR.LuaAPI.new_plugin_info (uri, ARDOUR.PluginType.LV2)
if info:isnil () then fail ("Ardour does not find the LV2 plug-in " .. uri) end

local midi = ARDOUR.DataType ("midi")
local audio = ARDOUR.DataType ("audio")
local track = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (audio, 2), true, info, nil, nil,
                                      1, "Kick", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
                                      false):front ()
local instrument = track:the_instrument ()
if instrument:isnil () then fail ("the track has no instrument") end

local plugin = instrument:to_insert ():plugin (0)
local preset = plugin:preset_by_label (label)
if preset == nil or not preset.valid then fail ("the plug-in has no preset \"" .. label .. "\"") end
if not plugin:load_preset (preset) then fail ("the preset \"" .. label .. "\" did not load") end
print ("loaded the preset \"" .. plugin:last_preset ().label .. "\" into " .. instrument:name ())

-- Lua cannot make a MIDI source directly; bouncing the empty track makes an empty MIDI region
-- that is then filled through its model and placed at the start of the track.
local region = track:bounce_range (0, last, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (), false, "Kicks",
                                   false)
if region:isnil () then fail ("no MIDI region could be made") end

local model = region:to_midiregion ():midi_source (0):model ()
local notes = model:new_note_diff_command ("kicks")
for _, start in ipairs (starts) do
    local on = ticks_at (start)
    notes:add (ARDOUR.LuaAPI.new_noteptr (0, beats (on), beats (ticks_at (start + length) - on), note, 127))
end
model:apply_command (Session, notes)

-- Inside the editor's "insert region" operation Ardour also stretches the session range over
-- the region, as the exporter needs.
Session:begin_reversible_command ("insert region")
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
Session:commit_reversible_command (nil)
local range = Session:locations ():session_range_location ()
if range == nil or range:_end ():samples () ~= last then fail ("the session does not end with the region") end

local placed = ARDOUR.LuaAPI.note_list (model):size ()
if placed ~= #starts then fail ("the region holds " .. placed .. " notes instead of " .. #starts) end

Session:save_state ("", false, false, false, false, false)
print ("saved " .. folder .. "/" .. name .. ".ardour: " .. placed .. " notes of " .. note .. " on the track")
