-- The host's view of a plug-in's parameters in Ardour, for the host-values scripts (dofile it):
-- every control of a plug-in insert with its label, the value Ardour holds and the default and
-- range Ardour read from the plug-in.
--
--   local controls = dofile (".../host_controls.lua")
--   for _, c in ipairs (controls.all (insert)) do controls.print (c) end

local M = {}

-- Ardour's Lua knows PluginAutomation (a VST3 parameter, an LV2 control port) but not the type
-- after it, PluginPropertyAutomation (an LV2 parameter: JUCE's host parameters in an LV2).
local port_type = ARDOUR.AutomationType.PluginAutomation
local property_type = port_type + 1

function M.all (insert)
    local automatable = insert.all_automatable_params ~= nil and insert or insert:to_automatable ()
    local found = {}
    for param in automatable:all_automatable_params ():iter () do
        if param:type () == port_type or param:type () == property_type then
            local control = automatable:automation_control (param, false)
            if not control:isnil () then
                local desc = control:desc ()
                found[#found + 1] = { label = desc.label, value = control:get_value (), normal = desc.normal,
                                      lower = desc.lower, upper = desc.upper, control = control }
            end
        end
    end
    return found
end

function M.print (c)
    print (string.format ("value %s|%.9g|%.9g|%.9g|%.9g", c.label, c.value, c.normal, c.lower, c.upper))
end

return M
