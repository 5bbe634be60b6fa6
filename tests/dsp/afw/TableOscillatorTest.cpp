/*
 * Checks, for float and double, that afw::dsp::TableOscillator reproduces juce::dsp::Oscillator
 * bit for bit when both get the same generator and table size. The first test drives both through
 * 40 blocks, each 512 or 77 samples long. Frequency changes and a reset land on the same blocks
 * for both, and every sample is compared. The second test runs two TableOscillators and checks
 * that skip on one advances it exactly as addTo advances the other. It compares them only on
 * blocks where both render, including across a frequency glide.
 */
#include "dsp/afw/TableOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
            // Passing true makes both jump straight to 1.5 instead of gliding there.
            reference.setFrequency(T(1.5), true);
            oscillator.setFrequency(T(1.5), true);
        }
        if (block == 3 || block == 20)
        {
            // Without the force flag both glide toward 4.25 over the following blocks, so the
            // glide itself is compared.
            reference.setFrequency(T(4.25));
            oscillator.setFrequency(T(4.25));
        }
        if (block == 30)
        {
            reference.reset();
            oscillator.reset();
        }
        // Blocks 0, 3, 6, ... are 512 samples and the others are 77, so glides and phase carry
        // across uneven block boundaries.
        const auto length = static_cast<size_t>(block % 3 == 0 ? 512 : 77);
        // addTo adds into its buffer, so both buffers must start each block at zero for the
        // rendered values to match.
        expected.clear();
        actual.clear();
        // The sub-block limits the reference to the same length samples that addTo writes.
        auto expectedBlock = juce::dsp::AudioBlock<T>(expected).getSubBlock(0, length);
        reference.process(juce::dsp::ProcessContextReplacing<T>(expectedBlock));
        oscillator.addTo(actual.getWritePointer(0), length);
        for (size_t i = 0; i < length; ++i)
            ASSERT_EQ(actual.getSample(0, static_cast<int>(i)), expected.getSample(0, static_cast<int>(i)))
                << "block " << block << ", sample " << i;
    }
}

// Skipping a block moves the oscillator on exactly as rendering it does,
// through a frequency glide too.
TYPED_TEST(TableOscillatorTest, SkippingMovesOnAsRenderingDoes)
{
    using T = TypeParam;
    const auto generator = [](T x) { return std::sin(x); };
    const juce::dsp::ProcessSpec spec{44100.0, 256, 1};
    afw::dsp::TableOscillator<T> rendered, skipped;
    for (auto* oscillator : {&rendered, &skipped})
    {
        oscillator->initialise(generator, 4096);
        oscillator->prepare(spec);
        oscillator->setFrequency(T(2.5), true);
    }

    std::vector<T> a(256), b(256);
    for (int block = 0; block < 30; ++block)
    {
        // The glide to 0.75 starts on block 4, which the skipped oscillator skips (4 % 3 == 1).
        // Skip must therefore advance the glide as well as the phase.
        if (block == 4)
            for (auto* oscillator : {&rendered, &skipped})
                oscillator->setFrequency(T(0.75));
        std::fill(a.begin(), a.end(), T(0));
        std::fill(b.begin(), b.end(), T(0));
        rendered.addTo(a.data(), a.size());
        // The skipped oscillator renders only on every third block. b stays all zero on the other
        // blocks, so the outputs are compared only when both have rendered (blocks 0, 3, 6, ...).
        if (block % 3 == 0)
            skipped.addTo(b.data(), b.size());
        else
            skipped.skip(b.size());
        if (block % 3 == 0)
        {
            ASSERT_EQ(a, b) << "block " << block;
        }
    }
}
