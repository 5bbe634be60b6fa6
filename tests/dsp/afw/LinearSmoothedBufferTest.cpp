/*
 * Specifies LinearSmoothedBuffer, a linear ramp that renders its values into a block of
 * per-channel storage. The tests cover the step count taken from rampSeconds and the rate, exact
 * landing on the target in float or double, and continuity across blocks. They also cover which
 * new targets count as equal to the current one and what NaN, unprepared or zero-length ramps do.
 * Targets can also be posted from another thread: the rendering thread applies the latest post at
 * the start of the next getNextBlock or in prepare. The tests read state through the public
 * `smoother` and `rampSeconds` members, and they check moves and allocation-free rendering.
 */
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using afw::dsp::LinearSmoothedBuffer;

// Defaults to one channel and room for 4096 samples per block.
juce::dsp::ProcessSpec makeSpec(double sampleRate, int maximumBlockSize = 4096, int numChannels = 1)
{
    return {sampleRate, static_cast<juce::uint32>(maximumBlockSize), static_cast<juce::uint32>(numChannels)};
}

// Copies one channel out of the rendered block, so the vector keeps the values whatever later
// calls do to the buffer's storage.
template<typename T>
std::vector<T> render(LinearSmoothedBuffer<T>& ramp, int numSamples, size_t channel = 0)
{
    const auto block = ramp.getNextBlock(numSamples);
    const auto* samples = block.getChannelPointer(channel);
    return {samples, samples + block.getNumSamples()};
}

// Renders single samples until the ramp comes to rest; returns how many it took.
template<typename T>
int countStepsToRest(LinearSmoothedBuffer<T>& ramp)
{
    // The call that lands on the target is counted, so a 960-step ramp gives 960.
    int steps = 0;
    while (ramp.smoother.isSmoothing())
    {
        ramp.getNextBlock(1);
        ++steps;
    }
    return steps;
}
} // namespace

// The nearest float to 0.02 lies just below it, so a product with the rate could floor one step
// short. One float step above it, 48 kHz gives the 960 steps the tests below expect.
TEST(LinearSmoothedBuffer, DefaultRampIsOneFloatStepAboveTheNearestFloatToTwentyMilliseconds)
{
    LinearSmoothedBuffer<float> ramp;
    EXPECT_EQ(ramp.rampSeconds, std::nextafter(0.02f, 1.0f));
    EXPECT_EQ(ramp.smoother.getCurrentValue(), 0.0f);
    EXPECT_EQ(ramp.smoother.getTargetValue(), 0.0f);
    EXPECT_FALSE(ramp.smoother.isSmoothing());
}

TEST(LinearSmoothedBuffer, StepCountIsTheFlooredProductOfSecondsAndRate)
{
    struct Case
    {
        double sampleRate;
        float seconds;
        int expectedSteps;
    };

    const float defaultSeconds = LinearSmoothedBuffer<float>::defaultRampSeconds;
    // For example, 0.05 s at 48000 Hz floors to 2400 and 0.2 s at 44100 Hz to 8820. The float and
    // double ramps take the same float seconds and must agree.
    const Case cases[] = {
        {44100.0, defaultSeconds, 882},  {48000.0, defaultSeconds, 960}, {88200.0, defaultSeconds, 1764},
        {96000.0, defaultSeconds, 1920}, {44100.0, 0.05f, 2205},         {48000.0, 0.05f, 2400},
        {44100.0, 0.2f, 8820},           {48000.0, 0.2f, 9600},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.sampleRate << " Hz");

        LinearSmoothedBuffer<float> floatRamp;
        floatRamp.rampSeconds = c.seconds;
        floatRamp.prepare(makeSpec(c.sampleRate));
        floatRamp.setTargetValue(1.0f);
        EXPECT_EQ(countStepsToRest(floatRamp), c.expectedSteps);

        LinearSmoothedBuffer<double> doubleRamp;
        doubleRamp.rampSeconds = c.seconds;
        doubleRamp.prepare(makeSpec(c.sampleRate));
        doubleRamp.setTargetValue(1.0);
        EXPECT_EQ(countStepsToRest(doubleRamp), c.expectedSteps);
    }
}

TEST(LinearSmoothedBuffer, RampAccumulatesInFloatAndLandsExactlyOnTarget)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 1000));
    ramp.setTargetValue(1.0f);

    const auto samples = render(ramp, 1000);

    // The expected values are built by adding the step again and again in float, not by
    // multiplying, so the ramp must accumulate the same way to match bit for bit.
    const float step = 1.0f / 960.0f;
    float expected = 0.0f;
    for (int i = 0; i < 959; ++i)
    {
        expected += step;
        ASSERT_EQ(samples[static_cast<size_t>(i)], expected) << "sample " << i;
    }
    // The 960th sample (index 959) is exactly the target, not the accumulated sum, and the ramp
    // holds there.
    for (size_t i = 959; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 1.0f) << "sample " << i;
}

TEST(LinearSmoothedBuffer, RampContinuesAcrossBlocks)
{
    LinearSmoothedBuffer<float> inOneBlock;
    LinearSmoothedBuffer<float> inSmallBlocks;
    for (auto* ramp : {&inOneBlock, &inSmallBlocks})
    {
        ramp->prepare(makeSpec(44100.0, 1000));
        ramp->setCurrentAndTargetValue(-3.0f);
        ramp->setTargetValue(5.0f);
    }

    const auto whole = render(inOneBlock, 1000);
    std::vector<float> pieces;
    // These sizes sum to 1000 and include an empty block. The 882-step ramp at 44100 Hz ends
    // inside the 512-sample block (index 881), so the landing also has to match.
    for (int blockSize : {1, 63, 200, 0, 512, 224})
    {
        const auto piece = render(inSmallBlocks, blockSize);
        pieces.insert(pieces.end(), piece.begin(), piece.end());
    }

    EXPECT_EQ(pieces, whole);
}

TEST(LinearSmoothedBuffer, ApproximateEqualityFollowsTheSmallestNormalAndEpsilon)
{
    using Ramp = LinearSmoothedBuffer<float>;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float eps = std::numeric_limits<float>::epsilon();

    struct Case
    {
        float a, b;
        bool equal;
    };
    // Equal within one epsilon relative to the values: 1 and 1 + eps are equal, 1 + 2 eps are not,
    // and 1000 and the next float up are equal. Anything below the smallest normal float, about
    // 1.2e-38, counts as equal to 0. Infinities equal only themselves, and NaN equals nothing.
    const Case cases[] = {
        {1.0f, 1.0f, true},
        {1.0f, 1.0f + eps, true},
        {1.0f, 1.0f + 2.0f * eps, false},
        {1000.0f, std::nextafter(1000.0f, 2000.0f), true},
        {0.0f, 1.0e-38f, true}, // below the smallest normal float
        {0.0f, 1.0e-37f, false},
        {-1.0f, 1.0f, false},
        {inf, inf, true},
        {inf, -inf, false},
        {inf, 1.0f, false},
        {nan, nan, false},
        {nan, 0.0f, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(Ramp::isApproximatelyEqual(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Ramp::isApproximatelyEqual(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }

    // The double form uses double precision constants.
    using DoubleRamp = LinearSmoothedBuffer<double>;
    // 1e-12 is far beyond the double epsilon, and 1e-309 lies below the smallest normal double
    // (about 2.2e-308) while 1e-300 does not.
    EXPECT_FALSE(DoubleRamp::isApproximatelyEqual(1.0, 1.0 + 1.0e-12));
    EXPECT_TRUE(DoubleRamp::isApproximatelyEqual(1.0, 1.0 + std::numeric_limits<double>::epsilon()));
    EXPECT_TRUE(DoubleRamp::isApproximatelyEqual(0.0, 1.0e-309));
    EXPECT_FALSE(DoubleRamp::isApproximatelyEqual(0.0, 1.0e-300));
}

TEST(LinearSmoothedBuffer, NearlyEqualTargetLeavesARunningRampUntouched)
{
    LinearSmoothedBuffer<float> reference;
    LinearSmoothedBuffer<float> nudged;
    for (auto* ramp : {&reference, &nudged})
    {
        ramp->prepare(makeSpec(48000.0, 512));
        ramp->setTargetValue(1000.0f);
        ramp->getNextBlock(100);
    }

    // Both the set target (within half an epsilon) and the post (the float just below 1000,
    // applied at the next render) count as equal, so neither restarts the ramp.
    nudged.setTargetValue(1000.0f * (1.0f + 0.5f * std::numeric_limits<float>::epsilon()));
    nudged.postTargetValue(std::nextafter(1000.0f, 0.0f));

    EXPECT_EQ(render(nudged, 512), render(reference, 512));
    EXPECT_EQ(nudged.smoother.getTargetValue(), 1000.0f);
}

TEST(LinearSmoothedBuffer, NewTargetMidRampRestartsAFullLengthRampFromTheValueReached)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 2000));
    ramp.setTargetValue(1.0f);
    const auto firstPart = render(ramp, 480);
    const float reached = firstPart.back();
    ASSERT_EQ(reached, ramp.smoother.getCurrentValue());

    // At 480 of 960 steps the ramp is about halfway. The new target starts a full 960-step ramp
    // from `reached`, so the step is (-1 - reached) / 960 and -1 is reached at index 959.
    ramp.setTargetValue(-1.0f);
    const auto secondPart = render(ramp, 2000);

    const float step = (-1.0f - reached) / 960.0f;
    // Only approximately, since the ramp's own step may round differently from this one.
    EXPECT_FLOAT_EQ(secondPart[0], reached + step);
    EXPECT_GT(secondPart[958], -1.0f);
    EXPECT_EQ(secondPart[959], -1.0f);
    EXPECT_EQ(secondPart[1999], -1.0f);
}

TEST(LinearSmoothedBuffer, NotANumberTargetIsNeverEqualAndStartsARamp)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 16));
    // NaN never compares equal, so a prepared ramp starts smoothing toward it.
    ramp.setTargetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(ramp.smoother.isSmoothing());

    // Without steps it jumps.
    LinearSmoothedBuffer<float> unprepared;
    // With no steps the target is taken as the current value at once, NaN included.
    unprepared.setTargetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(unprepared.smoother.getCurrentValue()));
    EXPECT_FALSE(unprepared.smoother.isSmoothing());
}

TEST(LinearSmoothedBuffer, UnpreparedTargetJumpsAndPrepareSnapsARunningRampToItsTarget)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.setTargetValue(0.25f);
    EXPECT_EQ(ramp.smoother.getCurrentValue(), 0.25f);
    EXPECT_FALSE(ramp.smoother.isSmoothing());

    ramp.prepare(makeSpec(44100.0, 256));
    ramp.setTargetValue(0.75f);
    // 256 samples of an 882-step ramp at 44100 Hz, so it is still running when prepared again.
    ramp.getNextBlock(256);
    ASSERT_TRUE(ramp.smoother.isSmoothing());

    // Preparing again jumps a running ramp to its target instead of continuing it at the new rate.
    ramp.prepare(makeSpec(96000.0, 128));
    EXPECT_FALSE(ramp.smoother.isSmoothing());
    EXPECT_EQ(ramp.smoother.getCurrentValue(), 0.75f);
    for (float sample : render(ramp, 128))
        ASSERT_EQ(sample, 0.75f);
}

TEST(LinearSmoothedBuffer, ZeroLengthRampMakesEveryTargetJump)
{
    struct Case
    {
        float seconds;
        double sampleRate;
    };
    // A ramp of zero seconds, or a rate of zero, gives zero steps, so every target jumps and the
    // block is flat at once.
    for (const auto& c : {Case{0.0f, 48000.0}, Case{0.02f, 0.0}})
    {
        LinearSmoothedBuffer<float> ramp;
        ramp.rampSeconds = c.seconds;
        ramp.prepare(makeSpec(c.sampleRate, 8));
        ramp.setTargetValue(2.0f);
        EXPECT_FALSE(ramp.smoother.isSmoothing());
        EXPECT_EQ(render(ramp, 8), std::vector<float>(8, 2.0f));
    }
}

TEST(LinearSmoothedBuffer, EveryChannelHoldsTheSameValues)
{
    for (int numChannels : {2, 5})
    {
        LinearSmoothedBuffer<float> ramp;
        ramp.prepare(makeSpec(44100.0, 300, numChannels));
        ramp.setTargetValue(1.0f);

        const auto block = ramp.getNextBlock(300);
        ASSERT_EQ(block.getNumChannels(), static_cast<size_t>(numChannels));
        ASSERT_EQ(block.getNumSamples(), 300u);
        // Only channel 0 needs computing; every other channel must repeat it sample for sample.
        for (size_t channel = 1; channel < block.getNumChannels(); ++channel)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                ASSERT_EQ(block.getSample(static_cast<int>(channel), static_cast<int>(i)),
                          block.getSample(0, static_cast<int>(i)));

        // At rest too.
        ramp.setCurrentAndTargetValue(0.5f);
        const auto restBlock = ramp.getNextBlock(10);
        for (size_t channel = 0; channel < restBlock.getNumChannels(); ++channel)
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(restBlock.getSample(static_cast<int>(channel), i), 0.5f);
    }
}

TEST(LinearSmoothedBuffer, EmptyBlockRendersNothingAndKeepsTheRamp)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 64, 2));
    ramp.setTargetValue(1.0f);

    // An empty block keeps the channel count and does not advance the ramp.
    const auto block = ramp.getNextBlock(0);
    EXPECT_EQ(block.getNumSamples(), 0u);
    EXPECT_EQ(block.getNumChannels(), 2u);
    EXPECT_EQ(ramp.smoother.getCurrentValue(), 0.0f);
    EXPECT_TRUE(ramp.smoother.isSmoothing());

    // Unprepared: no storage at all.
    LinearSmoothedBuffer<float> unprepared;
    EXPECT_EQ(unprepared.getNextBlock(0).getNumSamples(), 0u);
}

TEST(LinearSmoothedBuffer, PostedTargetIsAppliedAtTheStartOfTheNextBlock)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 32));

    // The post is made and the thread joined before any render, so the check below does not race
    // the poster.
    std::thread poster([&ramp] { ramp.postTargetValue(3.0f); });
    poster.join();

    // Not seen until the rendering thread renders.
    EXPECT_EQ(ramp.smoother.getTargetValue(), 0.0f);

    const auto samples = render(ramp, 32);
    EXPECT_EQ(ramp.smoother.getTargetValue(), 3.0f);
    // The posted target starts a ramp from 0, so the first sample is one step, 3/960.
    EXPECT_FLOAT_EQ(samples[0], 3.0f / 960.0f);
}

TEST(LinearSmoothedBuffer, OnlyTheLastOfSeveralPostsTakesEffect)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 32));
    // A later post replaces an earlier one not yet applied; 10 is never seen.
    ramp.postTargetValue(10.0f);
    ramp.postTargetValue(-2.0f);

    const auto samples = render(ramp, 32);
    EXPECT_EQ(ramp.smoother.getTargetValue(), -2.0f);
    EXPECT_FLOAT_EQ(samples[0], -2.0f / 960.0f);

    // The mailbox is empty again: the next block just continues.
    render(ramp, 32);
    EXPECT_EQ(ramp.smoother.getTargetValue(), -2.0f);
}

TEST(LinearSmoothedBuffer, PrepareAppliesAPostedTarget)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.postTargetValue(0.4f);
    // prepare applies the pending post as a jump, not as a ramp.
    ramp.prepare(makeSpec(44100.0, 16));
    EXPECT_EQ(ramp.smoother.getCurrentValue(), 0.4f);
    EXPECT_FALSE(ramp.smoother.isSmoothing());
}

TEST(LinearSmoothedBuffer, PostsFromAnotherThreadWhileRenderingEndOnTheLastTarget)
{
    LinearSmoothedBuffer<float> ramp;
    ramp.prepare(makeSpec(48000.0, 64));

    constexpr int numPosts = 20000;
    std::atomic<bool> done{false};
    std::thread poster(
        [&]
        {
            for (int i = 1; i <= numPosts; ++i)
                ramp.postTargetValue(static_cast<float>(i));
            done = true;
        });

    int samplesOutOfRange = 0;
    // Renders at least 1000 blocks and keeps going until the poster is done. Every sample must lie
    // between the start value 0 and the largest posted value, so no post may be read half-written.
    for (int block = 0; block < 1000 || !done; ++block)
        for (float sample : render(ramp, 64))
            samplesOutOfRange += (sample < 0.0f || sample > static_cast<float>(numPosts)) ? 1 : 0;
    poster.join();

    EXPECT_EQ(samplesOutOfRange, 0);

    // One more block applies whichever post is still pending, which must be the last.
    render(ramp, 64);
    EXPECT_EQ(ramp.smoother.getTargetValue(), static_cast<float>(numPosts));
}

TEST(LinearSmoothedBuffer, MoveCarriesStateAndMailbox)
{
    LinearSmoothedBuffer<float> source;
    source.rampSeconds = 0.05f;
    source.prepare(makeSpec(44100.0, 64, 2));
    source.setTargetValue(1.0f);
    source.getNextBlock(10);
    source.postTargetValue(2.0f);

    LinearSmoothedBuffer<float> moved(std::move(source));
    EXPECT_EQ(moved.rampSeconds, 0.05f);
    EXPECT_TRUE(moved.smoother.isSmoothing());

    // The rendered block has the source's two channels, and the post made before the move is
    // applied.
    const auto block = moved.getNextBlock(64);
    EXPECT_EQ(block.getNumChannels(), 2u);
    EXPECT_EQ(moved.smoother.getTargetValue(), 2.0f);

    std::vector<LinearSmoothedBuffer<float>> ramps(1);
    ramps[0].postTargetValue(7.0f);
    // Growing the vector can relocate element 0; the post made before must still be applied.
    ramps.resize(40);
    ramps[0].getNextBlock(0);
    EXPECT_EQ(ramps[0].smoother.getTargetValue(), 7.0f);

    LinearSmoothedBuffer<float> assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.rampSeconds, 0.05f);
    EXPECT_EQ(assigned.smoother.getTargetValue(), 2.0f);
}

TEST(LinearSmoothedBuffer, RenderingAllocatesNothing)
{
    LinearSmoothedBuffer<float> ramp;
    LinearSmoothedBuffer<double> doubleRamp;
    ramp.prepare(makeSpec(44100.0, 512, 2));
    doubleRamp.prepare(makeSpec(44100.0, 512, 2));

    // Created after prepare, so only posting and rendering are counted, for both sample types.
    test::AllocationCounter allocations;
    ramp.postTargetValue(1.0f);
    doubleRamp.postTargetValue(1.0);
    for (int block = 0; block < 4; ++block)
    {
        ramp.getNextBlock(512);
        doubleRamp.getNextBlock(512);
    }
    EXPECT_EQ(allocations.count(), 0u);
}

TEST(LinearSmoothedBuffer, DoubleRampAccumulatesInDouble)
{
    LinearSmoothedBuffer<double> ramp;
    ramp.prepare(makeSpec(44100.0, 1000, 2));
    ramp.setCurrentAndTargetValue(100.0);
    ramp.setTargetValue(1000.0);

    // Channel 1 is read to check the copy to other channels in double too. 900 over 882 steps
    // (44100 Hz at the default ramp) is added in double, and index 881 lands exactly on 1000.
    const auto samples = render(ramp, 1000, 1);
    const double step = 900.0 / 882.0;
    double expected = 100.0;
    for (int i = 0; i < 881; ++i)
    {
        expected += step;
        ASSERT_EQ(samples[static_cast<size_t>(i)], expected) << "sample " << i;
    }
    EXPECT_EQ(samples[881], 1000.0);
    EXPECT_EQ(samples[999], 1000.0);
}
