// The cost of the peer tape plug-in the whole chain is compared with: Debian's
// calf-plugins LV2 "Tape Simulator" at its defaults, run by a minimal lilv host
// in the same way as the engine's benchmarks run the chain (stereo, 48 kHz,
// 512-sample blocks, white noise in). The "realtime_factor" counter is how
// many seconds of audio one second of one core processes; bench-report.py
// divides the chain's time by this one's. Without the plug-in installed
// (apt-get install calf-plugins) the benchmark reports an error and no figure.

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockSize = 512;
constexpr std::uint32_t blocksPerSecond = static_cast<std::uint32_t>(sampleRate) / blockSize;
constexpr const char* peerUri = "http://calf.sourceforge.net/plugins/TapeSimulator";

// The URIDs the plug-in asks for, numbered as it asks.
class UridMap
{
public:
    LV2_URID_Map* feature() noexcept { return &map; }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{this, &UridMap::mapUri};
};

// One instance with every port connected: the audio ports to stereo buffers,
// the control inputs to their defaults, the rest to buffers nobody reads.
class PeerInstance
{
public:
    PeerInstance()
    {
        world.reset(lilv_world_new());
        lilv_world_load_all(world.get());
        auto* uri = lilv_new_uri(world.get(), peerUri);
        const auto* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), uri);
        lilv_node_free(uri);
        if (plugin == nullptr)
            return;

        const LV2_Feature mapFeature{LV2_URID__map, urids.feature()};
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        instance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (instance == nullptr)
            return;
        connectPorts(plugin);
        lilv_instance_activate(instance);
    }

    ~PeerInstance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool isLoaded() const noexcept { return instance != nullptr; }

    // Takes `input` (two channels of one block), leaves the output in `output`.
    void run(const float* const* input)
    {
        for (std::size_t channel = 0; channel < 2; ++channel)
            std::memcpy(inputs[channel].data(), input[channel], blockSize * sizeof(float));
        resetAtomPorts();
        lilv_instance_run(instance, blockSize);
    }

    const float* output(std::size_t channel) const noexcept { return outputs[channel].data(); }

private:
    struct WorldDeleter
    {
        void operator()(LilvWorld* world) const { lilv_world_free(world); }
    };

    void connectPorts(const LilvPlugin* plugin)
    {
        auto* audioClass = lilv_new_uri(world.get(), LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri(world.get(), LV2_CORE__ControlPort);
        auto* inputClass = lilv_new_uri(world.get(), LV2_CORE__InputPort);
        auto* atomClass = lilv_new_uri(world.get(), LV2_ATOM__AtomPort);

        const auto numPorts = lilv_plugin_get_num_ports(plugin);
        controls.assign(numPorts, 0.0f);
        std::vector<float> defaults(numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        for (std::uint32_t index = 0; index < numPorts; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, index);
            const auto isInput = lilv_port_is_a(plugin, port, inputClass);
            if (lilv_port_is_a(plugin, port, audioClass))
            {
                auto& buffers = isInput ? inputs : outputs;
                auto& count = isInput ? audioInputs : audioOutputs;
                auto* data = count < 2 ? buffers[count++].data() : spareAudio.data();
                lilv_instance_connect_port(instance, index, data);
            }
            else if (lilv_port_is_a(plugin, port, controlClass))
            {
                controls[index] = isInput && defaults[index] == defaults[index] ? defaults[index] : 0.0f;
                lilv_instance_connect_port(instance, index, &controls[index]);
            }
            else if (lilv_port_is_a(plugin, port, atomClass))
            {
                atomPorts.push_back({isInput, std::vector<std::uint64_t>(atomBufferBytes / sizeof(std::uint64_t))});
                lilv_instance_connect_port(instance, index, atomPorts.back().buffer.data());
            }
        }
        // (An atom port's buffer stays where it is when the list of ports grows: moving a vector
        // keeps its storage.)
        for (auto* node : {audioClass, controlClass, inputClass, atomClass})
            lilv_node_free(node);
        resetAtomPorts();
    }

    // An empty input sequence, and an output with its whole capacity offered, before every run.
    void resetAtomPorts() noexcept
    {
        for (auto& port : atomPorts)
        {
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(port.buffer.data());
            sequence->atom.type = urids.feature()->map(urids.feature()->handle, LV2_ATOM__Sequence);
            sequence->atom.size =
                port.isInput ? sizeof(LV2_Atom_Sequence_Body) : atomBufferBytes - sizeof(LV2_Atom_Sequence);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
        }
    }

    struct AtomPort
    {
        bool isInput;
        std::vector<std::uint64_t> buffer;
    };
    static constexpr std::size_t atomBufferBytes = 8192;

    UridMap urids;
    std::unique_ptr<LilvWorld, WorldDeleter> world;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> inputs{2, std::vector<float>(blockSize)};
    std::vector<std::vector<float>> outputs{2, std::vector<float>(blockSize)};
    std::vector<float> spareAudio = std::vector<float>(blockSize);
    std::size_t audioInputs = 0;
    std::size_t audioOutputs = 0;
    std::vector<float> controls;
    std::vector<AtomPort> atomPorts;
};

void peerTape(benchmark::State& state)
{
    PeerInstance peer;
    if (!peer.isLoaded())
    {
        state.SkipWithError("the peer's LV2 bundle is not installed (calf-plugins)");
        return;
    }

    // A second of white noise at half scale, made before timing starts.
    constexpr std::uint32_t numSamples = blocksPerSecond * blockSize;
    std::vector<std::vector<float>> input(2, std::vector<float>(numSamples));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (auto& channel : input)
        for (auto& sample : channel)
            sample = noise(random);

    for (auto _ : state)
    {
        for (std::uint32_t block = 0; block < blocksPerSecond; ++block)
        {
            const float* channels[] = {input[0].data() + block * blockSize, input[1].data() + block * blockSize};
            peer.run(channels);
        }
        benchmark::DoNotOptimize(peer.output(0));
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(peerTape)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
