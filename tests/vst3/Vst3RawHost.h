#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host
{
// The bundle's plug-in factory: its binary loaded and entered once, for the whole process, and
// never unloaded; null when it cannot be.
Steinberg::IPluginFactory* pluginFactoryOf(const std::string& bundlePath);

// `bytes` in a plain stream, as a host hands a saved state over, given to `read`; gives its answer.
Steinberg::tresult readFromStream(const std::vector<char>& bytes,
                                  const std::function<Steinberg::tresult(Steinberg::IBStream&)>& read);

// A minimal VST 3 host on the raw interfaces, for what JUCE's own VST3 host
// cannot do: hand the plug-in parameter changes at sample offsets inside a block.
// It loads the bundle's binary itself (once per process, never unloaded) and
// drives one instance of its audio processor: stereo main buses and a stereo
// side-chain, single precision (its edit controller: Vst3RawController).
class Vst3RawHost
{
public:
    explicit Vst3RawHost(const std::string& bundlePath);
    ~Vst3RawHost();

    Vst3RawHost(const Vst3RawHost&) = delete;
    Vst3RawHost& operator=(const Vst3RawHost&) = delete;

    bool isLoaded() const { return processor != nullptr; }

    // The instance's component, for a host-side object that talks to it (Vst3RawController).
    Steinberg::Vst::IComponent& componentInterface() const { return *component; }
    // Its audio processor, for a host-side thread that drives it itself.
    Steinberg::Vst::IAudioProcessor& processorInterface() const { return *processor; }

    // Sets the buses up (the side-chain active or not), prepares the processor for
    // `maxBlockSize` samples at `sampleRate` and starts processing.
    bool prepare(double sampleRate, int maxBlockSize, bool sidechainActive);

    // Stops processing and deactivates the plug-in, then activates it and starts
    // processing again, as a host does when it restarts its engine: the plug-in
    // prepares again for the same rate and block size.
    bool restart();

    // Stops processing (setProcessing(false)) or starts it again, the plug-in staying active.
    bool setProcessing(bool on);

    // Stops processing and deactivates the plug-in, then sets it up for `sampleRate` and
    // `maxBlockSize`, activates it and starts processing again: a host's new set-up.
    bool setUpAgain(double sampleRate, int maxBlockSize);

    // The same steps, each taken whatever the plug-in answered before, as a
    // careless host takes them; gives what setupProcessing answered.
    Steinberg::tresult prepareRegardless(double sampleRate, int maxBlockSize, bool sidechainActive,
                                         Steinberg::int32 sampleSize = Steinberg::Vst::kSample32);

    // Switches the side-chain on or off (IComponent::activateBus) while the plug-in stays active, as
    // some hosts do while playing; gives the plug-in's answer.
    Steinberg::tresult switchSidechain(bool active);

    // Whether the host's transport plays: its process calls then say so (a process context with
    // kPlaying), as a host's do while it plays back; by default they bring no context.
    void setTransportPlaying(bool playing) { transportPlaying = playing; }

    struct ParameterChange
    {
        Steinberg::Vst::ParamID id;
        int offset;
        double normalised;
    };

    // One process call of `numSamples` samples: two main input channels, two
    // side-chain channels (ignored while the side-chain is inactive) and two
    // output channels, with `changes` as the block's parameter changes.
    Steinberg::tresult process(int numSamples, float* const* mainIn, float* const* sidechainIn, float* const* mainOut,
                               const std::vector<ParameterChange>& changes);
    // The same with the host's own parameter changes, whatever they hold.
    Steinberg::tresult process(int numSamples, float* const* mainIn, float* const* sidechainIn, float* const* mainOut,
                               Steinberg::Vst::IParameterChanges& changes);

    // One process call with `data` as the host made it, whatever it says.
    Steinberg::tresult processAsGiven(Steinberg::Vst::ProcessData& data);
    // The same with `changes` as the block's parameter changes.
    Steinberg::tresult processAsGiven(Steinberg::Vst::ProcessData& data, const std::vector<ParameterChange>& changes);

    // The heap calls (support/AllocationCounter.h) the plug-in made during the
    // last process call, the host's own making of the block left out.
    std::size_t heapCallsOfLastProcess() const { return lastProcessHeapCalls; }

    // How long the plug-in took over the last process call, the host's own making of the block
    // left out (for benchmarks).
    double secondsOfLastProcess() const { return lastProcessSeconds; }

    // The component's state as a host saves it in a session (IComponent::getState), and its
    // restoring from such bytes (IComponent::setState), through a plain stream or one that also
    // tells its size.
    std::vector<char> saveState();
    Steinberg::tresult restoreState(const std::vector<char>& bytes, bool sizeableStream = false);

    // How a host's stream hands its bytes over on a restore and takes them on a save, as IBStream
    // allows or as a broken host does.
    struct StreamManner
    {
        bool sizeable = false;
        // The size a sizeable stream reports; negative: its true size.
        Steinberg::int64 reportedSize = -1;
        // The most bytes one read gives or one write takes; 0: as many as asked for.
        Steinberg::int32 mostPerCall = 0;
        // Every read or write fails once this many bytes are read or written.
        size_t failsAt = SIZE_MAX;
        // How many bytes more than it moved each read or write says it moved.
        Steinberg::int32 overstated = 0;
        // Of the bytes asked for, what each read or write moves (before mostPerCall): all of them,
        // half of them (rounded up), or none at all, answered as a success.
        enum class Portion
        {
            all,
            half,
            none
        };
        Portion portion = Portion::all;
    };
    Steinberg::tresult restoreState(const std::vector<char>& bytes, const StreamManner& manner);

    // The component's state saved into a stream of `manner`: what getState answered, and the bytes
    // the stream took.
    struct SavedState
    {
        Steinberg::tresult answer;
        std::vector<char> bytes;
    };
    SavedState saveState(const StreamManner& manner);

    // The id JUCE's VST3 wrapper gives the parameter with the id `parameterId`.
    static Steinberg::Vst::ParamID parameterIdOf(const char* parameterId);

private:
    bool arrangeBuses(bool sidechainActive);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool sidechain = false;
    bool processing = false;
    bool transportPlaying = false;
    double preparedRate = 0.0;
    std::size_t lastProcessHeapCalls = 0;
    double lastProcessSeconds = 0.0;
};
} // namespace host
