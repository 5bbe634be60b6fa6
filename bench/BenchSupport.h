#pragma once

// Inputs shared by the benchmarks; the generators themselves are the tests'.

#include "support/Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace bench
{
// Two channels of the same uniform noise in -amplitude..amplitude.
inline juce::AudioBuffer<double> stereoNoise(int numSamples, std::uint32_t seed = 1, double amplitude = 1.0)
{
    const auto source = test::makeNoise<double>(numSamples, seed, amplitude);
    juce::AudioBuffer<double> buffer(2, numSamples);
    for (int channel = 0; channel < 2; ++channel)
        buffer.copyFrom(channel, 0, source.data(), numSamples);
    return buffer;
}
} // namespace bench
