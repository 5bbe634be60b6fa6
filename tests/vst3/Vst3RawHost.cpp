/*
 * Loads the plug-in bundle's Linux binary once per process, creates the first audio-effect class
 * as a component with its audio processor, and drives them as a minimal host. Buses are stereo in
 * and out, with an optional stereo sidechain. Each block is handed over as 32-bit audio, with its
 * parameter changes grouped into one queue per parameter. The `processing` flag records whether
 * this host turned processing on, so teardown stops and deactivates before it releases and
 * terminates. State moves through an in-memory IBStream whose StreamManner can shorten, cap or
 * fail reads and writes, and can misreport counts or size.
 */
#include "Vst3RawHost.h"

#include "FakeHostChanges.h"
#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <sys/utsname.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// glibc gives the thread-local variable of the plug-in's binary, loaded at run
// time, a block from malloc on each thread's first use. The sanitizer's tracking
// of such blocks takes one that happens to start 16 bytes into a page for one of
// glibc's own page-aligned blocks, reads a range from the allocator's bytes
// before it, and the leak check at exit crashes on that range: whether it does
// depends only on where earlier allocations left the block. The tracking is off
// for this executable; the plug-in's thread-local variable is a flag, no pointer
// a leak could hide behind.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
#endif

namespace host
{
namespace
{
using namespace Steinberg;

// The plug-in's factory: the bundle's binary loaded and entered once, for the
// whole process.
IPluginFactory* factoryOf(const std::string& bundlePath)
{
    // A function-local static runs this once. Later calls get the first result whatever path they
    // pass, and a failed load is kept as null too.
    static IPluginFactory* const factory = [&]() -> IPluginFactory*
    {
        utsname machine{};
        uname(&machine);
        const std::filesystem::path bundle(bundlePath);
        // For example, bundle "/b/Plug.vst3" on an x86_64 machine gives
        // "/b/Plug.vst3/Contents/x86_64-linux/Plug.so".
        const auto binary =
            bundle / "Contents" / (std::string(machine.machine) + "-linux") / (bundle.stem().string() + ".so");
        // RTLD_NOW resolves every symbol at load, so a missing one fails here. The library is
        // never closed, so the factory stays valid for the whole process.
        void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return nullptr;
        const auto moduleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
        // ModuleEntry runs before GetPluginFactory is called. If it answers false, the factory
        // stays null.
        if (moduleEntry == nullptr || getFactory == nullptr || !moduleEntry(library))
            return nullptr;
        return getFactory();
    }();
    return factory;
}

// Host-side objects live on the stack of one process call: no reference counting.
template<typename Interface>
class StackObject : public Interface
{
public:
    // Every interface query fails, so the plug-in cannot reach more of these objects. addRef and
    // release never delete them.
    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The block's changes, one queue per parameter with its points in the order given.
test::HostChanges hostChangesOf(const std::vector<Vst3RawHost::ParameterChange>& changes)
{
    // The queues keep the order in which parameters first appear. For example, changes (mix,0),
    // (gain,0), (mix,97) give a mix queue with points at 0 and 97, then a gain queue with one
    // point at 0.
    std::vector<std::pair<Vst::ParamID, std::vector<test::HostPoint>>> pointsById;
    for (const auto& change : changes)
    {
        const auto sameId = [&change](const auto& queue) { return queue.first == change.id; };
        auto queue = std::find_if(pointsById.begin(), pointsById.end(), sameId);
        if (queue == pointsById.end())
            queue = pointsById.insert(pointsById.end(), {change.id, {}});
        queue->second.push_back({change.offset, change.normalised});
    }
    std::vector<test::HostQueue> queues;
    queues.reserve(pointsById.size());
    for (auto& [id, points] : pointsById)
        queues.emplace_back(id, std::move(points));
    return test::HostChanges(std::move(queues));
}

// A stream over bytes in memory, as a host hands a session's state over: it reads what it holds
// and takes what is written to it, each as its manner says. A sizeable one also tells its size
// (ISizeableStream), as many hosts' streams do.
class MemoryStream final : public StackObject<IBStream>, public ISizeableStream
{
public:
    // A stream that takes what is written to it, as `manner` says.
    explicit MemoryStream(const Vst3RawHost::StreamManner& manner)
        : habits(manner)
    {
    }
    // A stream that reads `size` bytes from `content` (which it does not copy), as `manner` says.
    MemoryStream(const char* content, size_t size, const Vst3RawHost::StreamManner& manner)
        : source(content)
        , sourceSize(size)
        , habits(manner)
    {
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override
    {
        // ISizeableStream is offered only when the manner asks for it. Otherwise the query falls
        // through to the base and fails.
        if (habits.sizeable && FUnknownPrivate::iidEqual(iid, ISizeableStream_iid))
        {
            *object = static_cast<ISizeableStream*>(this);
            return kResultOk;
        }
        return StackObject<IBStream>::queryInterface(iid, object);
    }
    // Both bases declare these, so they are overridden here once more: the stream counts no
    // references.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getStreamSize(int64& size) override
    {
        // A negative reportedSize reports the true length. Any other value is reported as it
        // stands, whatever the content holds.
        size = habits.reportedSize >= 0 ? habits.reportedSize : static_cast<int64>(length());
        return kResultOk;
    }
    tresult PLUGIN_API setStreamSize(int64) override { return kResultFalse; }

    tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // Reads come from the borrowed content when there is one, and otherwise from the bytes
        // written so far.
        return move(numBytes, length() - position, numBytesRead,
                    [&](size_t count)
                    { std::memcpy(buffer, (source != nullptr ? source : bytes.data()) + position, count); });
    }

    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // A stream over borrowed content refuses every write.
        if (source != nullptr)
            return kResultFalse;
        // SIZE_MAX minus the position as the space left means only the manner limits a write. The
        // buffer grows to cover position plus count, so a write after seeking back overwrites
        // bytes in place.
        return move(numBytes, SIZE_MAX - position, numBytesWritten,
                    [&](size_t count)
                    {
                        bytes.resize(std::max(bytes.size(), position + count));
                        std::memcpy(bytes.data() + position, buffer, count);
                    });
    }

    tresult PLUGIN_API seek(int64 offset, int32 mode, int64* result) override
    {
        // Any mode other than set or current is taken as relative to the end.
        const auto base = mode == kIBSeekSet   ? 0
                          : mode == kIBSeekCur ? static_cast<int64>(position)
                                               : static_cast<int64>(length());
        // A target outside 0 to the length is refused and the position is kept. Seeking exactly to
        // the end is allowed, and a writing stream's length is what it holds so far.
        if (base + offset < 0 || base + offset > static_cast<int64>(length()))
            return kResultFalse;
        position = static_cast<size_t>(base + offset);
        if (result != nullptr)
            *result = static_cast<int64>(position);
        return kResultTrue;
    }

    tresult PLUGIN_API tell(int64* result) override
    {
        if (result != nullptr)
            *result = static_cast<int64>(position);
        return kResultTrue;
    }

    const std::vector<char>& content() const { return bytes; }

private:
    size_t length() const { return source != nullptr ? sourceSize : bytes.size(); }

    // One read or write of `asked` bytes, with `available` bytes left to move: `copy` moves the
    // bytes the stream's manner lets through.
    template<typename Copy>
    tresult move(int32 asked, size_t available, int32* numBytesMoved, Copy&& copy)
    {
        using Portion = Vst3RawHost::StreamManner::Portion;
        // Once the position reaches failsAt, each later call fails with nothing moved.
        if (position >= habits.failsAt)
        {
            if (numBytesMoved != nullptr)
                *numBytesMoved = 0;
            return kResultFalse;
        }
        // A negative request counts as zero. For example, asked 100 with 60 available and 40
        // before failsAt gives 40; half then makes it 20, and mostPerCall 16 makes it 16.
        auto count = std::min({static_cast<size_t>(std::max(asked, 0)), available, habits.failsAt - position});
        if (habits.portion == Portion::half)
            count = (count + 1) / 2;
        else if (habits.portion == Portion::none)
            count = 0;
        if (habits.mostPerCall > 0)
            count = std::min<size_t>(count, static_cast<size_t>(habits.mostPerCall));
        if (count > 0)
            copy(count);
        // The position advances by what actually moved, not by what was asked.
        position += count;
        if (numBytesMoved != nullptr)
            *numBytesMoved = static_cast<int32>(count) + (count > 0 ? habits.overstated : 0);
        return kResultTrue;
    }

    std::vector<char> bytes;
    const char* source = nullptr;
    size_t sourceSize = 0;
    Vst3RawHost::StreamManner habits;
    size_t position = 0;
};
} // namespace

IPluginFactory* pluginFactoryOf(const std::string& bundlePath)
{
    return factoryOf(bundlePath);
}

tresult readFromStream(const std::vector<char>& bytes, const std::function<tresult(IBStream&)>& read)
{
    MemoryStream stream(bytes.data(), bytes.size(), Vst3RawHost::StreamManner{});
    return read(stream);
}

std::vector<char> Vst3RawHost::saveState()
{
    auto saved = saveState(StreamManner{});
    // A failed save returns an empty vector, the same as a plug-in that writes no bytes.
    if (saved.answer != kResultOk)
        return {};
    return std::move(saved.bytes);
}

Vst3RawHost::SavedState Vst3RawHost::saveState(const StreamManner& manner)
{
    MemoryStream stream(manner);
    const auto answer = component->getState(&stream);
    // Whatever was written before a failing getState is still returned beside its answer.
    return {answer, stream.content()};
}

tresult Vst3RawHost::restoreState(const std::vector<char>& bytes, bool sizeableStream)
{
    StreamManner manner;
    manner.sizeable = sizeableStream;
    return restoreState(bytes, manner);
}

tresult Vst3RawHost::restoreState(const std::vector<char>& bytes, const StreamManner& manner)
{
    MemoryStream stream(bytes.data(), bytes.size(), manner);
    return component->setState(&stream);
}

Vst3RawHost::Vst3RawHost(const std::string& bundlePath)
{
    auto* factory = factoryOf(bundlePath);
    if (factory == nullptr)
        return;

    // The first class whose category is an audio effect is taken. If its instance cannot be made,
    // construction ends with no component.
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo(i, &info) != kResultOk || std::strcmp(info.category, kVstAudioEffectClass) != 0)
            continue;
        void* object = nullptr;
        if (factory->createInstance(info.cid, Vst::IComponent_iid, &object) != kResultOk)
            return;
        component = static_cast<Vst::IComponent*>(object);
        break;
    }

    // If initialize or the query for the processor fails, the processor is cleared. The component
    // is kept, so the destructor still terminates and releases it.
    if (component == nullptr || component->initialize(nullptr) != kResultOk ||
        component->queryInterface(Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&processor)) != kResultOk)
        processor = nullptr;
}

Vst3RawHost::~Vst3RawHost()
{
    if (processor != nullptr)
    {
        // Stops processing and deactivates only when this host's last preparation left
        // `processing` true, in the reverse order of prepare.
        if (processing)
        {
            processor->setProcessing(false);
            component->setActive(false);
        }
        // The processor came from queryInterface, so it is released on its own before the
        // component is terminated.
        processor->release();
    }
    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

bool Vst3RawHost::arrangeBuses(bool sidechainActive)
{
    // The flag is recorded before any call, so process follows it even when the arrangement is
    // refused.
    sidechain = sidechainActive;
    Vst::SpeakerArrangement inputs[]{Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo};
    Vst::SpeakerArrangement outputs[]{Vst::SpeakerArr::kStereo};
    // The chain stops at the first refusal. Bus 1 is the sidechain, active only when asked.
    return processor->setBusArrangements(inputs, 2, outputs, 1) == kResultTrue &&
           component->activateBus(Vst::kAudio, Vst::kInput, 0, true) == kResultTrue &&
           component->activateBus(Vst::kAudio, Vst::kInput, 1, sidechain) == kResultTrue &&
           component->activateBus(Vst::kAudio, Vst::kOutput, 0, true) == kResultTrue;
}

bool Vst3RawHost::prepare(double sampleRate, int maxBlockSize, bool sidechainActive)
{
    // Positional order: process mode, sample size, largest block, then sample rate.
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate};
    // Kept for the ProcessContext that process sends while the transport plays.
    preparedRate = sampleRate;
    // `processing` turns true only when all four steps succeed. kResultOk and kResultTrue are the
    // same value in VST 3.
    processing = arrangeBuses(sidechainActive) && processor->setupProcessing(setup) == kResultTrue &&
                 component->setActive(true) == kResultOk && processor->setProcessing(true) == kResultTrue;
    return processing;
}

bool Vst3RawHost::restart()
{
    // Cycles activation without a new setup or new buses.
    processing = processor->setProcessing(false) == kResultTrue && component->setActive(false) == kResultOk &&
                 component->setActive(true) == kResultOk && processor->setProcessing(true) == kResultTrue;
    return processing;
}

bool Vst3RawHost::setProcessing(bool on)
{
    // The plug-in stays active either way: what the destructor stops is unchanged.
    return processor->setProcessing(on) == kResultTrue;
}

bool Vst3RawHost::setUpAgain(double sampleRate, int maxBlockSize)
{
    // If stopping fails, no preparation is tried. A new preparation keeps the last sidechain
    // choice.
    processing = processor->setProcessing(false) == kResultTrue && component->setActive(false) == kResultOk;
    return processing && prepare(sampleRate, maxBlockSize, sidechain);
}

tresult Vst3RawHost::prepareRegardless(double sampleRate, int maxBlockSize, bool sidechainActive, int32 sampleSize)
{
    // Every answer but setupProcessing's is ignored, and `processing` is set regardless, so a
    // setup the plug-in refuses still reaches activation and is stopped at teardown.
    arrangeBuses(sidechainActive);
    Vst::ProcessSetup setup{Vst::kRealtime, sampleSize, maxBlockSize, sampleRate};
    const auto answer = processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);
    processing = true;
    return answer;
}

tresult Vst3RawHost::switchSidechain(bool active)
{
    // The flag changes what process hands over even when the plug-in refuses the bus change.
    sidechain = active;
    return component->activateBus(Vst::kAudio, Vst::kInput, 1, active);
}

tresult Vst3RawHost::process(int numSamples, float* const* mainIn, float* const* sidechainIn, float* const* mainOut,
                             const std::vector<ParameterChange>& changes)
{
    // The queues are built for this block only and live until the call returns.
    auto parameterChanges = hostChangesOf(changes);
    return process(numSamples, mainIn, sidechainIn, mainOut, parameterChanges);
}

tresult Vst3RawHost::process(int numSamples, float* const* mainIn, float* const* sidechainIn, float* const* mainOut,
                             Vst::IParameterChanges& parameterChanges)
{
    // Both input buses are described with two channels. With the sidechain off, bus 1 gets no
    // buffers and numInputs is 1, so only the main bus is sent.
    Vst::AudioBusBuffers inputs[2];
    inputs[0].numChannels = 2;
    inputs[0].channelBuffers32 = const_cast<float**>(mainIn);
    inputs[1].numChannels = 2;
    inputs[1].channelBuffers32 = sidechain ? const_cast<float**>(sidechainIn) : nullptr;
    Vst::AudioBusBuffers outputs[1];
    outputs[0].numChannels = 2;
    outputs[0].channelBuffers32 = const_cast<float**>(mainOut);

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = sidechain ? 2 : 1;
    data.numOutputs = 1;
    data.inputs = inputs;
    data.outputs = outputs;
    data.inputParameterChanges = &parameterChanges;
    Vst::ProcessContext context{};
    // A context is sent only while the transport plays. Otherwise none is set here.
    if (transportPlaying)
    {
        context.state = Vst::ProcessContext::kPlaying;
        context.sampleRate = preparedRate;
        data.processContext = &context;
    }

    // The count covers only the plug-in's process call, so the queues built above are not counted.
    const test::AllocationCounter heapCalls;
    const auto started = std::chrono::steady_clock::now();
    const auto result = processor->process(data);
    // Wall time of the plug-in's call in seconds, kept for the test to read after the block.
    lastProcessSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    lastProcessHeapCalls = heapCalls.count();
    return result;
}

tresult Vst3RawHost::processAsGiven(Vst::ProcessData& data)
{
    // Sends the caller's data unchanged: no timing, no heap count, no sidechain choice.
    return processor->process(data);
}

tresult Vst3RawHost::processAsGiven(Vst::ProcessData& data, const std::vector<ParameterChange>& changes)
{
    auto parameterChanges = hostChangesOf(changes);
    // A copy, so the caller's data keeps its own changes pointer. The queues live only until the
    // call returns.
    auto withChanges = data;
    withChanges.inputParameterChanges = &parameterChanges;
    return processor->process(withChanges);
}

Vst::ParamID Vst3RawHost::parameterIdOf(const char* parameterId)
{
    // JUCE numbers a parameter by the hash of its id, without the sign bit.
    return static_cast<Vst::ParamID>(juce::String(parameterId).hashCode()) & 0x7fffffffu;
}
} // namespace host
