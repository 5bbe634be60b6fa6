#include "dsp/modules/Color.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
Color makeColor(double sampleRate, double color, double mix)
{
    Color filter;
    filter.setMix(mix);
    filter.setColor(color);
    filter.prepare(sampleRate);
    return filter;
}

void runColor(Color& filter, juce::AudioBuffer<double>& buffer, int blockSize)
{
    test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { filter.process(block); });
}

// Settled gain (dB) of both channels at `frequency`.
double gainDb(Color& filter, double frequency, double sampleRate)
{
    return test::measureGainDb(
        [&](std::vector<double>& x)
        {
            juce::AudioBuffer<double> buffer;
            test::fillAllChannels(buffer, 2, x);
            runColor(filter, buffer, 512);
            EXPECT_TRUE(
                test::isBitIdentical(buffer.getReadPointer(0), buffer.getReadPointer(1), buffer.getNumSamples()));
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + x.size(), x.begin());
        },
        frequency, sampleRate);
}
} // namespace

TEST(Color, RestsBitForBitWhenFlat)
{
    struct Setting
    {
        double color, mix;
    };
    for (const auto& setting : {Setting{0.0, 0.0}, Setting{0.0, 0.5}, Setting{0.0, 1.0}, Setting{1.0, 0.0},
                                Setting{-0.3, 0.0}, Setting{-1.0, 0.0}})
    {
        for (const double sampleRate : test::testSampleRates())
        {
            for (const int blockSize : test::testBlockSizes())
            {
                auto filter = makeColor(sampleRate, setting.color, setting.mix);
                juce::AudioBuffer<double> buffer(2, 8192);
                auto noise = test::makeNoise<double>(8192, 1);
                noise[100] = -0.0;
                const auto sine = test::makeSine<double>(100.0, sampleRate, 8192, 0.9);
                buffer.copyFrom(0, 0, noise.data(), 8192);
                buffer.copyFrom(1, 0, sine.data(), 8192);
                const juce::AudioBuffer<double> input(buffer);
                runColor(filter, buffer, blockSize);
                EXPECT_TRUE(test::isBitIdentical(buffer, input)) << "color " << setting.color << " mix " << setting.mix
                                                                 << " at " << sampleRate << " / " << blockSize;
            }
        }
    }
}

TEST(Color, ShelfGainsAtLowMidAndHighFrequencies)
{
    struct Case
    {
        double color, mix;
        double lowMin, lowMax;   // 100 Hz
        double mid;              // 632 Hz: half the boost, where the shelf turns
        double highMin, highMax; // 16 kHz
    };
    const Case cases[] = {
        {1.0, 1.0, 0.0, 0.35, 4.5, 8.95, 9.0},   // high shelf +9 dB
        {-1.0, 1.0, 8.65, 9.0, 4.5, 0.0, 0.05},  // low shelf +9 dB
        {0.5, 0.5, 0.0, 0.1, 1.125, 2.23, 2.25}, // high shelf +2.25 dB
        {-0.5, 1.0, 4.2, 4.5, 2.25, 0.0, 0.03},  // low shelf +4.5 dB
    };
    for (const auto& c : cases)
    {
        for (const double sampleRate : test::testSampleRates())
        {
            auto filter = makeColor(sampleRate, c.color, c.mix);
            const auto what = "color " + std::to_string(c.color) + " mix " + std::to_string(c.mix) + " at " +
                              std::to_string(sampleRate);
            const double low = gainDb(filter, 100.0, sampleRate);
            const double mid = gainDb(filter, 632.0, sampleRate);
            const double high = gainDb(filter, 16000.0, sampleRate);
            EXPECT_GE(low, c.lowMin) << what;
            EXPECT_LE(low, c.lowMax) << what;
            EXPECT_NEAR(mid, c.mid, 0.01) << what;
            EXPECT_GE(high, c.highMin) << what;
            EXPECT_LE(high, c.highMax) << what;
        }
    }
}

TEST(Color, SignChangeMovesTheWholeBoostToTheOtherShelf)
{
    auto filter = makeColor(48000.0, 1.0, 1.0);
    EXPECT_EQ(filter.getHighShelfGainDb(), 9.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 0.0);

    filter.setColor(-1.0);
    EXPECT_EQ(filter.getHighShelfGainDb(), 0.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 9.0);
    EXPECT_GT(gainDb(filter, 100.0, 48000.0), 8.65);
    EXPECT_LT(gainDb(filter, 16000.0, 48000.0), 0.05);

    filter.setMix(0.5);
    EXPECT_EQ(filter.getLowShelfGainDb(), 4.5);
}

TEST(Color, ReturnsToBitExactRestAfterTheBoostIsRemoved)
{
    const double sampleRate = 44100.0;
    auto filter = makeColor(sampleRate, 1.0, 1.0);
    juce::AudioBuffer<double> warmUp;
    test::fillAllChannels(warmUp, 2, test::makeNoise<double>(4096, 2));
    runColor(filter, warmUp, 512);

    filter.setColor(0.0);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeNoise<double>(static_cast<int>(2 * sampleRate), 3));
    const juce::AudioBuffer<double> input(buffer);
    runColor(filter, buffer, 512);

    // The coefficients jump but the states carry on: the first samples still
    // differ from the input, the second second is the input itself.
    EXPECT_NE(buffer.getSample(0, 0), input.getSample(0, 0));
    const int half = buffer.getNumSamples() / 2;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(test::isBitIdentical(buffer.getReadPointer(ch, half), input.getReadPointer(ch, half), half));
}

TEST(Color, TinyOutputsBecomeExactlyZero)
{
    // Flush-to-zero is off here: the filter's own flush must keep denormals out.
    for (const double color : {1.0, -1.0, 0.0})
    {
        auto filter = makeColor(44100.0, color, 1.0);
        juce::AudioBuffer<double> buffer(2, 100000);
        buffer.clear();
        buffer.setSample(0, 0, 1e-300);
        buffer.setSample(1, 0, std::numeric_limits<double>::denorm_min());
        runColor(filter, buffer, 512);
        EXPECT_TRUE(test::isCleanSignal(buffer)) << color;
        EXPECT_EQ(buffer.getSample(1, 0), 0.0) << color;
        EXPECT_EQ(buffer.getMagnitude(50000, 50000), 0.0) << color;
    }
}

TEST(Color, PrepareClearsTheState)
{
    auto filter = makeColor(44100.0, -1.0, 1.0);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeNoise<double>(2048, 4));
    runColor(filter, buffer, 512);

    filter.prepare(96000.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 9.0);
    juce::AudioBuffer<double> silence(2, 512);
    silence.clear();
    runColor(filter, silence, 512);
    EXPECT_EQ(silence.getMagnitude(0, 512), 0.0);
}

TEST(Color, ProcessingAndRedesignDoNotAllocate)
{
    auto filter = makeColor(48000.0, 0.3, 0.8);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeSine<double>(1000.0, 48000.0, 4096));
    juce::dsp::AudioBlock<double> block(buffer);

    test::AllocationCounter allocations;
    filter.setColor(-0.7);
    filter.setMix(0.4);
    filter.process(block);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(test::isCleanSignal(buffer));
}
