/*
 * Checks that Harm mixes each sample with a copy rounded to a grid of 2^(8 - 6·amount) steps per
 * unit, weighting the rounded copy by the amount and the input by one minus it. Each parameterised
 * test prepares a settled module, runs a marked sine through it in host-sized blocks and compares
 * every output sample with that formula worked out here. Side-chain modulation is checked the same
 * way, per sample. A separate test holds Harm's own rounding to std::round bit for bit.
 */
#include "dsp/modules/Harm.h"

#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace
{
// Rounds to the nearest multiple of 1/steps, halves away from zero as std::round does: with steps
// 4, 0.375 becomes 1.5, then 2, then 0.5.
double quantise(double x, double steps)
{
    return std::round(x * steps) / steps;
}

class HarmTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    juce::dsp::ProcessSpec spec() const { return test::stereoSpec(sampleRate(), blockSize()); }

    // A sine with a few exact values in front that sit on or between grid points.
    juce::AudioBuffer<double> makeInput() const
    {
        // Four blocks plus 300 samples, so the run ends on a partial block whenever the block size
        // does not divide 300.
        auto signal = test::makeSine<double>(211.0, sampleRate(), 4 * blockSize() + 300, 0.9);
        // At four steps the grid's rounding boundaries lie at odd multiples of 0.125: 0.124 and
        // -0.126 sit just on either side of one, so 0.124 rounds to 0 and -0.126 to -0.25.
        const double marks[] = {0.3, 0.375, -0.375, 1.0, -1.0, 0.0, 0.124, -0.126};
        for (size_t i = 0; i < std::size(marks); ++i)
            signal[i] = marks[i];
        return test::makeBuffer(signal);
    }
};

TEST_P(HarmTest, FullAmountLeavesOnlyTheQuarterGrid)
{
    Harm harm;
    test::prepareSettled(harm, spec(), 1.0f);

    auto audio = makeInput();
    const auto input = audio;
    test::runModule(harm, audio, blockSize());

    // At amount 1 the dry share is zero: 0.3·4 = 1.2 rounds to 1, giving 0.25, and ±0.375·4 = ±1.5
    // rounds away from zero to ±2, giving ±0.5.
    EXPECT_EQ(audio.getSample(0, 0), 0.25);
    EXPECT_EQ(audio.getSample(0, 1), 0.5);
    EXPECT_EQ(audio.getSample(0, 2), -0.5);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ(audio.getSample(channel, i), quantise(input.getSample(channel, i), 4.0)) << i;
}

TEST_P(HarmTest, AmountSetsBothTheGridAndTheQuantisedShare)
{
    for (const auto amount : {0.5f, 0.25f, 0.8f})
    {
        SCOPED_TRACE(amount);
        Harm harm;
        test::prepareSettled(harm, spec(), amount);

        auto audio = makeInput();
        const auto input = audio;
        test::runModule(harm, audio, blockSize());

        // Amount 0.5 gives 2^5 = 32 steps; amount 0.25 gives 2^6.5, a grid that is not whole.
        const auto steps = std::exp2(8.0 - 6.0 * amount);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto x = input.getSample(channel, i);
                ASSERT_NEAR(audio.getSample(channel, i), amount * quantise(x, steps) + (1.0 - amount) * x, 1e-12);
            }
        EXPECT_TRUE(test::isCleanSignal(audio));
    }
    EXPECT_EQ(Harm::stepsForAmount(0.5), 32.0);
}

TEST_P(HarmTest, SideChainModulationQuantisesPerSample)
{
    // Amount 0 with +0.4 of modulation: grid 2^(8 - 2.4) steps, quantised share 0.4.
    Harm harm;
    test::prepareSettled(harm, spec(), 0.0f, 1.0f, true, 0.4f);

    auto audio = makeInput();
    const auto input = audio;
    test::runModule(harm, audio, blockSize(), 0.4f);

    const auto share = static_cast<double>(0.4f);
    const auto dryShare = static_cast<double>(1.0f - 0.4f); // formed in single precision
    // 2^(8 - 2.4) = 2^5.6, about 48.5 steps.
    const auto steps = std::exp2(8.0 - 6.0 * share);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto x = input.getSample(channel, i);
            ASSERT_NEAR(audio.getSample(channel, i), share * quantise(x, steps) + dryShare * x, 1e-12);
        }
}

TEST_P(HarmTest, SideChainAmountStepsWithinABlockAsSampleBySample)
{
    // Every step of the amount, the grid too.
    EXPECT_TRUE(test::followsSteppedModulationAsSampleBySample<Harm>(spec(), 0.5f, blockSize()));
}

TEST_P(HarmTest, SilenceStaysSilentAndWholeGridsKeepFullScale)
{
    // Amounts whose step count is a whole number (256, 128, 32, 4) keep +-1.0 on
    // the grid; silence stays silent at any amount.
    for (const auto amount : {0.0f, 1.0f / 6.0f, 0.5f, 1.0f, 0.1f, 0.77f})
    {
        SCOPED_TRACE(amount);
        Harm harm;
        test::prepareSettled(harm, spec(), amount);

        // ±1.0 are put in only on whole grids, where ±steps is already whole and rounds back to
        // ±1.0; everything else is zero, which rounds to zero at any amount.
        const auto steps = Harm::stepsForAmount(static_cast<double>(amount));
        const bool wholeGrid = steps == std::round(steps);
        std::vector<double> signal(static_cast<size_t>(2 * blockSize() + 5), 0.0);
        if (wholeGrid)
        {
            signal[3] = 1.0;
            signal.back() = -1.0;
        }
        auto audio = test::makeBuffer(signal);
        const auto input = audio;
        test::runModule(harm, audio, blockSize());

        // Bit-identical rather than near: zeros and on-grid full scale must come back exactly.
        EXPECT_TRUE(test::isBitIdentical(audio, input));
    }
}

// Every test above runs at each pairing of test sample rate and block size.
INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, HarmTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));
} // namespace

// The grid rounding stands in for std::round: the same bits for halves either
// way, the numbers just beside them, signed zeros, the grid's range and what
// lies beyond it.
TEST(HarmRounding, IsStdRoundBitForBit)
{
    // Hand-picked values; the loop below adds each half from -1999.5 to 2000.5, the doubles just
    // on either side of it, and multiples of 0.37 and of 1e-9.
    std::vector<double> values{0.0,
                               -0.0,
                               0.5,
                               -0.5,
                               1.5,
                               -2.5,
                               0.49999999999999994,
                               -0.49999999999999994,
                               4503599627370495.5,
                               4503599627370496.0,
                               1e300,
                               -1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()};
    for (int k = -2000; k <= 2000; ++k)
    {
        const double half = k + 0.5;
        for (const double v : {half, std::nextafter(half, -1e9), std::nextafter(half, 1e9), k * 0.37, k * 1e-9})
            values.push_back(v);
    }
    // A fixed seed keeps the 100000 random values the same on every run.
    std::mt19937 random(4);
    std::uniform_real_distribution<double> anywhere(-300.0, 300.0);
    for (int i = 0; i < 100000; ++i)
        values.push_back(anywhere(random));

    for (const double x : values)
    {
        const double expected = std::round(x);
        const double actual = Harm::roundHalfAwayFromZero(x);
        // memcmp compares bits, so 0.0 and -0.0 count as different; NaN passes whenever both are
        // NaN, whatever their bits.
        ASSERT_TRUE(std::memcmp(&expected, &actual, sizeof(double)) == 0 ||
                    (std::isnan(expected) && std::isnan(actual)))
            << "round(" << x << ") = " << expected << ", got " << actual;
    }
}
