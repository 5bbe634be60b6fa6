-- Run by scripts/ardour-smoke.sh through ardour7-lua. Ardour's dummy audio
-- backend feeds a sine to one track with the VST3 and one with the LV2; the
-- VST3's output gain is moved from its default. The session is saved, closed
-- and loaded again: both plug-ins must come back, and both tracks must sound
-- as loud as before (the VST3's moved gain included).

local folder = os.getenv("VORNALT_SMOKE_SESSION")
local passed, failed = 0, 0

local function check(ok, what)
    if ok then passed = passed + 1 else failed = failed + 1 end
    print((ok and "ok      " or "FAILED  ") .. what)
end

local function settle()
    ARDOUR.LuaAPI.usleep(1500000)
end

local function peakDb(route)
    return route:peak_meter():meter_level(0, ARDOUR.MeterType.MeterPeak)
end

local function listenToInput(route)
    route:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
end

local formats = {
    { track = "vst3", id = "Vornalt 2", type = ARDOUR.PluginType.VST3 },
    { track = "lv2", id = "https://quorin-audio.example/plugins/vornalt2", type = ARDOUR.PluginType.LV2 },
}

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
backend:set_device_name("Sine Wave")
assert(create_session(folder, "smoke", 48000), "could not create the session")

for _, f in ipairs(formats) do
    local track = Session:new_audio_track(1, 2, nil, 1, f.track, ARDOUR.PresentationInfo.max_order,
                                          ARDOUR.TrackMode.Normal, true):front()
    local plugin = ARDOUR.LuaAPI.new_plugin(Session, f.id, f.type, "")
    check(not plugin:isnil(), f.track .. ": Ardour loads the plug-in")
    if not plugin:isnil() then
        track:add_processor_by_index(plugin, 0, nil, true)
        if f.type == ARDOUR.PluginType.VST3 then
            -- "Output" spans -48..12 dB: +6 dB instead of the default -6 dB.
            local instance = plugin:to_insert():plugin(0)
            for i = 0, instance:parameter_count() - 1 do
                if instance:parameter_label(i) == "Output" then
                    ARDOUR.LuaAPI.set_processor_param(plugin, i, 0.9)
                end
            end
        end
    end
    track:input():disconnect_all(nil)
    track:input():audio(0):connect("system:capture_1")
    listenToInput(track)
end

settle()
local before = {}
for _, f in ipairs(formats) do
    before[f.track] = peakDb(Session:route_by_name(f.track))
    print(f.track .. ": output peak " .. before[f.track] .. " dBFS")
    check(before[f.track] > -60 and before[f.track] < 6, f.track .. ": the sine comes through at a sane level")
end

Session:save_state("", false, false, false, false, false)
close_session()
assert(load_session(folder, "smoke"), "could not load the saved session")

for _, f in ipairs(formats) do
    local route = Session:route_by_name(f.track)
    local plugin = route:nth_plugin(0)
    check(not plugin:isnil() and plugin:display_name() == "Vornalt 2", f.track .. ": the plug-in is back after the reload")
    listenToInput(route)
end

settle()
for _, f in ipairs(formats) do
    local after = peakDb(Session:route_by_name(f.track))
    print(f.track .. ": output peak after the reload " .. after .. " dBFS")
    check(math.abs(after - before[f.track]) < 1.0, f.track .. ": sounds as before the reload (within 1 dB)")
end
close_session()

print("ardour smoke: " .. passed .. " passed, " .. failed .. " failed")
if failed > 0 then os.exit(1) end
