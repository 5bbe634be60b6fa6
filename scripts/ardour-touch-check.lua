-- Run by scripts/ardour-touch-check.sh through ardour7-lua. Makes the session that Ardour's
-- editor then opens: one audio track with the VST3, every one of its parameters in Touch
-- automation, and node 3 moved off its defaults (2 kHz, +6 dB, pull 50 %) so that a reset of the
-- node has something to record. Prints the automation ids of the parameters of nodes 1, 2 and 3
-- for the shell script to read back.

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
-- Normalised values: 2 kHz is log2(100) / log2(1000) of the frequency range, +6 dB is 30 / 48 of
-- the gain range.
local moved = { ["Filter 3 - Frequency"] = 2 / 3, ["Filter 3 - Gain"] = 0.625, ["Filter 3 - Pull"] = 0.5 }
local watched = 0
local inTouch = 0
for i = 0, instance:parameter_count() - 1 do
    local label = instance:parameter_label(i)
    if moved[label] ~= nil then
        ARDOUR.LuaAPI.set_processor_param(plugin, i, moved[label])
    end
    local control = insert:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    if not control:isnil() then
        control:set_automation_state(ARDOUR.AutoState.Touch)
        inTouch = inTouch + 1
    end
    if label:match("^Filter [123] %- ") then
        print("parameter-" .. i .. "\t" .. label)
        watched = watched + 1
    end
end
assert(watched == 18, "the plug-in has no six parameters for each of nodes 1, 2 and 3")
print("in-touch\t" .. inTouch)

Session:save_state("", false, false, false, false, false)
close_session()
