-- Opens a saved session in a fresh process, checks that the track kept its instrument and its
-- notes, and saves the session again, so that Ardour asks the reloaded plug-in for its state.
-- Then it renders the track's instrument over samples [0, END) and prints the files it wrote,
-- one mono file a channel.
--
--   ardour7-lua reopen-session.lua FOLDER NAME NOTES END

local folder, name, expected, last = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4])
assert (last ~= nil, "usage: reopen-session.lua FOLDER NAME NOTES END")

local function fail (message)
    print ("FAIL " .. message)
    os.exit (1)
end

if load_session (folder, name) == nil then fail ("the session " .. folder .. "/" .. name .. " did not open") end

local route = Session:route_by_name ("Kick")
if route:isnil () then fail ("the session has no track \"Kick\"") end
local instrument = route:the_instrument ()
if instrument:isnil () then fail ("the track \"Kick\" lost its instrument") end

local track = route:to_track ()
local notes = 0
for region in track:playlist ():region_list ():iter () do
    notes = notes + ARDOUR.LuaAPI.note_list (region:to_midiregion ():model ()):size ()
end
if notes ~= expected then fail ("the track holds " .. notes .. " notes instead of " .. expected) end

local preset = instrument:to_insert ():plugin (0):last_preset ()
print ("reopened " .. name .. ": " .. instrument:name () .. " on \"Kick\" (preset \"" .. preset.label .. "\"), "
       .. notes .. " notes")

Session:save_state ("", false, false, false, false, false)
print ("saved " .. name .. " again")

-- Ardour's exporter (Lua's and ardour7-export alike) at times frees an export channel twice in
-- 7.3 and crashes; bouncing the track through its instrument renders without it, offline, as
-- the editor's "Bounce (with processing)" does.
local rendered = track:bounce_range (0, last, ARDOUR.InterThreadInfo (), instrument, true, "rendered", false)
if rendered:isnil () then fail ("the track did not bounce") end
local audio = rendered:to_audioregion ()
for i = 0, audio:n_channels () - 1 do
    print ("rendered " .. rendered:source (i):to_filesource ():path ())
end
