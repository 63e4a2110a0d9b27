-- Opens a saved session in a fresh process, checks that the track kept its instrument and its
-- notes, and saves the session again, so that Ardour asks the reloaded plug-in for its state.
--
--   ardour7-lua reopen-session.lua FOLDER NAME NOTES

local folder, name, expected = arg[1], arg[2], tonumber (arg[3])
assert (expected ~= nil, "usage: reopen-session.lua FOLDER NAME NOTES")

local function fail (message)
    print ("FAIL " .. message)
    os.exit (1)
end

if load_session (folder, name) == nil then fail ("the session " .. folder .. "/" .. name .. " did not open") end

local route = Session:route_by_name ("Kick")
if route:isnil () then fail ("the session has no track \"Kick\"") end
local instrument = route:the_instrument ()
if instrument:isnil () then fail ("the track \"Kick\" lost its instrument") end

local notes = 0
for region in route:to_track ():playlist ():region_list ():iter () do
    notes = notes + ARDOUR.LuaAPI.note_list (region:to_midiregion ():model ()):size ()
end
if notes ~= expected then fail ("the track holds " .. notes .. " notes instead of " .. expected) end

local preset = instrument:to_insert ():plugin (0):last_preset ()
print ("reopened " .. name .. ": " .. instrument:name () .. " on \"Kick\" (preset \"" .. preset.label .. "\"), "
       .. notes .. " notes")

Session:save_state ("", false, false, false, false, false)
print ("saved " .. name .. " again")
