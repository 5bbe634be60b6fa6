#include "dsp/afw/TableOscillator.h"

#include <gtest/gtest.h>

#include <cmath>

// The oscillator stands in for juce::dsp::Oscillator with a lookup table: the
// same values to the bit, at a steady frequency, while the frequency glides
// to a new target, after a forced jump and after a reset.
template<typename T>
class TableOscillatorTest : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TableOscillatorTest, SampleTypes);

TYPED_TEST(TableOscillatorTest, GivesJuceOscillatorValuesBitForBit)
{
    using T = TypeParam;
    const auto generator = [](T x) { return std::sin(x - juce::MathConstants<T>::pi); };
    const juce::dsp::ProcessSpec spec{48000.0, 512, 1};

    juce::dsp::Oscillator<T> reference;
    reference.initialise(generator, 4096);
    reference.prepare(spec);
    afw::dsp::TableOscillator<T> oscillator;
    oscillator.initialise(generator, 4096);
    oscillator.prepare(spec);

    juce::AudioBuffer<T> expected(1, 512), actual(1, 512);
    for (int block = 0; block < 40; ++block)
    {
        if (block == 0)
        {
            reference.setFrequency(T(1.5), true);
            oscillator.setFrequency(T(1.5), true);
        }
        if (block == 3 || block == 20)
        {
            reference.setFrequency(T(4.25));
            oscillator.setFrequency(T(4.25));
        }
        if (block == 30)
        {
            reference.reset();
            oscillator.reset();
        }
        const auto length = static_cast<size_t>(block % 3 == 0 ? 512 : 77);
        expected.clear();
        actual.clear();
        auto expectedBlock = juce::dsp::AudioBlock<T>(expected).getSubBlock(0, length);
        reference.process(juce::dsp::ProcessContextReplacing<T>(expectedBlock));
        oscillator.addTo(actual.getWritePointer(0), length);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ(actual.getSample(0, static_cast<int>(i)), expected.getSample(0, static_cast<int>(i)))
                << "block " << block << ", sample " << i;
    }
}
