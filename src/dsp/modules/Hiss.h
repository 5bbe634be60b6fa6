#pragma once

#include "dsp/audiodev/Noise.h"
#include "dsp/modules/AddedNoiseModule.h"

#include <array>
#include <cstdint>

// Tape hiss: white noise, independent per channel, added to the signal at a
// level that rises with the fourth power of the amount (1/32, -30.1 dBFS peak,
// at full amount). Blocks of more than two channels pass untouched.
class Hiss : public AddedNoiseModule
{
public:
    Hiss();

    // a^4 / 32, rounded to single precision.
    static double levelForAmount(float amount) noexcept;

    // Puts both channels' noise on fixed sequences of their own, the same in
    // every run, instead of the clock-seeded ones each module starts with.
    void seedNoise(std::uint64_t seed) noexcept;

private:
    void renderNoise(juce::AudioBuffer<double>& out, int numChannels, int numSamples) noexcept override;
    void prepareNoise(const juce::dsp::ProcessSpec&) override {}

    std::array<AudioDev::Noise::White, maximumChannels> noise;
};
