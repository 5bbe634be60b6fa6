/*
 * Typed tests that run afw::dsp::MultiLfo in float and double and check its output values, rate,
 * phase handling, per-channel phase offset, waveform ranges and that rendering does not allocate.
 * Most tests build a unipolar LFO through the fixture, then pull its output through renderAll,
 * which calls render block by block and copies each channel into its own vector so that later
 * checks can index samples across block edges. The phase tests read getPhase after rendering and
 * compare it again after setRate and prepare.
 */
#include "dsp/afw/MultiLfo.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
template<typename T>
class MultiLfoTest : public ::testing::Test
{
protected:
    // Single precision accumulates its phase error over a long walk; the double
    // variant keeps the single-precision pi, which alone is 4e-8 off.
    static constexpr double tolerance = std::is_same_v<T, float> ? 5e-3 : 1e-6;
    // A single-precision phase walk drifts by up to a few tenths of a percent at
    // the slowest rates.
    static constexpr double rateTolerance = std::is_same_v<T, float> ? 5e-3 : 1e-5;

    // setBipolar is called before prepare, and the prepared LFO is returned by value to the
    // caller.
    static afw::dsp::MultiLfo<T> makeUnipolar(double sampleRate, int numChannels, int blockSize)
    {
        afw::dsp::MultiLfo<T> lfo;
        lfo.setBipolar(false);
        lfo.prepare({sampleRate, static_cast<juce::uint32>(blockSize), static_cast<juce::uint32>(numChannels)});
        return lfo;
    }

    // Renders numSamples values of every channel in blocks of blockSize.
    static std::vector<std::vector<T>> renderAll(afw::dsp::MultiLfo<T>& lfo, int numChannels, int numSamples,
                                                 int blockSize)
    {
        std::vector<std::vector<T>> out(static_cast<size_t>(numChannels));
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // The last block may be shorter: for 1000 samples in blocks of 512, render is asked
            // for 512 and then 488.
            const auto n = std::min(blockSize, numSamples - done);
            const auto block = lfo.render(static_cast<size_t>(n));
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    out[static_cast<size_t>(ch)].push_back(block.getSample(ch, i));
        }
        return out;
    }
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MultiLfoTest, SampleTypes);
} // namespace

TYPED_TEST(MultiLfoTest, UnipolarSineHitsItsQuarterPeriodValues)
{
    for (const double sampleRate : test::testSampleRates())
    {
        for (const int blockSize : test::testBlockSizes())
        {
            auto lfo = this->makeUnipolar(sampleRate, 2, blockSize);
            // The tests rely on a 1 Hz rate, so one period is sampleRate samples; the checked
            // indices are that period's quarters.
            const int period = static_cast<int>(sampleRate); // 1 Hz
            const auto out = this->renderAll(lfo, 2, period, blockSize);
            for (const auto& channel : out)
            {
                EXPECT_NEAR(channel[0], 0.5, this->tolerance);
                // The unipolar sine is 0.5 + 0.5·sin: it starts at 0.5, peaks at 1 a quarter
                // period in (sample 11025 at 44100 Hz) and falls to 0 at three quarters.
                EXPECT_NEAR(channel[static_cast<size_t>(period / 4)], 1.0, this->tolerance);
                EXPECT_NEAR(channel[static_cast<size_t>(period / 2)], 0.5, this->tolerance);
                EXPECT_NEAR(channel[static_cast<size_t>(3 * period / 4)], 0.0, this->tolerance);
                EXPECT_GE(*std::min_element(channel.begin(), channel.end()), TypeParam(0));
                EXPECT_LE(*std::max_element(channel.begin(), channel.end()), TypeParam(1));
            }
        }
    }
}

TYPED_TEST(MultiLfoTest, RunsAtItsRate)
{
    for (const double sampleRate : test::testSampleRates())
    {
        for (const double rate : {0.235, 2.4111, 22.37})
        {
            auto lfo = this->makeUnipolar(sampleRate, 1, 512);
            lfo.setRate(static_cast<TypeParam>(rate));
            const int numSamples = static_cast<int>(10.0 * sampleRate);
            const auto out = this->renderAll(lfo, 1, numSamples, 512)[0];

            // Upward crossings of the mid value, one per period.
            std::vector<double> crossings;
            // The loop starts at n = 1, so a crossing at sample 0 is never counted.
            for (size_t n = 1; n < out.size(); ++n)
                if (out[n - 1] < 0.5 && out[n] >= 0.5)
                    crossings.push_back(static_cast<double>(n));
            ASSERT_GE(crossings.size(), 2u);
            // The count of periods is one less than the count of crossings. At 0.235 Hz over 10 s
            // there are 2.35 periods, so only two crossings are found, about 204255 samples apart
            // at 48000 Hz: 48000 / 204255 ≈ 0.235.
            const double measuredRate = (crossings.size() - 1) * sampleRate / (crossings.back() - crossings.front());
            EXPECT_NEAR(measuredRate / rate, 1.0, this->rateTolerance) << rate << " Hz at " << sampleRate;
        }
    }
}

TYPED_TEST(MultiLfoTest, RateChangeAndRepreparationKeepThePhase)
{
    auto lfo = this->makeUnipolar(48000.0, 1, 256);
    lfo.setRate(TypeParam(3));
    this->renderAll(lfo, 1, 10000, 256);
    const auto phase = lfo.getPhase();

    lfo.setRate(TypeParam(0.5));
    EXPECT_EQ(lfo.getPhase(), phase);
    // This prepare changes both the sample rate and the channel count, and the phase must still
    // survive.
    lfo.prepare({96000.0, 128, 2});
    EXPECT_EQ(lfo.getPhase(), phase);

    // The next value continues from that phase, on every channel.
    const auto block = lfo.render(1);
    // A phase at or past pi is shifted down by 2π before taking the sine. The sine's value does
    // not change; only the argument's range does.
    const double expected = 0.5 + 0.5 * std::sin(phase >= TypeParam(juce::MathConstants<double>::pi)
                                                     ? phase - juce::MathConstants<double>::twoPi
                                                     : static_cast<double>(phase));
    EXPECT_NEAR(block.getSample(0, 0), expected, 1e-6);
    EXPECT_NEAR(block.getSample(1, 0), expected, 1e-6);
}

TYPED_TEST(MultiLfoTest, SetPhaseZeroRestarts)
{
    auto lfo = this->makeUnipolar(44100.0, 1, 64);
    this->renderAll(lfo, 1, 3000, 64);
    lfo.setPhase(TypeParam(0));
    // Phase 0 gives 0.5 + 0.5·sin 0, which is exactly 0.5, so the test can compare with exact
    // equality.
    EXPECT_EQ(lfo.render(1).getSample(0, 0), TypeParam(0.5));
}

TYPED_TEST(MultiLfoTest, SecondChannelLeadsByItsAdditionalPhase)
{
    auto lfo = this->makeUnipolar(48000.0, 2, 480);
    // A quarter period at 1 Hz and 48000 Hz is 12000 samples. For each listed n, n + 12000 stays
    // below 48000; the other branch of the index would step a full period back.
    lfo.setChannelAdditionalPhase(TypeParam(0.25));
    const auto out = this->renderAll(lfo, 2, 48000, 480);
    for (const size_t n : {size_t(0), size_t(5000), size_t(12000), size_t(30000)})
    {
        // Channel 1 at n is channel 0 a quarter period later.
        EXPECT_NEAR(out[1][n], out[0][n + 12000 < out[0].size() ? n + 12000 : n - 36000], this->tolerance) << n;
    }
    // Channel 1 starts a quarter period ahead, so its first value is 0.5 + 0.5·sin(π/2) = 1.
    EXPECT_NEAR(out[1][0], 1.0, 1e-6);
}

TYPED_TEST(MultiLfoTest, AdditionalPhaseNeedsTwoChannels)
{
    auto lfo = this->makeUnipolar(44100.0, 1, 64);
    lfo.setChannelAdditionalPhase(TypeParam(0.25));
    // With one channel, the additional phase has no effect and the first sample stays 0.5.
    EXPECT_EQ(lfo.render(1).getSample(0, 0), TypeParam(0.5));
}

TYPED_TEST(MultiLfoTest, WaveformsSpanTheirRange)
{
    using Lfo = afw::dsp::MultiLfo<TypeParam>;
    struct Case
    {
        typename Lfo::Waveform waveform;
        double atQuarter, atThreeQuarters;
    };
    for (const auto& c : {Case{Lfo::sine, 1.0, -1.0}, Case{Lfo::square, 1.0, -1.0}, Case{Lfo::triangle, 1.0, -1.0}})
    {
        Lfo lfo; // bipolar by default
        lfo.setWaveform(c.waveform);
        // A block size of 48000 lets one render call cover a whole 1 Hz period.
        lfo.prepare({48000.0, 48000, 1});
        const auto block = lfo.render(48000);
        // Samples 12000 and 36000 are the quarter and three-quarter points of the 48000-sample
        // period.
        EXPECT_NEAR(block.getSample(0, 12000), c.atQuarter, 1e-3);
        EXPECT_NEAR(block.getSample(0, 36000), c.atThreeQuarters, 1e-3);
        auto* x = block.getChannelPointer(0);
        EXPECT_GE(*std::min_element(x, x + 48000), TypeParam(-1));
        EXPECT_LE(*std::max_element(x, x + 48000), TypeParam(1));
        EXPECT_TRUE(test::isCleanSignal(x, 48000));
    }
}

TYPED_TEST(MultiLfoTest, RenderingDoesNotAllocate)
{
    auto lfo = this->makeUnipolar(44100.0, 2, 512);
    lfo.setChannelAdditionalPhase(TypeParam(0.26));
    // The counter is created after prepare and setChannelAdditionalPhase, so it counts only what
    // setRate and render do inside the loop.
    test::AllocationCounter allocations;
    for (int i = 0; i < 10; ++i)
    {
        lfo.setRate(TypeParam(i + 1));
        lfo.render(512);
    }
    EXPECT_EQ(allocations.count(), 0u);
}
