#include "dsp/afw/LinearDelayLine.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
using JuceLine = juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear>;

juce::dsp::ProcessSpec spec(int channels)
{
    return {48000.0, 512, static_cast<juce::uint32>(channels)};
}
} // namespace

// The line stands in for JUCE's linear delay line: every output sample must be
// the same bits, for delays that sweep the whole line (wrapping the storage at
// every read position), sit on whole samples, reach past the end or are
// negative or not a number (the previous delay stays in force, across
// channels too).
TEST(LinearDelayLine, GivesJuceLinearDelayLineOutputBitForBit)
{
    struct Case
    {
        const char* name;
        int maximumDelay;
        double lowest, highest; // range of the random delays
    };
    for (const auto& c : {Case{"sweep", 700, 0.0, 700.0}, Case{"short line", 2, 0.0, 2.0},
                          Case{"past the ends", 100, -5.0, 130.0}, Case{"empty line", 0, 0.0, 3.0}})
    {
        JuceLine reference(c.maximumDelay);
        afw::dsp::LinearDelayLine<double> line(c.maximumDelay);
        reference.prepare(spec(2));
        line.prepare(spec(2));

        std::mt19937 random(3);
        std::uniform_real_distribution<double> delayOf(c.lowest, c.highest);
        const auto input = test::makeNoise(5000, 9);
        std::vector<double> delays(input.size());
        for (auto& d : delays)
            d = random() % 5 == 0 ? std::round(delayOf(random)) : delayOf(random);
        if (c.lowest < 0.0)
            for (size_t i = 0; i < delays.size(); i += 97)
                delays[i] = std::numeric_limits<double>::quiet_NaN();

        for (int channel = 0; channel < 2; ++channel)
        {
            auto output = input;
            // Blocks of varying length, so that the positions carry over.
            for (size_t start = 0, length = 1; start < output.size(); start += length, length = length * 3 % 257 + 1)
            {
                length = std::min(length, output.size() - start);
                line.process(channel, output.data() + start, delays.data() + start, static_cast<int>(length));
            }

            for (size_t i = 0; i < input.size(); ++i)
            {
                reference.pushSample(channel, input[i]);
                const auto expected = reference.popSample(channel, delays[i]);
                ASSERT_EQ(output[i], expected) << c.name << ", channel " << channel << ", sample " << i;
            }
        }
    }
}

TEST(LinearDelayLine, FixedDelayAndResetMatchJuce)
{
    JuceLine reference(1535);
    afw::dsp::LinearDelayLine<double> line(1535);
    reference.prepare(spec(1));
    line.prepare(spec(1));
    reference.setDelay(1102.5);

    const auto input = test::makeSine(440.0, 48000.0, 4000);
    for (const bool resetFirst : {false, true})
    {
        if (resetFirst)
        {
            reference.reset();
            line.reset();
        }
        auto output = input;
        line.process(0, output.data(), 1102.5, static_cast<int>(output.size()));
        for (size_t i = 0; i < input.size(); ++i)
        {
            reference.pushSample(0, input[i]);
            ASSERT_EQ(output[i], reference.popSample(0)) << "sample " << i;
        }
    }

    EXPECT_EQ(line.getMaximumDelayInSamples(), reference.getMaximumDelayInSamples());
    EXPECT_EQ(line.processSample(0, 1.0, 0.0), 1.0);
}

// Two channels run in one pass, on shared delays (read as one pair) or on a
// delay each (written as one pair): the same bits as JUCE's line run channel
// by channel, over blocks of changing length.
TEST(LinearDelayLine, StereoInOnePassMatchesJuce)
{
    struct Case
    {
        const char* name;
        bool ownDelays;
        int maximumDelay;
        float highest;
    };
    const Case cases[] = {
        {"shared delays", false, 700, 720.0f},
        {"a delay each", true, 700, 720.0f},
        {"a delay each, short line", true, 2, 3.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JuceLine reference(c.maximumDelay);
        afw::dsp::LinearDelayLine<double> line(c.maximumDelay);
        reference.prepare(spec(2));
        line.prepare(spec(2));

        std::mt19937 random(8);
        std::uniform_real_distribution<float> delayOf(0.0f, c.highest);
        const auto left = test::makeNoise(6000, 1);
        const auto right = test::makeSine(300.0, 48000.0, 6000, 0.8);
        std::vector<float> leftDelays(left.size());
        std::vector<float> rightDelays(left.size());
        for (size_t i = 0; i < left.size(); ++i)
        {
            leftDelays[i] = delayOf(random);
            rightDelays[i] = c.ownDelays ? delayOf(random) : leftDelays[i];
        }

        auto outLeft = left;
        auto outRight = right;
        for (size_t start = 0, length = 5; start < left.size(); start += length, length = length * 7 % 601 + 1)
        {
            length = std::min(length, left.size() - start);
            if (c.ownDelays)
                line.processStereo(outLeft.data() + start, outRight.data() + start, leftDelays.data() + start,
                                   rightDelays.data() + start, static_cast<int>(length));
            else
                line.processStereo(outLeft.data() + start, outRight.data() + start, leftDelays.data() + start,
                                   static_cast<int>(length));
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto& input = channel == 0 ? left : right;
                const auto& output = channel == 0 ? outLeft : outRight;
                const auto& delays = channel == 0 ? leftDelays : rightDelays;
                for (size_t i = start; i < start + length; ++i)
                {
                    reference.pushSample(channel, input[i]);
                    ASSERT_EQ(output[i], reference.popSample(channel, static_cast<double>(delays[i])))
                        << "channel " << channel << ", sample " << i;
                }
            }
        }
    }
}
