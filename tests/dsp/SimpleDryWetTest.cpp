/*
 * Checks the dry/wet stage over every pairing of test sample rate and block size. Each block's dry
 * samples are pushed, the block is overwritten with the wet signal as a module would, and
 * mixWetSamples or mixWetSamplesByRamp blends the two. Shares come from the stage's mixRamp, from
 * a one-channel float block or from a per-channel double block. The expected output is wet x m +
 * dry x (1 - m) per sample, bit for bit at shares 0 and 1, and blending straight from the ramp
 * must match blending by the ramp's rendered blocks exactly.
 */
#include "dsp/SimpleDryWet.h"

#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
// Parameters are (sample rate, block size); the signals below are fixed 4096-sample buffers, so
// only the stage's preparation and the block cutting change with them.
class SimpleDryWetTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }

    // Prepared with a ramp length of 0.05 s, the glide time the blend test below expects.
    void SetUp() override { dryWet.prepare(test::stereoSpec(sampleRate(), blockSize()), 0.05f); }

    // Dry: a sine; wet: the dry block replaced by noise, as a module would.
    juce::AudioBuffer<double> dry = test::makeBuffer(test::makeSine<double>(997.0, 48000.0, 4096, 0.5));
    juce::AudioBuffer<double> wet = test::makeBuffer(test::makeNoise<double>(4096, 11, 0.5));

    // Runs the stage over the signals block by block, taking the mix from `mixFor`.
    template<typename MixFor>
    juce::AudioBuffer<double> mixInBlocks(MixFor&& mixFor)
    {
        auto out = dry;
        test::processInBlocks(
            out, blockSize(),
            [&](juce::dsp::AudioBlock<double>& block)
            {
                // The block's offset within `out` is recovered from its first channel pointer, so
                // the wet copy comes from the same sample positions.
                const auto start = static_cast<int>(block.getChannelPointer(0) - out.getReadPointer(0));
                // The dry samples must be pushed before the wet copy overwrites the block; in the
                // other order the stage would keep wet samples as its dry ones.
                dryWet.pushDrySamples(block);
                for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
                    juce::FloatVectorOperations::copy(block.getChannelPointer(channel),
                                                      wet.getReadPointer(static_cast<int>(channel), start),
                                                      static_cast<int>(block.getNumSamples()));
                dryWet.mixWetSamples(block, mixFor(static_cast<int>(block.getNumSamples())));
            });
        return out;
    }

    SimpleDryWet<double> dryWet;
};

TEST_P(SimpleDryWetTest, FreshlyPreparedStagePassesTheDrySignalBitForBit)
{
    // A freshly prepared ramp sits at 0, so the output is the dry signal unchanged.
    const auto out = mixInBlocks([&](int n) { return dryWet.mixRamp.getNextBlock(n); });
    EXPECT_TRUE(test::isBitIdentical(out, dry));
}

TEST_P(SimpleDryWetTest, FullWetShareGivesTheWetSignalBitForBit)
{
    dryWet.mixRamp.setCurrentAndTargetValue(1.0f);
    const auto out = mixInBlocks([&](int n) { return dryWet.mixRamp.getNextBlock(n); });
    EXPECT_TRUE(test::isBitIdentical(out, wet));
}

TEST_P(SimpleDryWetTest, BlendsLinearlyByTheRampedShare)
{
    // From 0 the share glides to 0.25 over 0.05 s, then holds.
    dryWet.mixRamp.setTargetValue(0.25f);
    // The ramp takes floor(0.05 x rate) steps, from the float 0.05f widened to double: 2400 at 48
    // kHz. Sample i then carries 0.25 x (i + 1) / 2400 of wet, 0.25/2400 at the first, until it
    // holds 0.25.
    const auto steps = static_cast<int>(std::floor(static_cast<double>(0.05f) * sampleRate()));
    const auto out = mixInBlocks([&](int n) { return dryWet.mixRamp.getNextBlock(n); });

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto share = 0.25 * std::min(i + 1, steps) / steps;
            ASSERT_NEAR(out.getSample(channel, i),
                        wet.getSample(channel, i) * share + dry.getSample(channel, i) * (1.0 - share), 1e-5);
        }
}

TEST_P(SimpleDryWetTest, OneChannelMixScalesEveryChannel)
{
    // Shares 0, 0.25, 0.5, 0.75, 1 repeating; every block is handed the same buffer from its
    // start, so sample i gets share[i % blockSize] on both channels.
    std::vector<float> share(static_cast<size_t>(blockSize()));
    for (size_t i = 0; i < share.size(); ++i)
        share[i] = static_cast<float>(i % 5) / 4.0f;

    float* channels[] = {share.data()};
    const auto out =
        mixInBlocks([&](int n) { return juce::dsp::AudioBlock<float>(channels, 1, static_cast<size_t>(n)); });

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const double m = share[static_cast<size_t>(i % blockSize())];
            ASSERT_DOUBLE_EQ(out.getSample(channel, i),
                             wet.getSample(channel, i) * m + dry.getSample(channel, i) * (1.0 - m));
        }
}

TEST_P(SimpleDryWetTest, DoublePrecisionMixBlendsPerChannel)
{
    // The left channel blends at 0.3 and the right at 0.9, both held over the whole block.
    juce::AudioBuffer<double> share(2, blockSize());
    for (int i = 0; i < blockSize(); ++i)
    {
        share.setSample(0, i, 0.3);
        share.setSample(1, i, 0.9);
    }

    const auto out = mixInBlocks(
        [&](int n) { return juce::dsp::AudioBlock<const double>(share).getSubBlock(0, static_cast<size_t>(n)); });

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto m = channel == 0 ? 0.3 : 0.9;
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_DOUBLE_EQ(out.getSample(channel, i),
                             wet.getSample(channel, i) * m + dry.getSample(channel, i) * (1.0 - m));
    }
}

TEST_P(SimpleDryWetTest, MixesOnlyAsManySamplesAsWerePushed)
{
    // A wet block longer than the dry copy keeps its unmatched tail untouched.
    auto block = juce::dsp::AudioBlock<double>(wet).getSubBlock(0, static_cast<size_t>(blockSize()));
    // Pushes half a block of dry, at least one sample, then blends a full block at 0.5: only the
    // pushed part should change.
    const auto pushed = std::max(1, blockSize() / 2);
    // `block` views `wet` itself, so the wet values are copied first to compute what to expect.
    const auto original = wet;

    dryWet.pushDrySamples(juce::dsp::AudioBlock<double>(dry).getSubBlock(0, static_cast<size_t>(pushed)));
    dryWet.mixRamp.setCurrentAndTargetValue(0.5f);
    dryWet.mixWetSamples(block, dryWet.mixRamp.getNextBlock(blockSize()));

    for (int i = 0; i < blockSize(); ++i)
    {
        const auto expected =
            i < pushed ? original.getSample(0, i) * 0.5 + dry.getSample(0, i) * 0.5 : original.getSample(0, i);
        ASSERT_DOUBLE_EQ(wet.getSample(0, i), expected) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, SimpleDryWetTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));
} // namespace

// Blending by the ramp itself gives what blending by its rendered blocks gives,
// bit for bit: while it moves, while it rests between targets (fully wet
// among them) and after a target posted from another thread; so does a stage
// that keeps its dry block only where the ramp needs it.
TEST_P(SimpleDryWetTest, BlendingByTheRampMatchesItsRenderedBlocks)
{
    SimpleDryWet<double> byBlocks;
    SimpleDryWet<double> keepingOnlyWhatIsNeeded;
    for (auto* stage : {&byBlocks, &keepingOnlyWhatIsNeeded})
        stage->prepare(test::stereoSpec(sampleRate(), blockSize()), 0.01f);
    // dryWet is prepared again so that all three stages share the 0.01 s ramp rather than the
    // fixture's 0.05 s.
    dryWet.prepare(test::stereoSpec(sampleRate(), blockSize()), 0.01f);

    auto expected = dry;
    auto actual = dry;
    auto actualKeeping = dry;
    int blockIndex = 0;
    // A new target comes every 1024 samples or every block, whichever is longer: every 16 blocks
    // at 64 samples, every block at 4096.
    const auto blocksPerStep = std::max(1, 1024 / blockSize());
    // Only whole blocks are run; a tail shorter than a block stays dry in all three buffers and is
    // compared as such.
    for (int start = 0; start + blockSize() <= dry.getNumSamples(); start += blockSize(), ++blockIndex)
    {
        const auto step = blockIndex / blocksPerStep;
        // Only a step's first block sets a target, cycling through none, 0.8, 1.0 and 0.3; -1
        // means leave the ramp alone, so it also rests between targets.
        const float target = blockIndex % blocksPerStep != 0 ? -1.0f
                             : step % 4 == 1                 ? 0.8f
                             : step % 4 == 2                 ? 1.0f
                             : step % 4 == 3                 ? 0.3f
                                                             : -1.0f;
        for (auto* stage : {&byBlocks, &dryWet, &keepingOnlyWhatIsNeeded})
        {
            // Even blocks post the target and odd ones set it directly; all three stages get the
            // same call so their ramps stay in step.
            if (target >= 0.0f && blockIndex % 2 == 0)
                stage->mixRamp.postTargetValue(target);
            else if (target >= 0.0f)
                stage->mixRamp.setTargetValue(target);
        }

        const auto n = static_cast<size_t>(blockSize());
        auto expectedBlock = juce::dsp::AudioBlock<double>(expected).getSubBlock(static_cast<size_t>(start), n);
        auto actualBlock = juce::dsp::AudioBlock<double>(actual).getSubBlock(static_cast<size_t>(start), n);
        auto keepingBlock = juce::dsp::AudioBlock<double>(actualKeeping).getSubBlock(static_cast<size_t>(start), n);
        for (auto* block : {&expectedBlock, &actualBlock, &keepingBlock})
        {
            if (block == &keepingBlock)
                keepingOnlyWhatIsNeeded.pushDrySamplesForRamp(*block);
            else
                (block == &expectedBlock ? byBlocks : dryWet).pushDrySamples(*block);
            for (size_t channel = 0; channel < block->getNumChannels(); ++channel)
                juce::FloatVectorOperations::copy(block->getChannelPointer(channel),
                                                  wet.getReadPointer(static_cast<int>(channel), start), blockSize());
        }
        // The reference renders the ramp into a block and blends by it; the other two blend
        // straight from the ramp.
        byBlocks.mixWetSamples(expectedBlock, byBlocks.mixRamp.getNextBlock(blockSize()));
        dryWet.mixWetSamplesByRamp(actualBlock);
        keepingOnlyWhatIsNeeded.mixWetSamplesByRamp(keepingBlock);
    }

    EXPECT_TRUE(test::isBitIdentical(expected, actual));
    EXPECT_TRUE(test::isBitIdentical(expected, actualKeeping));
}

// A stage that kept no dry block, because its ramp rested fully wet, hands
// back the wet block even when told a new share before the blend; the new
// share takes effect from the next block on.
TEST_P(SimpleDryWetTest, ShareToldBetweenADrylessPushAndItsBlendWaitsForTheNextBlock)
{
    // The ramp starts resting at fully wet, the case in which the stage keeps no dry block.
    dryWet.mixRamp.setCurrentAndTargetValue(1.0f);
    const auto n = static_cast<size_t>(blockSize());
    const auto runBlock = [&](size_t start, auto&& beforeTheBlend)
    {
        auto out = dry;
        auto block = juce::dsp::AudioBlock<double>(out).getSubBlock(start, n);
        dryWet.pushDrySamplesForRamp(block);
        block.copyFrom(juce::dsp::AudioBlock<double>(wet).getSubBlock(start, n));
        beforeTheBlend();
        dryWet.mixWetSamplesByRamp(block);
        return out;
    };

    const auto first = runBlock(0, [&] { dryWet.mixRamp.setTargetValue(0.0f); });
    EXPECT_TRUE(test::isBitIdentical(first.getReadPointer(0), wet.getReadPointer(0), blockSize()));
    EXPECT_TRUE(test::isBitIdentical(first.getReadPointer(1), wet.getReadPointer(1), blockSize()));

    const auto second = runBlock(n, [] {});
    const auto steps = std::floor(static_cast<double>(0.05f) * sampleRate());
    // The glide to 0 starts with the second block: its first sample carries 1 - 1/steps of wet,
    // with steps = floor(0.05 x rate), 2400 at 48 kHz, so about 0.999583.
    const auto share = 1.0 - 1.0 / steps;
    EXPECT_NEAR(second.getSample(0, blockSize()),
                wet.getSample(0, blockSize()) * share + dry.getSample(0, blockSize()) * (1.0 - share), 1e-6);
}
