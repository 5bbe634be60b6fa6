// The built VST3 given blocks longer than the host prepared it for, as offline
// renders and hosts with blocks of varying size send them: each long block must
// sound exactly as the same audio sent in blocks of the prepared size, the
// parameter changes inside it included, with nothing written out of bounds (this
// test also runs under AddressSanitizer).

#include "Vst3RawHost.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Changes = std::vector<Vst3RawHost::ParameterChange>;

constexpr double sampleRate = 48000.0;
constexpr int preparedSize = 512;
constexpr double seconds = 1.5;

struct LongBlockCase
{
    const char* name;
    int blockLength; // 0: random lengths from 1 to 8 times the prepared size
    bool sidechain;
};

void PrintTo(const LongBlockCase& longBlockCase, std::ostream* out)
{
    *out << longBlockCase.name;
}

// Every module on, the side-chain modulating them, as the settings of the first
// block. The noise modules draw different random numbers in each instance, so
// they stay off, and so does the side-chain's modulation of them, which would
// bring them in: the two instances compared must sound alike sample for sample.
Changes everyDeterministicModuleOn()
{
    const std::set<std::string> noiseModules{"hiss", "HissBypass", "hissSC", "squeal", "SquealBypass", "squealSC"};
    Changes changes;
    for (const auto& setting : test::everyModuleAtFullAmount())
        if (noiseModules.count(setting.id) == 0)
            changes.push_back({Vst3RawHost::parameterIdOf(setting.id), 0, setting.normalised});
    return changes;
}

// The changes of a block that fall in [start, start + length), at offsets from start.
Changes changesWithin(const Changes& changes, int start, int length)
{
    Changes piece;
    for (const auto& change : changes)
        if (change.offset >= start && change.offset < start + length)
            piece.push_back({change.id, change.offset - start, change.normalised});
    return piece;
}

// Where the outputs of a block first differ; empty when they are the same.
std::string firstDifference(const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference,
                            int numSamples)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            if (output.getSample(channel, i) != reference.getSample(channel, i))
                return "channel " + std::to_string(channel) + " sample " + std::to_string(i) + ": " +
                       std::to_string(output.getSample(channel, i)) + " instead of " +
                       std::to_string(reference.getSample(channel, i));
    return {};
}

class Vst3LongBlocks : public ::testing::TestWithParam<LongBlockCase>
{
};
} // namespace

TEST_P(Vst3LongBlocks, SoundAsTheSameAudioInBlocksOfThePreparedSize)
{
    const auto& longBlockCase = GetParam();
    Vst3RawHost longBlocks(VORNALT_VST3_BUNDLE), reference(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(longBlocks.isLoaded() && reference.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(longBlocks.prepare(sampleRate, preparedSize, longBlockCase.sidechain));
    ASSERT_TRUE(reference.prepare(sampleRate, preparedSize, longBlockCase.sidechain));

    // Channels 0-1 main input, 2-3 side-chain key; the outputs apart. The
    // longest block sent is 8192 samples.
    constexpr int maxLength = 8192;
    juce::AudioBuffer<float> input(4, maxLength), output(2, maxLength), referenceOutput(2, maxLength);
    test::StressSignal signal(sampleRate, seconds);
    std::mt19937 random(3);
    const auto outputGain = Vst3RawHost::parameterIdOf("output");
    auto changes = everyDeterministicModuleOn();
    double sumOfSquares = 0.0;

    for (int block = 0; !signal.finished(); ++block)
    {
        const auto length = static_cast<int>(std::min<std::int64_t>(
            longBlockCase.blockLength > 0 ? longBlockCase.blockLength
                                          : std::uniform_int_distribution<int>(1, 8 * preparedSize)(random),
            signal.remaining()));
        signal.fill(input, length, 2, 2);
        // The output gain moves once in each block, somewhere inside it.
        changes.push_back({outputGain, std::uniform_int_distribution<int>(0, length - 1)(random),
                           std::uniform_real_distribution<double>(0.6, 0.9)(random)});

        ASSERT_EQ(longBlocks.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                     output.getArrayOfWritePointers(), changes),
                  Steinberg::kResultTrue);

        for (int start = 0; start < length; start += preparedSize)
        {
            const auto pieceLength = std::min(preparedSize, length - start);
            float* mainIn[]{input.getWritePointer(0, start), input.getWritePointer(1, start)};
            float* sidechainIn[]{input.getWritePointer(2, start), input.getWritePointer(3, start)};
            float* mainOut[]{referenceOutput.getWritePointer(0, start), referenceOutput.getWritePointer(1, start)};
            ASSERT_EQ(reference.process(pieceLength, mainIn, sidechainIn, mainOut,
                                        changesWithin(changes, start, pieceLength)),
                      Steinberg::kResultTrue);
        }
        changes.clear();

        const auto difference = firstDifference(output, referenceOutput, length);
        ASSERT_EQ(difference, "") << "block " << block << " of " << length << " samples";
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
                sumOfSquares += std::pow(referenceOutput.getSample(channel, i), 2.0f);
    }

    // The chain really ran: the output carries the input, at the gains set.
    EXPECT_GT(std::sqrt(sumOfSquares / (2.0 * sampleRate * seconds)), 0.01);
}

INSTANTIATE_TEST_SUITE_P(PreparedFor512, Vst3LongBlocks,
                         ::testing::Values(LongBlockCase{"513", 513, true}, LongBlockCase{"4096", 4096, true},
                                           LongBlockCase{"8192", 8192, true},
                                           LongBlockCase{"random_up_to_4096", 0, true},
                                           LongBlockCase{"8192_without_sidechain", 8192, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Neither the pieces of a long block nor the wrapper's handling of each piece
// allocate on the audio thread.
TEST(Vst3LongBlockAllocations, NoneOnTheAudioThread)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(sampleRate, preparedSize, true));

    constexpr int length = 8 * preparedSize;
    juce::AudioBuffer<float> input(4, length), output(2, length);
    test::StressSignal signal(sampleRate, seconds);
    const auto processBlock = [&](const Changes& changes)
    {
        signal.fill(input, length, 2, 2);
        return plugin.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                              output.getArrayOfWritePointers(), changes);
    };
    // The settings arrive first, in a block of their own.
    ASSERT_EQ(processBlock(everyDeterministicModuleOn()), Steinberg::kResultTrue);

    const test::AllocationCounter allocations;
    for (int block = 0; block < 8; ++block)
        ASSERT_EQ(processBlock({}), Steinberg::kResultTrue);
    EXPECT_EQ(allocations.count(), 0u);
}
