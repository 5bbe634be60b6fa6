-- Run by scripts/ardour-touch-check.sh through ardour7-lua. Makes the session that Ardour's
-- editor then opens: one audio track with the VST3, node 2's frequency, gain and quality in Touch
-- automation, node 2's gain moved to +6 dB so that a reset of the node has something to record.
-- Prints the automation ids of those parameters for the shell script to read back.

local folder = os.getenv("VORNALT_TOUCH_SESSION")

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
-- The same device as the engine state the editor starts with, so that it opens the session
-- without asking about a changed device.
backend:set_device_name("Silence")
assert(create_session(folder, "touch", 48000), "could not create the session")

local track = Session:new_audio_track(1, 2, nil, 1, "touch", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "Vornalt 2", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour does not load the VST3")
track:add_processor_by_index(plugin, 0, nil, true)

local insert = plugin:to_insert()
local instance = insert:plugin(0)
local touched = { ["Filter 2 - Frequency"] = true, ["Filter 2 - Gain"] = true, ["Filter 2 - Quality"] = true }
local found = 0
for i = 0, instance:parameter_count() - 1 do
    local label = instance:parameter_label(i)
    if touched[label] then
        if label == "Filter 2 - Gain" then
            -- The gain spans -24..24 dB: +6 dB.
            ARDOUR.LuaAPI.set_processor_param(plugin, i, 0.625)
        end
        local control = insert:to_automatable():automation_control(
            Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
        control:set_automation_state(ARDOUR.AutoState.Touch)
        print("parameter-" .. i .. "\t" .. label)
        found = found + 1
    end
end
assert(found == 3, "the plug-in has no node 2 frequency, gain and quality")

Session:save_state("", false, false, false, false, false)
close_session()
