// The built VST3 given blocks longer than the host prepared it for, as offline
// renders and hosts with blocks of varying size send them: each long block must
// sound exactly as the same audio sent in blocks of the prepared size, the
// parameter changes inside it included, with nothing written out of bounds (this
// test also runs under AddressSanitizer); a host's queue that claims more points
// than it gives must cost only the points it gives.

#include "FakeHostChanges.h"
#include "Vst3RawHost.h"
#include "dsp/ControlGrid.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Changes = std::vector<Vst3RawHost::ParameterChange>;

constexpr double sampleRate = 48000.0;
constexpr int preparedSize = 512;
constexpr double seconds = 1.5;

// Where the output gain moves in a block of `length` samples, in the order the
// host's queue gives the points.
using Offsets = std::vector<int>;
using OffsetsInBlock = Offsets (*)(int length, std::mt19937& random);

Offsets oneAtRandom(int length, std::mt19937& random)
{
    return {std::uniform_int_distribution<int>(0, length - 1)(random)};
}

template<int... offsets>
Offsets at(int, std::mt19937&)
{
    return {offsets...};
}

Offsets onTheLastSample(int length, std::mt19937&)
{
    return {length - 1};
}

Offsets pastTheEnd(int length, std::mt19937&)
{
    return {length + 100};
}

struct LongBlockCase
{
    const char* name;
    int blockLength; // 0: random lengths from 1 to 8 times the prepared size
    bool sidechain;
    OffsetsInBlock gainMoves;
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

// The changes of a block of `blockLength` samples that go with its piece
// [start, start + length), at offsets from start: those inside the piece, and
// those before the block with its first piece and past it with its last, as a
// host sending pieces of that size would send them.
Changes changesWithin(const Changes& changes, int blockLength, int start, int length)
{
    const auto inPiece = [&](int offset)
    { return (start == 0 || offset >= start) && (start + length == blockLength || offset < start + length); };
    Changes piece;
    for (const auto& change : changes)
        if (inPiece(change.offset))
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
        for (const auto offset : longBlockCase.gainMoves(length, random))
            changes.push_back({outputGain, offset, std::uniform_real_distribution<double>(0.6, 0.9)(random)});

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
                                        changesWithin(changes, length, start, pieceLength)),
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

constexpr int intMax = std::numeric_limits<int>::max();

// A block sent whole reaches the plug-in with every point of its queues, whatever
// the offsets, and the wrapper applies them; a long block must too. A point
// before the block goes with the first piece, one past its end (INT_MAX
// included) with the last.
INSTANTIATE_TEST_SUITE_P(
    PreparedFor512, Vst3LongBlocks,
    ::testing::Values(LongBlockCase{"513", 513, true, oneAtRandom}, LongBlockCase{"4096", 4096, true, oneAtRandom},
                      LongBlockCase{"8192", 8192, true, oneAtRandom},
                      LongBlockCase{"random_up_to_4096", 0, true, oneAtRandom},
                      LongBlockCase{"8192_without_sidechain", 8192, false, oneAtRandom},
                      LongBlockCase{"point_on_a_piece_boundary", 4096, true, at<3 * preparedSize>},
                      LongBlockCase{"point_one_before_a_piece_boundary", 4096, true, at<3 * preparedSize - 1>},
                      LongBlockCase{"point_on_the_last_sample", 4000, true, onTheLastSample},
                      LongBlockCase{"point_past_the_end", 4000, true, pastTheEnd},
                      LongBlockCase{"point_before_the_start", 4096, true, at<-5>},
                      LongBlockCase{"point_at_int_max", 4096, true, at<intMax>},
                      LongBlockCase{"several_points_in_one_queue", 4096, true, at<0, 300, 511, 512, 1500, 4095>},
                      LongBlockCase{"unsorted_points", 4096, true, at<3000, 100, 1600, 40, 1540>}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Neither the pieces of a long block nor the wrapper's handling of each piece
// take or give back heap memory on the audio thread, with the parameters moving
// inside the blocks: several points in one queue, in several pieces, and several
// queues at once.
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
    const auto settings = everyDeterministicModuleOn();
    ASSERT_EQ(processBlock(settings), Steinberg::kResultTrue);

    std::mt19937 random(5);
    const auto outputGain = Vst3RawHost::parameterIdOf("output");
    for (int block = 0; block < 8; ++block)
    {
        Changes changes;
        for (const auto offset : {0, 700, 1500, 1501, 3 * preparedSize, length - 1})
            changes.push_back({outputGain, offset, std::uniform_real_distribution<double>(0.6, 0.9)(random)});
        for (const auto& setting : settings)
            changes.push_back({setting.id, std::uniform_int_distribution<int>(0, length - 1)(random),
                               setting.normalised * std::uniform_real_distribution<double>(0.5, 1.0)(random)});

        ASSERT_EQ(processBlock(changes), Steinberg::kResultTrue);
        EXPECT_EQ(plugin.heapCallsOfLastProcess(), 0u) << "block " << block;
    }
}

// A host stepping the oversampling choice at every step of the control grid inside its blocks, through
// every change from one factor to another: no process call allocates, in blocks of the prepared size,
// in long blocks that go in pieces and in blocks that end between two grid points, at several rates.
TEST(Vst3LongBlockAllocations, NoneWhileTheOversamplingStepsEveryGridStep)
{
    struct Case
    {
        double rate;
        int prepared;
        int blockLength;
    };
    constexpr int gridStep = quorin::ControlGrid::spacing;
    constexpr int everyFactorChange[] = {0, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1};
    const auto oversampling = Vst3RawHost::parameterIdOf("oversampling");

    for (const auto& c : {Case{48000.0, 512, 512}, Case{96000.0, 128, 4096}, Case{44100.0, 1024, 1000}})
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, prepared for " << c.prepared << ", blocks of "
                                        << c.blockLength);
        Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
        ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
        ASSERT_TRUE(plugin.prepare(c.rate, c.prepared, true));

        juce::AudioBuffer<float> input(4, c.blockLength), output(2, c.blockLength);
        test::StressSignal signal(c.rate, seconds);
        std::int64_t position = 0;
        const auto processBlock = [&](Changes changes)
        {
            for (auto offset = quorin::ControlGrid::toNextPoint(position); offset < c.blockLength; offset += gridStep)
            {
                const auto step = static_cast<std::size_t>((position + offset) / gridStep);
                const auto factor = everyFactorChange[step % std::size(everyFactorChange)];
                changes.push_back({oversampling, offset, test::oversamplingIndexNormalised(factor)});
            }
            signal.fill(input, c.blockLength, 2, 2);
            position += c.blockLength;
            return plugin.process(c.blockLength, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                  output.getArrayOfWritePointers(), changes);
        };

        ASSERT_EQ(processBlock(everyDeterministicModuleOn()), Steinberg::kResultTrue);
        for (int block = 0; block < 8; ++block)
        {
            ASSERT_EQ(processBlock({}), Steinberg::kResultTrue);
            EXPECT_EQ(plugin.heapCallsOfLastProcess(), 0u) << "block " << block;
        }
    }
}

namespace
{
using Steinberg::int32;
using Steinberg::kResultTrue;

struct ClaimingCase
{
    const char* name;
    int32 claimed;
    Offsets offsets;
    std::set<int32> missing;
    int32 claimedQueues = 1;
};
} // namespace

// A queue claiming far more points than it gives (a count of INT_MAX or 1e8 over a few points),
// or a host claiming INT_MAX queues where it gives one, costs the calls of what it gives, not of
// what it claims, in a block that goes in pieces; the points it gives, up to the first it fails to
// give, sound as they do from a host that sends just those.
TEST(Vst3LongBlockQueues, ClaimingMorePointsThanGivenCostsOnlyThePointsGiven)
{
    constexpr int length = 8 * preparedSize;
    constexpr int32 pieces = length / preparedSize;
    const ClaimingCase cases[]{
        {"sorted, INT_MAX claimed", intMax, {0, 1000, 3000}, {}},
        {"sorted, 1e8 claimed", 100'000'000, {0, 1000, 3000}, {}},
        {"out of order, INT_MAX claimed", intMax, {3000, 100, 1600}, {}},
        {"the second not given, INT_MAX claimed", intMax, {0, 1000, 3000}, {1}},
        {"INT_MAX queues claimed, one given", 3, {0, 1000, 3000}, {}, intMax},
    };
    const auto outputGain = Vst3RawHost::parameterIdOf("output");
    for (const auto& [name, claimed, offsets, missing, claimedQueues] : cases)
    {
        SCOPED_TRACE(name);
        Vst3RawHost plugin(VORNALT_VST3_BUNDLE), reference(VORNALT_VST3_BUNDLE);
        ASSERT_TRUE(plugin.isLoaded() && reference.isLoaded()) << VORNALT_VST3_BUNDLE;
        ASSERT_TRUE(plugin.prepare(sampleRate, preparedSize, true));
        ASSERT_TRUE(reference.prepare(sampleRate, preparedSize, true));

        Changes points;
        std::vector<test::HostPoint> queuePoints;
        for (const auto offset : offsets)
        {
            points.push_back({outputGain, offset, 0.6 + 0.1 * static_cast<double>(points.size())});
            queuePoints.push_back({offset, points.back().normalised});
        }
        const auto firstMissing = missing.empty() ? points.size() : static_cast<size_t>(*missing.begin());
        const Changes pointsUpToTheFirstMissing(points.begin(), points.begin() + static_cast<long>(firstMissing));
        // The one queue given, whatever the count of queues claimed.
        test::HostChanges claiming({test::HostQueue(outputGain, queuePoints, missing, claimed)}, claimedQueues);

        juce::AudioBuffer<float> input(4, length), output(2, length), referenceOutput(2, length);
        test::StressSignal(sampleRate, 1.0).fill(input, length, 2, 2);
        ASSERT_EQ(plugin.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                 output.getArrayOfWritePointers(), claiming),
                  kResultTrue);
        ASSERT_EQ(reference.process(length, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                                    referenceOutput.getArrayOfWritePointers(), pointsUpToTheFirstMissing),
                  kResultTrue);
        EXPECT_EQ(firstDifference(output, referenceOutput, length), "");

        // Each piece reads the points given and the one behind them a few times, and asks a few
        // questions of the changes and the queue themselves.
        const auto allowed = static_cast<std::uint64_t>(pieces * (4 * (static_cast<int32>(offsets.size()) + 1) + 8));
        EXPECT_LE(claiming.allCalls(), allowed);
    }
}
