/*
 * Tests the one-pole smoother over doubles: its coefficient, the time to close a step to 1 %,
 * exact arrival at the target, zero-time jumps and that init keeps the current value.
 */
#include "dsp/audiodev/Smoothing.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

using Smoother = AudioDev::Smoothing::SmootherGeneric<double>;

TEST(SmootherGeneric, CoefficientsAtConstructionAndAfterInit)
{
    Smoother twentyMs(20.0), fiftyMs(50.0);
    // These values equal 1 - 0.01^(1 / (time x 44100)): 20 ms is 882 steps, giving about
    // 0.0052075.
    EXPECT_DOUBLE_EQ(twentyMs.getCoefficient(), 0.005207482243159367);
    EXPECT_DOUBLE_EQ(fiftyMs.getCoefficient(), 0.0020862561103415223);

    fiftyMs.init(48000.0);
    fiftyMs.init(44100.0);
    // The last init decides: after 48 kHz and then 44.1 kHz the coefficient equals the constructed
    // one.
    EXPECT_DOUBLE_EQ(fiftyMs.getCoefficient(), 0.0020862561103415223);
}

TEST(SmootherGeneric, StepLeavesOnePercentAfterItsTime)
{
    for (const double timeMs : {5.0, 20.0, 50.0})
    {
        for (const double sampleRate : test::testSampleRates())
        {
            Smoother smoother(timeMs);
            smoother.init(sampleRate);
            // The step count is rounded: 5 ms at 44.1 kHz is 220.5 steps, run as 221, which the
            // tolerance allows for.
            const int steps = static_cast<int>(std::lround(timeMs * 0.001 * sampleRate));
            double value = 0.0;
            for (int i = 0; i < steps; ++i)
                value = smoother.getNextValue(1.0);
            EXPECT_NEAR(1.0 - value, 0.01, 2e-4) << timeMs << " ms at " << sampleRate;

            // The approach is monotonic and never overshoots.
            Smoother fresh(timeMs);
            fresh.init(sampleRate);
            double previous = 0.0;
            for (int i = 0; i < steps; ++i)
            {
                const double v = fresh.getNextValue(1.0);
                ASSERT_GT(v, previous);
                ASSERT_LT(v, 1.0);
                previous = v;
            }
        }
    }
}

TEST(SmootherGeneric, SnapsExactlyOntoTheTarget)
{
    Smoother smoother(20.0);
    smoother.init(48000.0);
    const double target = 0.123456789;
    int steps = 0;
    // Counts steps until the output equals the target exactly, capped at a million so a smoother
    // that never arrives fails instead of looping.
    while (smoother.getNextValue(target) != target && steps < 1000000)
        ++steps;
    EXPECT_EQ(smoother.getCurrentValue(), target);
    EXPECT_LT(steps, 1000000);
    // And stays there.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(smoother.getNextValue(target), target);
}

TEST(SmootherGeneric, ZeroTimeJumps)
{
    Smoother smoother(0.0);
    smoother.init(44100.0);
    EXPECT_EQ(smoother.getCoefficient(), 1.0);
    EXPECT_EQ(smoother.getNextValue(0.7), 0.7);
    EXPECT_DOUBLE_EQ(smoother.getNextValue(-0.3), -0.3);
}

TEST(SmootherGeneric, InitKeepsTheCurrentValue)
{
    Smoother smoother(20.0);
    for (int i = 0; i < 100000; ++i)
        smoother.getNextValue(0.5);
    ASSERT_EQ(smoother.getCurrentValue(), 0.5);
    smoother.init(96000.0);
    EXPECT_EQ(smoother.getCurrentValue(), 0.5);
    // The first step after init moves on normally instead of snapping.
    const double next = smoother.getNextValue(1.0);
    // At 96 kHz, 20 ms is 1920 steps and a coefficient of about 0.0024, so one step toward 1 moves
    // 0.5 to about 0.5012.
    EXPECT_GT(next, 0.5);
    EXPECT_LT(next, 0.51);
}
