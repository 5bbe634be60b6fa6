/*
 * Tests afw::dsp::Vibrato<double>, a delay whose length follows an LFO scaled by a depth that is
 * given as one value or per sample. Most tests recover the delay by passing a ramp through and
 * reading n - y[n], with runVibrato feeding the buffer in blocks at a fixed depth. They pin the
 * longest delay for a length in ms, bit-exact pass-through at depth 0, the raised-sine swing
 * between 0 and depth times the longest delay, and per-sample depth scaling. They also cover what
 * re-preparing keeps and clears, and processing without allocation. The last test checks that a
 * stereo run with shared depths matches ChannelByChannelVibrato, in samples and in sample origins.
 */
#include "dsp/afw/Vibrato.h"
#include "dsp/origins/SampleOrigins.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Vibrato = afw::dsp::Vibrato<double>;

juce::dsp::ProcessSpec stereoSpec(double sampleRate, int blockSize)
{
    // Always two channels, to match the stereo buffers every test builds.
    return {sampleRate, static_cast<juce::uint32>(blockSize), 2};
}

// A ramp x[n] = n passes a linearly interpolating delay unchanged in shape, so the
// delay of every output sample can be read off as n - y[n].
juce::AudioBuffer<double> makeRamp(int numSamples)
{
    // Both channels carry the same ramp, so each channel's delay can be read and checked.
    juce::AudioBuffer<double> ramp(2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < numSamples; ++n)
            ramp.setSample(ch, n, static_cast<double>(n));
    return ramp;
}

// Each block is processed in place with the same scalar depth.
void runVibrato(Vibrato& vibrato, juce::AudioBuffer<double>& buffer, int blockSize, float depth)
{
    test::processInBlocks(buffer, blockSize,
                          [&](juce::dsp::AudioBlock<double>& block)
                          {
                              juce::dsp::ProcessContextReplacing<double> context(block);
                              vibrato.process(context, depth);
                          });
}
// A stereo vibrato that runs its channels one after the other, each on its
// own row of delays (the LFO scaled by the depth and the longest delay), its
// samples and their origins through the same two lines.
class ChannelByChannelVibrato
{
public:
    ChannelByChannelVibrato(float lfoRate, std::size_t longestDelay, const juce::dsp::ProcessSpec& spec)
        : longest(static_cast<float>(longestDelay))
    {
        // Bipolar is off to match the vibrato's swing, which the delay test shows running from 0
        // up to depth times the longest delay.
        lfo.setBipolar(false);
        lfo.setRate(lfoRate);
        lfo.prepare(spec);
        // The delay line and the origin line both get the capacity the vibrato reports, passed in
        // as longestDelay.
        line.setMaximumDelayInSamples(static_cast<int>(longestDelay));
        line.prepare(spec);
        originLine.prepare(static_cast<int>(longestDelay), spec.numChannels);
    }

    void process(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<const float> depth,
                 quorin::SampleOrigins& origins)
    {
        const auto numSamples = static_cast<int>(block.getNumSamples());
        // One LFO render per block; its rows are turned into delays in place below.
        auto delays = lfo.render(block.getNumSamples());
        // Channel 0 runs through the whole block before channel 1 starts, the order the
        // shared-depth vibrato must reproduce.
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            auto* row = delays.getChannelPointer(channel);
            // Scaled by the depth first and then by the longest delay, each a rounded float
            // product; the outputs are compared bit for bit, so a different order can show.
            juce::FloatVectorOperations::multiply(row, depth.getChannelPointer(channel), numSamples);
            juce::FloatVectorOperations::multiply(row, longest, numSamples);
            originLine.processWith(line, channel, block.getChannelPointer(channel), row, numSamples, origins);
        }
    }

private:
    float longest;
    afw::dsp::MultiLfo<float> lfo;
    afw::dsp::LinearDelayLine<double> line;
    quorin::OriginLine originLine;
};

// Whether two rows of origins hold the same values, none where the other has none.
bool sameOrigins(const double* a, const double* b, std::size_t numSamples)
{
    // NaN never equals itself, so a NaN in both rows is taken as a match.
    for (std::size_t i = 0; i < numSamples; ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}
} // namespace

TEST(Vibrato, LongestDelayInSamples)
{
    struct Case
    {
        std::size_t ms;
        double sampleRate;
        std::size_t samples;
    };
    // The count is rounded down: 15 ms at 44100 Hz is 661.5 samples and gives 661, and 27 ms gives
    // 1190.7 and 1190.
    for (const auto& c : {Case{15, 44100.0, 661}, Case{20, 44100.0, 882}, Case{27, 44100.0, 1190},
                          Case{15, 48000.0, 720}, Case{20, 48000.0, 960}, Case{27, 48000.0, 1296}})
    {
        Vibrato vibrato(c.ms);
        vibrato.prepare(stereoSpec(c.sampleRate, 512));
        EXPECT_EQ(vibrato.getMaxDelaySamples(), c.samples) << c.ms << " ms at " << c.sampleRate;
    }
}

TEST(Vibrato, DepthZeroPassesTheSignalBitForBit)
{
    for (const double sampleRate : test::testSampleRates())
    {
        for (const int blockSize : test::testBlockSizes())
        {
            Vibrato vibrato(27);
            // The LFO runs at 5 Hz, so only the zero depth keeps the delay at zero.
            vibrato.getLfo().setRate(5.0f);
            vibrato.prepare(stereoSpec(sampleRate, blockSize));
            juce::AudioBuffer<double> buffer;
            test::fillAllChannels(buffer, 2, test::makeNoise<double>(8192, 9));
            juce::AudioBuffer<double> input(buffer);
            runVibrato(vibrato, buffer, blockSize, 0.0f);
            EXPECT_TRUE(test::isBitIdentical(buffer, input)) << sampleRate << " / " << blockSize;
        }
    }
}

TEST(Vibrato, DelaySwingsBetweenZeroAndDepthTimesTheLongestDelay)
{
    for (const double sampleRate : {44100.0, 48000.0})
    {
        for (const float depth : {1.0f, 0.5f})
        {
            Vibrato vibrato(20); // LFO at its constructed 1 Hz
            vibrato.prepare(stereoSpec(sampleRate, 256));
            // One period of the LFO at 1 Hz; two periods are run.
            const int period = static_cast<int>(sampleRate);
            auto buffer = makeRamp(2 * period);
            runVibrato(vibrato, buffer, 256, depth);

            // For example, 20 ms at 48000 Hz is 960 samples, so depth 0.5 gives a range of 480.
            const double range = depth * static_cast<double>(vibrato.getMaxDelaySamples());
            auto delayAt = [&](int ch, int n) { return n - buffer.getSample(ch, n); };
            for (int ch = 0; ch < 2; ++ch)
            {
                // Second period, so that the ramp has filled the line.
                double lowest = range, highest = 0.0;
                for (int n = period; n < 2 * period; ++n)
                {
                    const double delay = delayAt(ch, n);
                    lowest = std::min(lowest, delay);
                    highest = std::max(highest, delay);
                    // The single-precision LFO drifts a little from the ideal sine.
                    const double ideal = range * (0.5 + 0.5 * std::sin(test::twoPi * n / sampleRate));
                    // The tolerance is 0.5 % of the range, 2.4 samples in that example; ASSERT
                    // stops at the first miss instead of reporting thousands.
                    ASSERT_NEAR(delay, ideal, 0.005 * range) << n;
                }
                // The extremes must reach both ends of the range to within 0.05 samples.
                EXPECT_NEAR(highest, range, 0.05);
                EXPECT_NEAR(lowest, 0.0, 0.05);
            }
        }
    }
}

TEST(Vibrato, DepthBlockScalesTheDelayPerSample)
{
    const double sampleRate = 48000.0;
    const int blockSize = 480;
    Vibrato constant(15), perSample(15);
    constant.prepare(stereoSpec(sampleRate, blockSize));
    perSample.prepare(stereoSpec(sampleRate, blockSize));

    // 4 × 480 + 20000 samples span many blocks.
    auto a = makeRamp(4 * blockSize + 20000);
    auto b = a;
    // A constant depth block gives exactly the scalar result.
    juce::AudioBuffer<float> depth(2, blockSize);
    depth.clear();
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(depth.getWritePointer(ch), 0.75f, blockSize);
    runVibrato(constant, a, blockSize, 0.75f);
    test::processInBlocks(b, blockSize,
                          [&](juce::dsp::AudioBlock<double>& block)
                          {
                              juce::dsp::ProcessContextReplacing<double> context(block);
                              perSample.process(context, juce::dsp::AudioBlock<const float>(depth));
                          });
    // The per-sample path fed a constant 0.75 must round exactly as the scalar path does.
    EXPECT_TRUE(test::isBitIdentical(a, b));

    // A ramped depth scales the LFO's swing sample by sample.
    Vibrato ramped(15);
    // The phase is set before prepare; the re-prepare test shows that prepare keeps it.
    ramped.getLfo().setPhase(juce::MathConstants<float>::pi / 2.0f); // LFO at its peak
    ramped.prepare(stereoSpec(sampleRate, blockSize));
    auto ramp = makeRamp(2000 + blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            depth.setSample(ch, i, static_cast<float>(i) / blockSize);
    juce::dsp::AudioBlock<double> whole(ramp);
    // The 2000-sample head runs at depth 0 and fills the 720-sample line with ramp values, so the
    // tail can read up to 720 samples back.
    auto tail = whole.getSubBlock(2000, static_cast<size_t>(blockSize));
    auto head = whole.getSubBlock(0, 2000);
    ramped.getLfo().setRate(0.0f); // hold the peak
    for (int done = 0; done < 2000; done += blockSize)
    {
        auto part = head.getSubBlock(static_cast<size_t>(done), static_cast<size_t>(std::min(blockSize, 2000 - done)));
        juce::dsp::ProcessContextReplacing<double> context(part);
        ramped.process(context, 0.0f);
    }
    juce::dsp::ProcessContextReplacing<double> context(tail);
    ramped.process(context, juce::dsp::AudioBlock<const float>(depth));
    for (int i = 0; i < blockSize; ++i)
    {
        const int n = 2000 + i;
        // For example, i = 240 expects 240 / 480 × 720 = 360 samples of delay; only channel 1 is
        // checked.
        const double expected = static_cast<float>(i) / blockSize * static_cast<double>(ramped.getMaxDelaySamples());
        EXPECT_NEAR(n - ramp.getSample(1, n), expected, 0.01) << i;
    }
}

TEST(Vibrato, RepreparingKeepsThePhaseAndEmptiesTheLine)
{
    Vibrato vibrato(27);
    vibrato.getLfo().setRate(2.0f);
    vibrato.prepare(stereoSpec(44100.0, 512));
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeNoise<double>(5000, 1));
    runVibrato(vibrato, buffer, 512, 1.0f);
    const float phase = vibrato.getLfo().getPhase();

    // At 48000 Hz the 27 ms line becomes 1296 samples, while the LFO phase must stay where the
    // 44100 Hz run left it.
    vibrato.prepare(stereoSpec(48000.0, 512));
    EXPECT_EQ(vibrato.getLfo().getPhase(), phase);
    EXPECT_EQ(vibrato.getMaxDelaySamples(), 1296u);

    juce::AudioBuffer<double> silence(2, 512);
    silence.clear();
    runVibrato(vibrato, silence, 512, 1.0f);
    // Zero magnitude shows that none of the earlier noise survived re-preparing.
    EXPECT_EQ(silence.getMagnitude(0, 512), 0.0);
}

TEST(Vibrato, ProcessingIsCleanAndDoesNotAllocate)
{
    Vibrato vibrato(27);
    // 96 kHz with the fastest flutter base rate, the most samples per second and the fastest
    // swing.
    vibrato.getLfo().setRate(5.5917f);
    vibrato.prepare(stereoSpec(96000.0, 512));
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeSine<double>(1000.0, 96000.0, 96000));

    // The counter spans only processing; prepare and filling the buffer happen before it.
    test::AllocationCounter allocations;
    runVibrato(vibrato, buffer, 512, 1.0f);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(test::isCleanSignal(buffer));
    EXPECT_LE(buffer.getMagnitude(0, buffer.getNumSamples()), 1.0 + 1e-9);
}

// A side-chain hands every channel the same depths; the vibrato then reads
// both channels as one pair. That must give the samples and origins of
// running the channels one after the other, also where a block starts on a
// depth that leaves the delay before it in force (negative, not a number).
TEST(Vibrato, ChannelsSharingTheirDepthsRunAsOneChannelAfterTheOther)
{
    constexpr float lfoRate = 5.5917f;
    constexpr int numSamples = 6000;
    for (const double sampleRate : test::testSampleRates())
    {
        for (const int blockSize : test::testBlockSizes())
        {
            const auto spec = stereoSpec(sampleRate, blockSize);
            Vibrato vibrato(27);
            vibrato.getLfo().setRate(lfoRate);
            vibrato.prepare(spec);
            // The reference is built with the vibrato's own capacity and rate, so any difference
            // lies in how channels are run.
            ChannelByChannelVibrato reference(lfoRate, vibrato.getMaxDelaySamples(), spec);

            juce::AudioBuffer<double> audio(2, numSamples);
            // Seeds 3 and 4 give each channel its own noise, so mixing the channels up would show.
            for (int channel = 0; channel < 2; ++channel)
                audio.copyFrom(channel, 0,
                               test::makeNoise<double>(numSamples, 3 + static_cast<unsigned>(channel)).data(),
                               numSamples);
            auto expected = audio;

            quorin::SampleOriginsBuffer origins, expectedOrigins;
            // Both origin buffers hold one block at a time.
            origins.prepare(static_cast<std::size_t>(blockSize));
            expectedOrigins.prepare(static_cast<std::size_t>(blockSize));
            juce::AudioBuffer<float> depth(2, blockSize);

            for (int start = 0, blockIndex = 0; start < numSamples; start += blockSize, ++blockIndex)
            {
                const auto length = std::min(blockSize, numSamples - start);
                // A depth that sweeps up and down; every third block starts
                // on one that holds the delay, every sixth on not a number.
                for (int i = 0; i < length; ++i)
                {
                    // The sweep alone runs from 0.5 - 0.6 = -0.1 to 1.1. Blocks 1, 7, 13 and so on
                    // start on three NaNs, and blocks 4, 10, 16 and so on start on three values of
                    // -0.25.
                    auto value = 0.5f + 0.6f * std::sin(0.001f * static_cast<float>(start + i));
                    if (blockIndex % 3 == 1 && i < 3)
                        value = blockIndex % 6 == 1 ? std::numeric_limits<float>::quiet_NaN() : -0.25f;
                    depth.setSample(0, i, value);
                    depth.setSample(1, i, value);
                }

                for (auto* buffer : {&origins, &expectedOrigins})
                {
                    // Both buffers start each block identically, so their origins can be compared
                    // value for value after processing.
                    buffer->startBlock(start, static_cast<std::size_t>(length));
                    // Channel 1 from a span of input samples a little later.
                    auto& view = buffer->block();
                    for (std::size_t i = 0; i < view.size(); ++i)
                        view.include(1, i, view.earliest(1)[i] + 0.25, view.latest(1)[i] + 0.75);
                }

                const auto depthBlock =
                    juce::dsp::AudioBlock<const float>(depth).getSubBlock(0, static_cast<std::size_t>(length));
                auto block = juce::dsp::AudioBlock<double>(audio).getSubBlock(static_cast<std::size_t>(start),
                                                                              static_cast<std::size_t>(length));
                juce::dsp::ProcessContextReplacing<double> context(block);
                vibrato.process(context, depthBlock, &origins.block());
                reference.process(juce::dsp::AudioBlock<double>(expected).getSubBlock(static_cast<std::size_t>(start),
                                                                                      static_cast<std::size_t>(length)),
                                  depthBlock, expectedOrigins.block());

                for (std::size_t channel = 0; channel < 2; ++channel)
                {
                    const auto size = static_cast<std::size_t>(length);
                    // ASSERT stops the loops at the first block whose origins differ and reports
                    // its rate, size, channel and start.
                    ASSERT_TRUE(
                        sameOrigins(origins.block().earliest(channel), expectedOrigins.block().earliest(channel),
                                    size) &&
                        sameOrigins(origins.block().latest(channel), expectedOrigins.block().latest(channel), size))
                        << sampleRate << " / " << blockSize << ", channel " << channel << ", from " << start;
                }
            }
            // The samples are compared once, after every block has run through both paths.
            EXPECT_TRUE(test::isBitIdentical(audio, expected)) << sampleRate << " / " << blockSize;
        }
    }
}
