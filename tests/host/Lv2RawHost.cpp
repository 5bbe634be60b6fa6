/*
 * A minimal LV2 host for tests, built on lilv. The constructor loads the bundle, instantiates the
 * plug-in and connects its atom and control ports to buffers it owns, while audio ports are only
 * listed for the caller to connect with connect() before activate() and run(). Each run forges the
 * queued patch:Set and patch:Get messages into the input sequence, or sends raw bytes instead.
 * parameterUpdatesOfLastRun() then reads the patch:Set messages the plug-in wrote into the output
 * sequence. State is saved and restored either through lilv or straight through the plug-in's
 * state interface with store and retrieve callbacks of its own, and every URID in all these paths
 * comes from the one table in map().
 */
#include "Lv2RawHost.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

// The LV2 headers' own loop macros draw -Wparentheses (their expansions here are avoided).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstring>

namespace host
{
Lv2RawHost::Lv2RawHost(const std::string& bundlePath, const std::string& uriToLoad, double sampleRate, int maxBlockSize)
    : maxBlock(maxBlockSize)
    , pluginUri(uriToLoad)
{
    // The options hold the addresses of maxBlock and sequenceSize, so the plug-in reads those
    // members through this object. The list ends with the all-zero entry that LV2 options lists
    // require.
    options = {{LV2_OPTIONS_INSTANCE, 0, map(this, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                map(this, LV2_ATOM__Int), &maxBlock},
               {LV2_OPTIONS_INSTANCE, 0, map(this, LV2_BUF_SIZE__sequenceSize), sizeof(int32_t),
                map(this, LV2_ATOM__Int), &sequenceSize},
               {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    // boundedBlockLength carries no data. features holds pointers into featureStorage, which is
    // filled before they are taken, and the list ends in the null entry LV2 requires.
    featureStorage = {
        {LV2_URID__map, &uridMap}, {LV2_BUF_SIZE__boundedBlockLength, nullptr}, {LV2_OPTIONS__options, options.data()}};
    for (auto& f : featureStorage)
        features.push_back(&f);
    features.push_back(nullptr);

    world = lilv_world_new();
    bundleDirectory = bundlePath;
    // The bundle URI names a directory, so it is given with a trailing slash. The same string is
    // later passed as the bundle path in instantiatesWithoutFeatures().
    if (bundleDirectory.back() != '/')
        bundleDirectory += '/';
    LilvNode* bundleUri = lilv_new_file_uri(world, nullptr, bundleDirectory.c_str());
    lilv_world_load_bundle(world, bundleUri);
    lilv_node_free(bundleUri);

    LilvNode* uri = lilv_new_uri(world, pluginUri.c_str());
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
    // A URI the bundle does not declare leaves the object with no instance and no ports.
    if (plugin == nullptr)
        return;

    LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
    LilvNode* inputClass = lilv_new_uri(world, LILV_URI_INPUT_PORT);
    LilvNode* controlClass = lilv_new_uri(world, LILV_URI_CONTROL_PORT);
    LilvNode* atomClass = lilv_new_uri(world, LV2_ATOM__AtomPort);

    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    controlValues.assign(numPorts, 0.0f);
    eventsIn.assign(eventBufferSize, 0);
    eventsOut.assign(65536, 0);

    // Instantiation can fail, for example at a sample rate the plug-in refuses. In that case no
    // port is connected and audioPorts stays empty.
    instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool isInput = lilv_port_is_a(plugin, port, inputClass);
        if (lilv_port_is_a(plugin, port, audioClass))
        {
            // Audio ports are only recorded here. The caller connects them through connect().
            audioPorts.push_back({i, lilv_node_as_string(lilv_port_get_symbol(plugin, port)), isInput});
        }
        else if (lilv_port_is_a(plugin, port, atomClass))
        {
            // When the plug-in has several atom outputs, eventOutputPort ends up holding the last
            // one.
            if (!isInput)
                eventOutputPort = i;
            auto& storage = isInput ? eventsIn : eventsOut;
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(storage.data());
            sequence->atom.type = map(this, LV2_ATOM__Sequence);
            // The input sequence starts empty, its size covering just the body header. The
            // output's size is its capacity, telling the plug-in how many bytes it may write.
            sequence->atom.size =
                isInput ? sizeof(LV2_Atom_Sequence_Body) : static_cast<uint32_t>(storage.size() - sizeof(LV2_Atom));
            lilv_instance_connect_port(instance, i, storage.data());
        }
        else if (lilv_port_is_a(plugin, port, controlClass))
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range(plugin, port, &defaultValue, nullptr, nullptr);
            // Control ports are fed their declared defaults. No method here writes controlValues
            // again, because parameters reach the plug-in as patch:Set messages.
            controlValues[i] = defaultValue != nullptr ? lilv_node_as_float(defaultValue) : 0.0f;
            lilv_node_free(defaultValue);
            lilv_instance_connect_port(instance, i, &controlValues[i]);
        }
    }

    lilv_node_free(audioClass);
    lilv_node_free(inputClass);
    lilv_node_free(controlClass);
    lilv_node_free(atomClass);
}

Lv2RawHost::~Lv2RawHost()
{
    if (instance != nullptr)
    {
        // Deactivation is paired with activate(). An instance that was never activated is only
        // freed.
        if (activated)
            lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    lilv_world_free(world);
}

void Lv2RawHost::connect(uint32_t port, void* data)
{
    lilv_instance_connect_port(instance, port, data);
}

void Lv2RawHost::disconnectEventOutput()
{
    // The plug-in is left with a null atom output pointer, so the tests can check that it then
    // writes no events.
    lilv_instance_connect_port(instance, eventOutputPort, nullptr);
}

bool Lv2RawHost::instantiatesWithoutFeatures(double sampleRate) const
{
    const auto* descriptor = lilv_instance_get_descriptor(instance);
    // This calls the plug-in's instantiate directly with a null feature list, which lilv would
    // never pass. It borrows the descriptor of the existing instance, so it needs a loaded one. A
    // handle that does come back is cleaned up at once.
    LV2_Handle handle = descriptor->instantiate(descriptor, sampleRate, bundleDirectory.c_str(), nullptr);
    if (handle == nullptr)
        return false;
    descriptor->cleanup(handle);
    return true;
}

void Lv2RawHost::activate()
{
    lilv_instance_activate(instance);
    activated = true;
}

// Only the next run uses these bytes, and queued parameters and requests stay queued for the run
// after it. claimedSize becomes the sequence's atom size as given, so it may differ from the
// number of bytes sent.
void Lv2RawHost::sendRawEvents(const std::vector<uint8_t>& body, uint32_t claimedSize)
{
    rawEvents = body;
    rawEventsClaimedSize = claimedSize;
    sendsRawEvents = true;
}

void Lv2RawHost::run(uint32_t numSamples)
{
    if (sendsRawEvents)
    {
        sendsRawEvents = false;
        // The buffer is zeroed first, so anything past the copied body reads as zero. The copy is
        // cut to the capacity left after the header: for example, 70000 bytes into a 65536-byte
        // buffer copies 65528.
        std::fill(eventsIn.begin(), eventsIn.end(), 0);
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(eventsIn.data());
        sequence->atom.type = map(this, LV2_ATOM__Sequence);
        sequence->atom.size = rawEventsClaimedSize;
        std::memcpy(eventsIn.data() + sizeof(LV2_Atom), rawEvents.data(),
                    std::min(rawEvents.size(), eventsIn.size() - sizeof(LV2_Atom)));
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut.data());
        // The output capacity is reset here too, since this branch returns before the normal
        // reset.
        out->atom.size = static_cast<uint32_t>(eventsOut.size() - sizeof(LV2_Atom));
        lilv_instance_run(instance, numSamples);
        return;
    }

    // The input sequence carries the parameter messages set since the last run.
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &uridMap);
    lv2_atom_forge_set_buffer(&forge, eventsIn.data(), eventsIn.size());
    LV2_Atom_Forge_Frame sequence;
    // A unit of 0 means event times are frames. Every event below sits at frame 0, in the order it
    // was queued.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const auto& parameter : pendingParameters)
    {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, map(this, LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, map(this, LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, map(this, parameterUri(parameter.id).c_str()));
        lv2_atom_forge_key(&forge, map(this, LV2_PATCH__value));
        lv2_atom_forge_float(&forge, parameter.value);
        lv2_atom_forge_pop(&forge, &object);
    }
    for (const auto& request : pendingRequests)
    {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, map(this, LV2_PATCH__Get));
        // A patch:Get with neither subject nor property asks for every parameter. The tests send a
        // foreign subject to check that such questions go unanswered.
        if (!request.subject.empty())
        {
            lv2_atom_forge_key(&forge, map(this, LV2_PATCH__subject));
            lv2_atom_forge_urid(&forge, map(this, request.subject.c_str()));
        }
        if (!request.id.empty())
        {
            lv2_atom_forge_key(&forge, map(this, LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, map(this, parameterUri(request.id).c_str()));
        }
        lv2_atom_forge_pop(&forge, &object);
    }
    lv2_atom_forge_pop(&forge, &sequence);
    // Clearing the queues after forging puts each message into exactly one run.
    pendingParameters.clear();
    pendingRequests.clear();

    // The output sequence's size is its capacity again before every run.
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(eventsOut.data());
    // The plug-in overwrites atom.size with what it wrote. Without this reset, each run would see
    // the previous run's output size as its capacity.
    out->atom.size = static_cast<uint32_t>(eventsOut.size() - sizeof(LV2_Atom));
    lilv_instance_run(instance, numSamples);
}

std::string Lv2RawHost::parameterUri(const std::string& id) const
{
    // For example, id "wow" gives the plug-in URI followed by ":wow". An empty id gives the prefix
    // that the parsers below strip.
    return pluginUri + ":" + id;
}

void Lv2RawHost::setParameter(const std::string& id, float value)
{
    pendingParameters.push_back({id, value});
}

void Lv2RawHost::requestParameterValues(const std::string& id, const std::string& subject)
{
    pendingRequests.push_back({id, subject});
}

std::map<std::string, float> Lv2RawHost::declaredParameterDefaults() const
{
    const auto prefix = parameterUri({});
    LilvNode* writable = lilv_new_uri(world, LV2_PATCH__writable);
    LilvNode* defaultKey = lilv_new_uri(world, LILV_NS_LV2 "default");
    // Parameters are the objects of patch:writable on the plug-in's URI. Only those under the
    // prefix that also declare an lv2:default are kept, keyed by their id.
    LilvNodes* parameters = lilv_world_find_nodes(world, lilv_plugin_get_uri(plugin), writable, nullptr);

    std::map<std::string, float> defaults;
    LILV_FOREACH(nodes, i, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get(parameters, i);
        const std::string uri = lilv_node_as_uri(parameter);
        LilvNode* defaultValue = lilv_world_get(world, parameter, defaultKey, nullptr);
        if (uri.rfind(prefix, 0) == 0 && defaultValue != nullptr)
            defaults[uri.substr(prefix.size())] = lilv_node_as_float(defaultValue);
        lilv_node_free(defaultValue);
    }

    lilv_nodes_free(parameters);
    lilv_node_free(defaultKey);
    lilv_node_free(writable);
    return defaults;
}

// This reads the output sequence as the last run left it, so calling it twice between runs returns
// the same updates.
std::vector<Lv2RawHost::ParameterUpdate> Lv2RawHost::parameterUpdatesOfLastRun()
{
    const auto patchSet = map(this, LV2_PATCH__Set);
    const auto property = map(this, LV2_PATCH__property);
    const auto valueKey = map(this, LV2_PATCH__value);
    const auto floatType = map(this, LV2_ATOM__Float);
    const auto prefix = parameterUri({});

    std::vector<ParameterUpdate> updates;
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
    for (const auto* event = lv2_atom_sequence_begin(&sequence->body);
         !lv2_atom_sequence_is_end(&sequence->body, sequence->atom.size, event); event = lv2_atom_sequence_next(event))
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        // Only patch:Set objects with a float value are kept. Other events are skipped.
        if (event->body.type != map(this, LV2_ATOM__Object) || object->body.otype != patchSet)
            continue;

        const LV2_Atom* key = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, property, &key, valueKey, &value, 0);
        if (key == nullptr || value == nullptr || value->type != floatType)
            continue;

        // map() returns a table index plus one, so the key's URID minus one gives back its URI.
        const auto& uri = uris[reinterpret_cast<const LV2_Atom_URID*>(key)->body - 1];
        if (uri.rfind(prefix, 0) == 0)
            updates.push_back({uri.substr(prefix.size()), reinterpret_cast<const LV2_Atom_Float*>(value)->body});
    }
    return updates;
}

Lv2RawHost::State Lv2RawHost::saveState()
{
    // No directories are given to lilv, so only POD values go into the state.
    return State(lilv_state_new_from_instance(plugin, instance, &uridMap, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, 0, features.data()));
}

void Lv2RawHost::restoreState(const State& state)
{
    lilv_state_restore(state.get(), instance, nullptr, nullptr, 0, features.data());
}

namespace
{
// The state value JUCE's wrapper stores its chunk under.
bool isStateTextKey(const std::string& uri)
{
    const std::string suffix = "StateString";
    // The key is matched only by its URI ending in "StateString", whatever comes before it.
    return uri.size() >= suffix.size() && uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// What a save stores (`text`), or what a restore hands over (`given`, not copied).
struct StateText
{
    // The mapped URIs, used to turn callback keys back into strings.
    const std::vector<std::string>* uris;
    std::string text;
    const std::string* given;
    LV2_URID stringType;
    // This is added to the given text's length to form the size reported to the plug-in. The
    // default 1 counts the terminating NUL: "12345" is reported as 6 bytes.
    size_t sizeBeyond = 1;
};
} // namespace

std::string Lv2RawHost::savedStateText()
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    StateText saved{&uris, {}, nullptr, map(this, LV2_ATOM__String)};
    const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                          uint32_t) -> LV2_State_Status
    {
        auto& into = *static_cast<StateText*>(handle);
        // The stored value may carry a terminating NUL, so the text stops at the first NUL or at
        // size. Other keys are accepted and dropped.
        if (isStateTextKey((*into.uris)[key - 1]))
            into.text.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        return LV2_STATE_SUCCESS;
    };
    // The flags are those the host offers, and the plug-in's status is not checked here.
    state->save(lilv_instance_get_handle(instance), store, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                features.data());
    return saved.text;
}

LV2_State_Status Lv2RawHost::saveStateWithoutStoreFunction()
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    // With a null store function, the result is whatever status the plug-in's save returns.
    return state->save(lilv_instance_get_handle(instance), nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                       features.data());
}

LV2_State_Status Lv2RawHost::saveStateIntoStoreAnswering(LV2_State_Status answer)
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    // Every store call gives back the answer passed in, so a test can make storing fail for each
    // key.
    const auto store = [](LV2_State_Handle handle, uint32_t, const void*, size_t, uint32_t, uint32_t)
    { return *static_cast<const LV2_State_Status*>(handle); };
    return state->save(lilv_instance_get_handle(instance), store, &answer, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                       features.data());
}

LV2_State_Status Lv2RawHost::restoreStateWithoutRetrieveFunction()
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    // With a null retrieve function, the result is whatever status the plug-in's restore returns.
    return state->restore(lilv_instance_get_handle(instance), nullptr, nullptr, 0, features.data());
}

LV2_State_Status Lv2RawHost::restoreStateText(const std::string& text, size_t sizeBeyond)
{
    const auto* state =
        static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    StateText given{&uris, {}, &text, map(this, LV2_ATOM__String), sizeBeyond};
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void*
    {
        auto& from = *static_cast<StateText*>(handle);
        // Any other key reads as absent.
        if (!isStateTextKey((*from.uris)[key - 1]))
            return nullptr;
        *size = from.given->size() + from.sizeBeyond;
        *type = from.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // The pointer is into the caller's text and stays valid only while restore runs.
        return from.given->c_str();
    };
    return state->restore(lilv_instance_get_handle(instance), retrieve, &given, 0, features.data());
}

LV2_URID Lv2RawHost::map(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = static_cast<Lv2RawHost*>(handle)->uris;
    // The search is linear, and a repeated URI gets its first URID back. URIDs start at 1 because
    // LV2 reserves 0.
    for (size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}
} // namespace host
