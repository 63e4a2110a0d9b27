-- Opens a saved session in a fresh process, checks that it holds TRACKS MIDI tracks, each with
-- its instrument and NOTES notes, and renders every track through its instrument over samples
-- [0, END), printing "rendered INDEX FILE" for each file (one mono file a channel), how long
-- opening and rendering took and the most memory the process held (VmHWM).
--
--   ardour7-lua vst3-render-tracks.lua FOLDER NAME TRACKS NOTES END

local folder, name, tracks, expected, last = arg[1], arg[2], tonumber (arg[3]), tonumber (arg[4]), tonumber (arg[5])
assert (last ~= nil, "usage: vst3-render-tracks.lua FOLDER NAME TRACKS NOTES END")

local function say (message)
    print (message)
    io.stdout:flush ()
end

local function fail (message)
    say ("FAIL " .. message)
    os.exit (1)
end

local function peak_memory_mib ()
    for line in io.lines ("/proc/self/status") do
        local kib = line:match ("^VmHWM:%s+(%d+)")
        if kib then return tonumber (kib) / 1024 end
    end
    return -1
end

local start = ARDOUR.LuaAPI.monotonic_time ()
if load_session (folder, name) == nil then fail ("the session " .. folder .. "/" .. name .. " did not open") end
say (string.format ("reopened %s in %.0f ms", name, (ARDOUR.LuaAPI.monotonic_time () - start) / 1000))

local found = {}
for route in Session:get_routes ():iter () do
    local track = route:to_track ()
    if not track:isnil () and not route:the_instrument ():isnil () then found[#found + 1] = track end
end
if #found ~= tracks then fail ("the session holds " .. #found .. " tracks with an instrument instead of " .. tracks) end

start = ARDOUR.LuaAPI.monotonic_time ()
for index, track in ipairs (found) do
    local notes = 0
    for region in track:playlist ():region_list ():iter () do
        notes = notes + ARDOUR.LuaAPI.note_list (region:to_midiregion ():model ()):size ()
    end
    if notes ~= expected then fail (track:name () .. " holds " .. notes .. " notes instead of " .. expected) end

    local rendered = track:bounce_range (0, last, ARDOUR.InterThreadInfo (), track:the_instrument (), true,
                                         "rendered", false)
    if rendered:isnil () then fail (track:name () .. " did not bounce") end
    for i = 0, rendered:to_audioregion ():n_channels () - 1 do
        say ("rendered " .. index .. " " .. rendered:source (i):to_filesource ():path ())
    end
end
say (string.format ("rendered %d tracks in %.0f ms; the most memory held: %.0f MiB", #found,
                    (ARDOUR.LuaAPI.monotonic_time () - start) / 1000, peak_memory_mib ()))
