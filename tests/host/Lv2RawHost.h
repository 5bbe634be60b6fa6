#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host
{
// A minimal LV2 host on lilv, for what JUCE's own LV2 host cannot do: leave
// ports unconnected, as some hosts do with optional inputs; see the parameter
// messages the plug-in sends; save and restore its state as a session does.
class Lv2RawHost
{
public:
    Lv2RawHost(const std::string& bundlePath, const std::string& pluginUri, double sampleRate, int maxBlockSize);
    ~Lv2RawHost();

    bool isLoaded() const { return instance != nullptr; }

    struct AudioPort
    {
        uint32_t index;
        std::string symbol;
        bool isInput;
    };
    const std::vector<AudioPort>& getAudioPorts() const { return audioPorts; }

    void connect(uint32_t port, void* data);

    // Leaves the plug-in's atom output port unconnected from now on (LV2 requires a host to connect
    // every port, so this is a broken host).
    void disconnectEventOutput();

    // Whether the plug-in's descriptor makes an instance when given no feature list at all (NULL,
    // which LV2 forbids), as a broken host calls it; an instance it makes is freed at once.
    bool instantiatesWithoutFeatures(double sampleRate) const;
    void activate();
    void run(uint32_t numSamples);

    // Sends a parameter value (in its own units) with the next run, as a host's
    // control does. `id` is the parameter's id.
    void setParameter(const std::string& id, float value);

    // The URID the host maps `uri` to.
    LV2_URID urid(const std::string& uri) { return map(this, uri.c_str()); }

    // The next run's input sequence is `body` (the bytes behind the sequence's header, events as a
    // host lays them out) whatever it holds, with the size the header claims; the buffer holds what
    // the host announced (eventBufferSize) and `body` at most that.
    void sendRawEvents(const std::vector<uint8_t>& body, uint32_t claimedSize);
    static constexpr size_t eventBufferSize = 4096;

    // Asks the plug-in for the current value of a parameter with the next run (patch:Get), as a
    // host does that wants to show it; an empty `id` asks for every parameter. `subject` is the
    // resource asked about; empty: the plug-in itself, which is what hosts leave out.
    void requestParameterValues(const std::string& id = {}, const std::string& subject = {});

    // The parameters the bundle declares (patch:writable) with their declared defaults.
    std::map<std::string, float> declaredParameterDefaults() const;

    // The parameter values the plug-in reported to the host in the last run:
    // parameter id and value.
    struct ParameterUpdate
    {
        std::string id;
        float value;
    };
    std::vector<ParameterUpdate> parameterUpdatesOfLastRun();

    // The plug-in's state as a session saves it, and its restoring.
    struct StateFree
    {
        void operator()(LilvState* state) const { lilv_state_free(state); }
    };
    using State = std::unique_ptr<LilvState, StateFree>;
    State saveState();
    void restoreState(const State& state);

    // The plug-in's state as the text value it stores (JUCE's wrapper: the base64 of its session
    // chunk), and its restoring from such a text, through the plug-in's state interface as a host
    // does with what its session file holds.
    // The restoring hands over the text with the size of its bytes and `sizeBeyond` more (1: its
    // null, as LV2 counts a string).
    std::string savedStateText();
    LV2_State_Status restoreStateText(const std::string& text, size_t sizeBeyond = 1);

    // A save or a restore through the plug-in's state interface with no store or retrieve function
    // (NULL), as a broken host calls it.
    LV2_State_Status saveStateWithoutStoreFunction();

    // A save through the plug-in's state interface into a store function that answers `answer`, as
    // a host does that cannot keep the value (out of room, a flag it does not take); gives the
    // save's answer.
    LV2_State_Status saveStateIntoStoreAnswering(LV2_State_Status answer);
    LV2_State_Status restoreStateWithoutRetrieveFunction();

private:
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri);
    void connectControlPorts();

    std::vector<std::string> uris;
    LV2_URID_Map uridMap{this, &Lv2RawHost::map};
    int32_t maxBlock;
    int32_t sequenceSize = static_cast<int32_t>(eventBufferSize);
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    std::string parameterUri(const std::string& id) const;

    std::string pluginUri;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<AudioPort> audioPorts;
    std::string bundleDirectory;
    uint32_t eventOutputPort = UINT32_MAX;

    std::vector<uint8_t> eventsIn, eventsOut;
    std::vector<ParameterUpdate> pendingParameters;
    struct ValueRequest
    {
        std::string id, subject;
    };
    std::vector<ValueRequest> pendingRequests;
    std::vector<uint8_t> rawEvents;
    uint32_t rawEventsClaimedSize = 0;
    bool sendsRawEvents = false;
    std::vector<float> controlValues;
    bool activated = false;
};
} // namespace host
