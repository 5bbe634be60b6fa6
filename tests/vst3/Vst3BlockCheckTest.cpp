// The built VST3 given blocks whose ProcessData lies: bus arrays missing where
// the counts say there are buses, negative counts, more buses or channels than
// were arranged, missing channel pointers, and buffers of a sample size that was
// never set up. Each such block, of the prepared length or longer, is refused
// with nothing read or written, and the next honest block is processed; a block
// of no samples, whatever its buses say, hands over its parameter changes (this
// test also runs under AddressSanitizer and UndefinedBehaviorSanitizer, which
// fail a read or write through a stray pointer).

#include "Vst3RawHost.h"
#include "Vst3SavedValues.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using host::savedValueOf;
using host::Vst3RawHost;
using Steinberg::Vst::AudioBusBuffers;
using Steinberg::Vst::ProcessData;

constexpr int preparedSize = 512;
constexpr float untouched = 0.25f;

// One block as an honest host makes it: stereo main input and side-chain, stereo
// output, every buffer exactly `length` samples of `Sample` (float or double,
// which the block's sample size says). A case then changes what it says.
template<typename Sample>
class HostBlockOf
{
public:
    explicit HostBlockOf(int length)
        : input(4, length)
        , output(2, length)
    {
        input.clear();
        if constexpr (std::is_same_v<Sample, float>)
            test::StressSignal(48000.0, 1.0).fill(input, length, 2, 2);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(output.getWritePointer(channel), Sample(untouched), length);

        for (int channel = 0; channel < 4; ++channel)
            inputChannels[static_cast<size_t>(channel)] = input.getWritePointer(channel);
        for (int channel = 0; channel < 2; ++channel)
            outputChannels[static_cast<size_t>(channel)] = output.getWritePointer(channel);
        inputs[0].numChannels = inputs[1].numChannels = outputs[0].numChannels = 2;
        channelsOf(inputs[0]) = inputChannels.data();
        channelsOf(inputs[1]) = inputChannels.data() + 2;
        channelsOf(outputs[0]) = outputChannels.data();

        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;
        data.numSamples = length;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs.data();
        data.outputs = outputs.data();
    }

    bool outputUntouched() const
    {
        for (int channel = 0; channel < 2; ++channel)
            if (juce::FloatVectorOperations::findMinAndMax(output.getReadPointer(channel), output.getNumSamples()) !=
                juce::Range<Sample>(untouched, untouched))
                return false;
        return true;
    }

    juce::AudioBuffer<Sample> input, output;
    // Each array one longer than the block says, its last entry empty: a count that lies by one
    // points at an empty bus or channel, not at another member.
    std::array<Sample*, 5> inputChannels{};
    std::array<Sample*, 3> outputChannels{};
    std::array<AudioBusBuffers, 3> inputs{};
    std::array<AudioBusBuffers, 2> outputs{};
    ProcessData data;

private:
    static Sample**& channelsOf(AudioBusBuffers& bus)
    {
        if constexpr (std::is_same_v<Sample, float>)
            return bus.channelBuffers32;
        else
            return bus.channelBuffers64;
    }
};
using HostBlock = HostBlockOf<float>;

struct LyingCase
{
    const char* name;
    std::function<void(HostBlock&)> lie;
};

const LyingCase lyingCases[]{
    {"no input array for two input buses", [](HostBlock& b) { b.data.inputs = nullptr; }},
    {"no output array for one output bus", [](HostBlock& b) { b.data.outputs = nullptr; }},
    {"an output bus of -2 channels", [](HostBlock& b) { b.outputs[0].numChannels = -2; }},
    {"an input bus of -2 channels", [](HostBlock& b) { b.inputs[0].numChannels = -2; }},
    {"-1 output buses", [](HostBlock& b) { b.data.numOutputs = -1; }},
    {"-1 input buses", [](HostBlock& b) { b.data.numInputs = -1; }},
    {"more input buses than arranged", [](HostBlock& b) { b.data.numInputs = 3; }},
    {"more output buses than arranged", [](HostBlock& b) { b.data.numOutputs = 2; }},
    {"more output channels than arranged", [](HostBlock& b) { b.outputs[0].numChannels = 3; }},
    {"a main input channel missing", [](HostBlock& b) { b.inputChannels[1] = nullptr; }},
    {"a side-chain channel missing", [](HostBlock& b) { b.inputChannels[2] = nullptr; }},
    {"an output channel missing", [](HostBlock& b) { b.outputChannels[0] = nullptr; }},
    {"64-bit buffers after a 32-bit setup",
     [](HostBlock& b) { b.data.symbolicSampleSize = Steinberg::Vst::kSample64; }},
};

// A block of the prepared length and a longer one, which goes in pieces: one
// check holds for both.
class Vst3LyingBlocks : public testing::TestWithParam<int>
{
};

TEST_P(Vst3LyingBlocks, AreRefusedWithNothingReadOrWritten)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, preparedSize, true));

    const auto length = GetParam();
    for (const auto& lyingCase : lyingCases)
    {
        SCOPED_TRACE(lyingCase.name);
        HostBlock lying(length);
        lyingCase.lie(lying);
        EXPECT_EQ(plugin.processAsGiven(lying.data), Steinberg::kResultFalse);
        EXPECT_TRUE(lying.outputUntouched());

        HostBlock honest(length);
        ASSERT_EQ(plugin.processAsGiven(honest.data), Steinberg::kResultTrue);
        EXPECT_EQ(test::findOutputFault(honest.output, 2, length), "");
        EXPECT_FALSE(honest.outputUntouched());
    }
}

INSTANTIATE_TEST_SUITE_P(PreparedAndLong, Vst3LyingBlocks, testing::Values(preparedSize, 4 * preparedSize + 100),
                         [](const testing::TestParamInfo<int>& length) { return std::to_string(length.param); });

// A host whose side-chain is inactive may hand it over without channels (or
// leave it out); such blocks are processed as they always were.
TEST(Vst3HonestBlocks, AnInactiveSidechainMayComeWithoutChannels)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, preparedSize, false));

    const std::function<void(HostBlock&)> inactiveSidechains[]{
        [](HostBlock& b) { b.inputs[1].channelBuffers32 = nullptr; },
        [](HostBlock& b) { b.inputChannels[2] = b.inputChannels[3] = nullptr; },
        [](HostBlock& b) { b.inputs[1].numChannels = 0; },
        [](HostBlock& b) { b.data.numInputs = 1; },
    };
    for (const auto length : {preparedSize, 3 * preparedSize})
        for (size_t index = 0; index < std::size(inactiveSidechains); ++index)
        {
            SCOPED_TRACE("case " + std::to_string(index) + ", length " + std::to_string(length));
            HostBlock block(length);
            inactiveSidechains[index](block);
            ASSERT_EQ(plugin.processAsGiven(block.data), Steinberg::kResultTrue);
            EXPECT_EQ(test::findOutputFault(block.output, 2, length), "");
            EXPECT_FALSE(block.outputUntouched());
        }
}

// Some hosts switch the side-chain off while the plug-in is active and then hand
// it over with its channel pointers missing, which is allowed for a bus that is
// off; switched on again, it is read again. Every block meanwhile is processed.
TEST(Vst3HonestBlocks, ASidechainSwitchedWhileActiveIsFollowed)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, preparedSize, true));

    const auto sidechainWithoutPointers = [](HostBlock& b) { b.inputChannels[2] = b.inputChannels[3] = nullptr; };
    for (const auto length : {preparedSize, 3 * preparedSize})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        ASSERT_EQ(plugin.switchSidechain(false), Steinberg::kResultTrue);
        for (int block = 0; block < 4; ++block)
        {
            HostBlock switchedOff(length);
            sidechainWithoutPointers(switchedOff);
            ASSERT_EQ(plugin.processAsGiven(switchedOff.data), Steinberg::kResultTrue);
            EXPECT_EQ(test::findOutputFault(switchedOff.output, 2, length), "");
            EXPECT_FALSE(switchedOff.outputUntouched());
        }

        ASSERT_EQ(plugin.switchSidechain(true), Steinberg::kResultTrue);
        HostBlock switchedOn(length);
        ASSERT_EQ(plugin.processAsGiven(switchedOn.data), Steinberg::kResultTrue);
        EXPECT_FALSE(switchedOn.outputUntouched());
        // Running again, its pointers are read again, so they must be there.
        HostBlock missing(length);
        sidechainWithoutPointers(missing);
        EXPECT_EQ(plugin.processAsGiven(missing.data), Steinberg::kResultFalse);
        EXPECT_TRUE(missing.outputUntouched());
    }
}

struct FlushCase
{
    const char* name;
    std::function<void(HostBlock&)> buses;
};

const FlushCase flushCases[]{
    {"buses whose channel arrays hold null pointers",
     [](HostBlock& b)
     {
         b.inputChannels.fill(nullptr);
         b.outputChannels.fill(nullptr);
     }},
    {"buses without channel arrays", [](HostBlock& b)
     { b.inputs[0].channelBuffers32 = b.inputs[1].channelBuffers32 = b.outputs[0].channelBuffers32 = nullptr; }},
    {"no buses",
     [](HostBlock& b)
     {
         b.data.numInputs = b.data.numOutputs = 0;
         b.data.inputs = b.data.outputs = nullptr;
     }},
    {"bus counts without bus arrays", [](HostBlock& b) { b.data.inputs = b.data.outputs = nullptr; }},
    {"buses with every channel", [](HostBlock&) {}},
};

// A block of no samples is a flush, which hosts send to hand over parameter changes alone, often
// with their buses' channel pointers left empty: its changes are taken, whatever its buses hold, and
// none of its audio is read or written. Blocks with samples are processed as before.
TEST(Vst3Flushes, TakeTheirParameterChangesWhateverTheirBusesHold)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(48000.0, preparedSize, true));
    const auto mix = Vst3RawHost::parameterIdOf("mix");

    auto sent = 0.11;
    for (const auto& flushCase : flushCases)
    {
        SCOPED_TRACE(flushCase.name);
        sent += 0.1;
        HostBlock flush(preparedSize);
        flush.data.numSamples = 0;
        flushCase.buses(flush);
        EXPECT_EQ(plugin.processAsGiven(flush.data, {{mix, 0, sent}}), Steinberg::kResultTrue);
        EXPECT_TRUE(flush.outputUntouched());
        EXPECT_NEAR(savedValueOf(plugin, "mix"), sent, 1.0e-4);

        HostBlock honest(preparedSize);
        ASSERT_EQ(plugin.processAsGiven(honest.data), Steinberg::kResultTrue);
        EXPECT_EQ(test::findOutputFault(honest.output, 2, preparedSize), "");
        EXPECT_FALSE(honest.outputUntouched());
    }
}

// A host that asked for 64-bit processing, was refused and sends 64-bit buffers
// anyway gets them refused: read as 32-bit samples, they gave the host levels
// of hundreds of dB from its own buffers, half of them never written.
TEST(Vst3SampleSizes, BuffersOfARefusedSampleSizeAreRefused)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_EQ(plugin.prepareRegardless(48000.0, preparedSize, true, Steinberg::Vst::kSample64),
              Steinberg::kResultFalse);

    for (const auto length : {preparedSize, 3 * preparedSize})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        HostBlockOf<double> block(length);
        EXPECT_EQ(plugin.processAsGiven(block.data), Steinberg::kResultFalse);
        EXPECT_TRUE(block.outputUntouched());

        HostBlock honest(length);
        ASSERT_EQ(plugin.processAsGiven(honest.data), Steinberg::kResultTrue);
        EXPECT_EQ(test::findOutputFault(honest.output, 2, length), "");
    }
}
} // namespace
