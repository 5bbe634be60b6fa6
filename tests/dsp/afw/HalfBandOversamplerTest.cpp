/*
 * Checks that afw::dsp::HalfBandOversampler reproduces JUCE's half-band equiripple FIR oversampler
 * bit for bit and processes without allocating. A JUCE reference runs beside it on the same input.
 * Both go up, the same tanh shaping runs on each oversampled block, and both come down into
 * separate buffers that are compared channel by channel. The second test also checks that an
 * oversampler used before initProcessing hands back an empty oversampled block.
 */
#include "dsp/afw/HalfBandOversampler.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using JuceOversampling = juce::dsp::Oversampling<double>;

// Two channels, `stages` doublings, maximum quality and fractional latency, so the latency
// compared with EXPECT_EQ below must match to the fraction.
std::unique_ptr<JuceOversampling> makeJuceOversampler(size_t stages)
{
    auto oversampler =
        std::make_unique<JuceOversampling>(2, stages, JuceOversampling::filterHalfBandFIREquiripple, true, false);
    oversampler->setUsingIntegerLatency(false);
    return oversampler;
}

// Something nonlinear to do at the oversampled rate, so that what comes down
// is not just what went up.
void shape(juce::dsp::AudioBlock<double> block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* x = block.getChannelPointer(channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = std::tanh(3.0 * x[i]);
    }
}

// Any difference in channel count or length fails at once; otherwise every channel must match bit
// for bit.
bool sameBits(const juce::dsp::AudioBlock<double>& a, const juce::dsp::AudioBlock<double>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (size_t channel = 0; channel < a.getNumChannels(); ++channel)
        if (!test::isBitIdentical(a.getChannelPointer(channel), b.getChannelPointer(channel),
                                  static_cast<int>(a.getNumSamples())))
            return false;
    return true;
}
} // namespace

// It stands in for JUCE's maximum-quality half-band equiripple oversampler:
// the same latency and, going up and coming down, the same bits, over blocks
// of changing length (also shorter than the filters), resets in between and
// a block of one channel (right after a reset, so that the channel it leaves
// out must come up empty, however long the blocks before it were).
TEST(HalfBandOversampler, GivesJuceOversamplingOutputBitForBit)
{
    // The longest length in the block list below; both oversamplers are prepared for it.
    constexpr int maximumBlock = 300;
    // Factors 1, 2, 4, 8 and 16.
    for (size_t stages = 0; stages <= 4; ++stages)
    {
        auto reference = makeJuceOversampler(stages);
        afw::dsp::HalfBandOversampler oversampler(2, stages);
        EXPECT_EQ(oversampler.getLatencyInSamples(), reference->getLatencyInSamples()) << stages << " stages";
        EXPECT_EQ(oversampler.getOversamplingFactor(), reference->getOversamplingFactor());

        reference->initProcessing(maximumBlock);
        oversampler.initProcessing(maximumBlock);

        juce::AudioBuffer<double> input(2, maximumBlock), expected(2, maximumBlock), actual(2, maximumBlock);
        int blockIndex = 0;
        for (const int length : {1, 7, 300, 64, 3, 255, 300, 2, 129, 300})
        {
            ++blockIndex;
            // Block 4 (64 samples) follows blocks of 1, 7 and 300 samples, and block 6 (255
            // samples) follows one of 3, so each reset comes after history has built up.
            if (blockIndex == 4 || blockIndex == 6)
            {
                reference->reset();
                oversampler.reset();
            }
            const auto channels = blockIndex == 4 ? 1 : 2;
            const auto left = test::makeNoise(length, static_cast<std::uint32_t>(blockIndex), 0.9);
            const auto right = test::makeSine(1234.0, 48000.0, length, 0.7, blockIndex);
            input.copyFrom(0, 0, left.data(), length);
            input.copyFrom(1, 0, right.data(), length);
            auto in = juce::dsp::AudioBlock<double>(input)
                          .getSubsetChannelBlock(0, static_cast<size_t>(channels))
                          .getSubBlock(0, static_cast<size_t>(length));

            // The returned blocks view each oversampler's own oversampled storage, so shaping them
            // in place changes what processSamplesDown reads next.
            auto upExpected = reference->processSamplesUp(in);
            auto upActual = oversampler.processSamplesUp(in);
            ASSERT_TRUE(sameBits(upExpected, upActual)) << stages << " stages, block " << blockIndex << " going up";

            shape(upExpected);
            shape(upActual);

            // Output views sized to this block's channels and length, so in block 4 only channel 0
            // is written.
            auto outExpected = juce::dsp::AudioBlock<double>(expected)
                                   .getSubsetChannelBlock(0, in.getNumChannels())
                                   .getSubBlock(0, in.getNumSamples());
            auto outActual = juce::dsp::AudioBlock<double>(actual)
                                 .getSubsetChannelBlock(0, in.getNumChannels())
                                 .getSubBlock(0, in.getNumSamples());
            reference->processSamplesDown(outExpected);
            oversampler.processSamplesDown(outActual);
            ASSERT_TRUE(sameBits(outExpected, outActual))
                << stages << " stages, block " << blockIndex << " coming down";
        }
    }
}

TEST(HalfBandOversampler, ProcessesWithoutAllocatingAndIsSilentBeforePreparation)
{
    afw::dsp::HalfBandOversampler oversampler(2, 3);
    juce::AudioBuffer<double> buffer(2, 64);
    buffer.clear();
    juce::dsp::AudioBlock<double> block(buffer);
    // Unprepared, the oversampler returns an empty block rather than touching unallocated storage.
    EXPECT_EQ(oversampler.processSamplesUp(block).getNumSamples(), 0u);

    oversampler.initProcessing(64);
    // Created after initProcessing, so only processing is counted.
    const test::AllocationCounter allocations;
    auto up = oversampler.processSamplesUp(block);
    // 64 samples times the factor 8 of three stages.
    EXPECT_EQ(up.getNumSamples(), 512u);
    oversampler.processSamplesDown(block);
    EXPECT_EQ(allocations.count(), 0u);
}
