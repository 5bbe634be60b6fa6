#include "dsp/afw/WholeSampleDelay.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

// For finite samples the ring gives what JUCE's interpolating line set to the
// same whole delay gives, bit for bit, over blocks shorter and longer than the
// delay; a delay of 0 passes the samples through.
TEST(WholeSampleDelay, IsJuceLineAtAWholeDelay)
{
    for (const int delay : {0, 1, 7, 1535})
    {
        juce::dsp::DelayLine<double, juce::dsp::DelayLineInterpolationTypes::Linear> reference(std::max(delay, 1));
        afw::dsp::WholeSampleDelay ring(delay);
        const juce::dsp::ProcessSpec spec{48000.0, 4096, 2};
        reference.prepare(spec);
        reference.setDelay(static_cast<double>(delay));
        ring.prepare(spec);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto input = test::makeNoise(9000, static_cast<std::uint32_t>(channel + 1));
            auto output = input;
            for (size_t start = 0, length = 3; start < input.size(); start += length, length = length * 5 % 3001 + 1)
            {
                length = std::min(length, input.size() - start);
                ring.process(channel, output.data() + start, static_cast<int>(length));
            }
            for (size_t i = 0; i < input.size(); ++i)
            {
                reference.pushSample(channel, input[i]);
                ASSERT_EQ(output[i], reference.popSample(channel)) << "delay " << delay << ", sample " << i;
            }
        }
    }
}
