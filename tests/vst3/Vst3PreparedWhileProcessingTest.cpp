// A host that prepares the plug-in again on one thread while another thread is in process breaks
// the VST 3 threading rules, but must not hang the plug-in or corrupt its memory: a block either
// waits for the preparation or the preparation for the block. Driven through the built VST3 on two
// threads, with every module on: each block the plug-in takes must be written whole, finite and
// bounded, and the run must end (this test also runs under AddressSanitizer, where a block on
// buffers a preparation freed fails at once).

#include "Vst3RawHost.h"
#include "support/ProcessorDriver.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Steinberg::int32;
using Steinberg::kResultTrue;
using Steinberg::Vst::IAudioProcessor;
using Steinberg::Vst::IComponent;

constexpr int preparations = 24;
// Block lengths the processing thread cycles through: shorter and longer than any size prepared.
constexpr int blockLengths[]{1, 64, 333, 512, 4097, 5000};
constexpr int longestBlock = 5000;
const auto mixId = Vst3RawHost::parameterIdOf("mix");
// Far beyond any run's time, even under a sanitizer beside other tests: only a hang reaches it.
constexpr auto hangTimeout = std::chrono::seconds(60);

Steinberg::Vst::ProcessSetup setupOf(int preparation)
{
    constexpr struct
    {
        double rate;
        int32 maxBlock;
    } setups[]{{96000.0, 64}, {44100.0, 4096}, {48000.0, 512}};
    const auto& setup = setups[preparation % 3];
    return {Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, setup.maxBlock, setup.rate};
}

// What the preparing thread does, once for each preparation.
struct Sequence
{
    const char* name;
    // Whether it arranges buses that the processing thread's blocks do not fit (those are refused).
    bool arrangesOtherBuses;
    void (*prepare)(IComponent&, IAudioProcessor&, int preparation);
};

const Sequence sequences[]{
    {"active_off_and_on", false,
     [](IComponent& component, IAudioProcessor&, int)
     {
         component.setActive(false);
         component.setActive(true);
     }},
    {"new_setup_between", false,
     [](IComponent& component, IAudioProcessor& processor, int preparation)
     {
         component.setActive(false);
         auto setup = setupOf(preparation);
         processor.setupProcessing(setup);
         component.setActive(true);
     }},
    // Every other preparation the main buses are mono, which the blocks' two channels do not fit.
    {"bus_arrangements_and_new_setup", true,
     [](IComponent& component, IAudioProcessor& processor, int preparation)
     {
         using namespace Steinberg::Vst;
         component.setActive(false);
         const auto main = preparation % 2 == 0 ? SpeakerArr::kStereo : SpeakerArr::kMono;
         SpeakerArrangement inputs[]{main, SpeakerArr::kStereo};
         SpeakerArrangement outputs[]{main};
         processor.setBusArrangements(inputs, 2, outputs, 1);
         component.activateBus(kAudio, kInput, 1, preparation % 3 != 0);
         auto setup = setupOf(preparation);
         processor.setupProcessing(setup);
         component.setActive(true);
     }},
    {"setup_while_active", false,
     [](IComponent&, IAudioProcessor& processor, int preparation)
     {
         auto setup = setupOf(preparation);
         processor.setupProcessing(setup);
     }},
};

// What the processing thread saw.
struct Processed
{
    int taken = 0;
    int refused = 0;
    std::string fault;
};

// Blocks of a -12 dBFS sine, each output prefilled with NaN so that a sample a taken block leaves
// unwritten shows, until `keepGoing` turns false (and at least until the first block is done).
Processed processWhile(Vst3RawHost& plugin, const std::atomic<bool>& keepGoing, const std::function<void()>& started)
{
    juce::AudioBuffer<float> input(4, longestBlock), output(2, longestBlock);
    Processed processed;
    long long position = 0;
    for (int block = 0; block == 0 || keepGoing.load(); ++block)
    {
        const auto length = blockLengths[static_cast<size_t>(block) % std::size(blockLengths)];
        input.clear();
        for (int i = 0; i < length; ++i, ++position)
        {
            const auto value = 0.25f * static_cast<float>(std::sin(0.03 * static_cast<double>(position)));
            input.setSample(0, i, value);
            input.setSample(1, i, value);
        }
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(output.getWritePointer(channel), std::numeric_limits<float>::quiet_NaN(),
                                              length);

        // Every module on, then the mix moved every few samples: a block runs in many pieces.
        std::vector<Vst3RawHost::ParameterChange> changes;
        if (block == 0)
            for (const auto& setting : test::everyModuleAtFullAmount())
                changes.push_back({Vst3RawHost::parameterIdOf(setting.id), 0, setting.normalised});
        for (int offset = 0; offset < length; offset += 97)
            changes.push_back({mixId, offset, offset % 2 == 0 ? 1.0 : 0.8});
        const auto answer = plugin.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                           output.getArrayOfWritePointers(), changes);
        if (block == 0)
            started();
        if (answer != kResultTrue)
        {
            ++processed.refused;
            continue;
        }
        ++processed.taken;
        if (auto fault = test::findOutputFault(output, 2, length); !fault.empty())
        {
            processed.fault = "block " + std::to_string(block) + " of " + std::to_string(length) + ": " + fault;
            break;
        }
    }
    return processed;
}

class Vst3PreparedWhileProcessing : public ::testing::TestWithParam<Sequence>
{
};
} // namespace

TEST_P(Vst3PreparedWhileProcessing, NeverHangsAndEveryBlockTakenIsWrittenWhole)
{
    const auto& sequence = GetParam();
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, 512, true));

    std::mutex mutex;
    std::condition_variable changed;
    bool firstBlockDone = false;
    int threadsDone = 0;
    const auto finish = [&]
    {
        const std::lock_guard lock(mutex);
        ++threadsDone;
        changed.notify_all();
    };

    std::atomic<bool> preparing{true};
    Processed processed;
    std::thread processing(
        [&]
        {
            processed = processWhile(plugin, preparing,
                                     [&]
                                     {
                                         const std::lock_guard lock(mutex);
                                         firstBlockDone = true;
                                         changed.notify_all();
                                     });
            finish();
        });
    std::thread preparer(
        [&]
        {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return firstBlockDone; });
            }
            for (int preparation = 0; preparation < preparations; ++preparation)
                sequence.prepare(plugin.componentInterface(), plugin.processorInterface(), preparation);
            preparing = false;
            finish();
        });

    {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, hangTimeout, [&] { return threadsDone == 2; }))
        {
            // The threads cannot be joined: the run ends here, saying why.
            std::fprintf(stderr, "%s: the plug-in hung with a preparation during processing\n", sequence.name);
            std::fflush(stderr);
            std::abort();
        }
    }
    processing.join();
    preparer.join();

    EXPECT_EQ(processed.fault, "");
    EXPECT_GT(processed.taken, 0);
    if (!sequence.arrangesOtherBuses)
    {
        EXPECT_EQ(processed.refused, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EverySequence, Vst3PreparedWhileProcessing, ::testing::ValuesIn(sequences),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });
