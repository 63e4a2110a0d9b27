-- Creates an Ardour session with one MIDI track whose instrument is the plug-in, in the LV2 or
-- the VST3 format, loads the plug-in preset LABEL into it (an LV2 preset; "-" loads none),
-- prints the host's view of every plug-in parameter, puts notes on the track, puts steps on an
-- automation lane of one parameter and saves the session.
--
--   ardour7-lua host-values-create.lua FOLDER NAME RATE FORMAT PLUGIN LABEL NOTE LENGTH END
--                                      LANE STEPS START...
--
-- FORMAT is LV2 or VST3, PLUGIN the LV2 URI or the VST3 plug-in's name. LANE names the parameter
-- (its label) that gets the lane, STEPS its steps as SAMPLE:VALUE,SAMPLE:VALUE,... (the value
-- holds from its sample on; "-" for no lane). NOTE is the MIDI note; LENGTH the notes' length,
-- END the end of the region and each START a note-on, all in samples on the tick grid.
--
-- Every parameter is printed as "value <label>|<value>|<default>|<minimum>|<maximum>".

local folder, name, rate, format, plugin_id, label = arg[1], arg[2], tonumber (arg[3]), arg[4], arg[5], arg[6]
local note, length, last, lane, steps = tonumber (arg[7]), tonumber (arg[8]), tonumber (arg[9]), arg[10], arg[11]
local starts = {}
for i = 12, #arg do starts[#starts + 1] = tonumber (arg[i]) end
assert (#starts > 0, "usage: host-values-create.lua FOLDER NAME RATE FORMAT PLUGIN LABEL NOTE LENGTH END LANE STEPS START...")

local function fail (message)
    print ("FAIL " .. message)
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

if create_session (folder, name, rate) == nil then fail ("no session was created in " .. folder) end

local type = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local info = ARDOUR.LuaAPI.new_plugin_info (plugin_id, type)
if info:isnil () then fail ("Ardour does not find the " .. format .. " plug-in " .. plugin_id) end

local midi = ARDOUR.DataType ("midi")
local audio = ARDOUR.DataType ("audio")
local track = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (audio, 2), true, info, nil, nil,
                                      1, "Kick", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true,
                                      false):front ()
local instrument = track:the_instrument ()
if instrument:isnil () then fail ("the track has no instrument") end
local insert = instrument:to_insert ()
local plugin = insert:plugin (0)

if label ~= "-" then
    local preset = plugin:preset_by_label (label)
    if preset == nil or not preset.valid then fail ("the plug-in has no preset \"" .. label .. "\"") end
    if not plugin:load_preset (preset) then fail ("the preset \"" .. label .. "\" did not load") end
    print ("loaded the preset \"" .. plugin:last_preset ().label .. "\" into " .. instrument:name ())
end

-- A host reads the plug-in's output for a few cycles after a load.
ARDOUR.LuaAPI.usleep (300000)
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local controls = dofile (here .. "host_controls.lua")
local lane_control = nil
for _, c in ipairs (controls.all (insert)) do
    controls.print (c)
    if c.label == lane then lane_control = c.control end
end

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
Session:begin_reversible_command ("insert region")
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
Session:commit_reversible_command (nil)

if lane ~= "-" then
    if lane_control == nil then fail ("the plug-in has no parameter \"" .. lane .. "\"") end
    local list = lane_control:alist ()
    local stepMs = 50
    local previous = nil
    for step in steps:gmatch ("[^,]+") do
        local sample, value = step:match ("^(%d+):(-?[%d.]+)$")
        sample, value = tonumber (sample), tonumber (value)
        -- The value before holds until shortly before the step: points a sample apart would fall
        -- on one tick of the lane's musical time and leave a ramp between the steps.
        if previous ~= nil and sample > stepMs * rate / 1000 then
            list:add (Temporal.timepos_t (sample - stepMs * rate // 1000), previous, false, false)
        end
        list:add (Temporal.timepos_t (sample), value, false, false)
        previous = value
    end
    lane_control:set_automation_state (ARDOUR.AutoState.Play)
    print ("lane on \"" .. lane .. "\": " .. list:size () .. " points, " .. steps)
    for _, start in ipairs (starts) do
        print ("lane at note " .. start .. ": " .. list:eval (Temporal.timepos_t (start)))
    end
end

Session:save_state ("", false, false, false, false, false)
print ("saved " .. folder .. "/" .. name .. ".ardour")
