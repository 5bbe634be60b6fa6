/*
 * Tests EqSoloFilter: soloing a peak gives a band made of two Butterworth filters, pass and shelf
 * nodes keep their own side of the frequency, and designing and processing never allocate.
 * soloGainDbAt prepares a fresh mono filter for each probe and measures its gain at that
 * frequency.
 */
#include "dsp/eq/EqSoloFilter.h"
#include "dsp/eq/EqTestFilters.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using namespace eq_test;

double soloGainDbAt(int typeIndex, float frequency, float quality, double probe, double sampleRate = 44100.0)
{
    EqSoloFilter solo;
    solo.prepare({sampleRate, 512, 1});
    solo.design(typeIndex, frequency, quality);

    return test::measureGainDb(
        [&](std::vector<double>& signal)
        {
            // The buffer points into the vector's memory, so filtering it in place changes the
            // signal that measureGainDb reads.
            double* channels[] = {signal.data()};
            juce::AudioBuffer<double> buffer(channels, 1, static_cast<int>(signal.size()));
            test::processInBlocks(buffer, 512,
                                  [&](juce::dsp::AudioBlock<double>& block)
                                  { solo.process(juce::dsp::ProcessContextReplacing<double>(block)); });
        },
        probe, sampleRate);
}

TEST(EqSoloFilterTest, PeakPassesTheBandOfOneOverQOctavesAroundItsFrequency)
{
    EqSoloFilter solo;
    solo.prepare({44100.0, 512, 2});
    solo.design(sFilterTypesEnum::peak, 1000.0f, 1.0f);
    // Two stages: the low-pass and the high-pass that make up the band.
    EXPECT_EQ(solo.getNumStages(), 2);

    // Low-pass at 1414 Hz, high-pass at 707 Hz.
    for (const auto probe : {100.0, 707.1, 1000.0, 1414.2, 10000.0})
    {
        // The band edges are f·2^(±1/(2Q)); at Q 1 that gives 1000·√2 ≈ 1414.2 Hz and 1000/√2 ≈
        // 707.1 Hz, and their dB responses add.
        const auto expected =
            butterworthDb(1414.2135, probe, 44100.0, true) + butterworthDb(707.10678, probe, 44100.0, false);
        EXPECT_NEAR(soloGainDbAt(2, 1000.0f, 1.0f, probe), expected, 0.05) << probe << " Hz";
    }
}

// The expected response uses 1000 Hz whatever the quality, so Q 3 must not move the solo filter's
// cutoff.
TEST(EqSoloFilterTest, PassAndShelfNodesSoloTheirSideOfTheFrequency)
{
    // Low-pass and low-shelf keep what is below, high-shelf and high-pass what is above.
    for (const auto typeIndex : {0, 1, 3, 4})
        for (const auto probe : {250.0, 1000.0, 4000.0})
            EXPECT_NEAR(soloGainDbAt(typeIndex, 1000.0f, 3.0f, probe),
                        butterworthDb(1000.0, probe, 44100.0, typeIndex < 2), 0.05)
                << "type " << typeIndex << " at " << probe << " Hz";
}
TEST(EqSoloFilterTest, DesigningAndFilteringNeverAllocates)
{
    EqSoloFilter solo;
    solo.prepare({48000.0, 256, 2});
    auto buffer = test::makeBuffer(test::makeNoise<double>(256, 1));
    juce::dsp::AudioBlock<double> block(buffer);
    const juce::dsp::ProcessContextReplacing<double> context(block);

    // Counting starts only after prepare and the buffer's creation, so only design and process
    // calls are counted.
    test::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        // i % 5 goes through all five type indices, and the frequency changes each pass, so every
        // design differs from the one before.
        solo.design(i % 5, 800.0f + static_cast<float>(i), 1.5f);
        solo.process(context);
    }
    EXPECT_EQ(counter.count(), 0u);
}
} // namespace
