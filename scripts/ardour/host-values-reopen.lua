-- Opens a session that host-values-create.lua saved, in a fresh process, prints the host's view
-- of every plug-in parameter again (as "value <label>|<value>|<default>|<minimum>|<maximum>"),
-- saves the session again when SAVE is "save" (Ardour asks the plug-in for its state), then
-- renders the track through its instrument over samples [0, END), with its automation, and
-- prints the files it wrote, one mono file a channel.
--
--   ardour7-lua host-values-reopen.lua FOLDER NAME END SAVE

local folder, name, last, save = arg[1], arg[2], tonumber (arg[3]), arg[4]
assert (save ~= nil, "usage: host-values-reopen.lua FOLDER NAME END SAVE")

local function fail (message)
    print ("FAIL " .. message)
    os.exit (1)
end

if load_session (folder, name) == nil then fail ("the session " .. folder .. "/" .. name .. " did not open") end
local route = Session:route_by_name ("Kick")
if route:isnil () then fail ("the session has no track \"Kick\"") end
local instrument = route:the_instrument ()
if instrument:isnil () then fail ("the track \"Kick\" lost its instrument") end
print ("reopened " .. name .. ": " .. instrument:name () .. " on \"Kick\"")

ARDOUR.LuaAPI.usleep (300000)
local here = debug.getinfo (1, "S").source:match ("^@(.*/)") or "./"
local controls = dofile (here .. "host_controls.lua")
for _, c in ipairs (controls.all (instrument:to_insert ())) do controls.print (c) end

if save == "save" then
    Session:save_state ("", false, false, false, false, false)
    print ("saved " .. name .. " again")
end

-- Bouncing through the instrument renders offline with the track's automation, as the editor's
-- "Bounce (with processing)" does (Ardour 7.3's exporter at times crashes, see reopen-session.lua).
local rendered = route:to_track ():bounce_range (0, last, ARDOUR.InterThreadInfo (), instrument, true, "rendered", false)
if rendered:isnil () then fail ("the track did not bounce") end
local audio = rendered:to_audioregion ()
for i = 0, audio:n_channels () - 1 do
    print ("rendered " .. rendered:source (i):to_filesource ():path ())
end
