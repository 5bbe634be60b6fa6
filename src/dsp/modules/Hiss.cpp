/*
 * Supplies per-channel white noise to AddedNoiseModule, which scales it by levelForAmount.
 */
#include "dsp/modules/Hiss.h"

void Hiss::seedNoise(std::uint64_t seed) noexcept
{
    // Each channel's index goes with the seed, so the two channels' sequences differ.
    for (size_t channel = 0; channel < noise.size(); ++channel)
        noise[channel].reseed(seed, channel);
}

Hiss::Hiss()
    : AddedNoiseModule(&Hiss::levelForAmount)
{
}

double Hiss::levelForAmount(float amount) noexcept
{
    const auto a = static_cast<double>(amount);
    // At amount 1 this gives 0.03125; at amount 0.5 it gives 0.0625 x 0.03125 = 0.001953125.
    return static_cast<double>(static_cast<float>(a * a * a * a * 0.03125));
}

void Hiss::renderNoise(juce::AudioBuffer<double>& out, int numChannels, int numSamples) noexcept
{
    // Channel 0 draws its whole block first, then channel 1, each from its own
    // generator.
    for (int channel = 0; channel < numChannels; ++channel)
        noise[static_cast<size_t>(channel)].fill(out.getWritePointer(channel), numSamples);
}
