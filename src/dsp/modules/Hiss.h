#pragma once

#include "dsp/ProcessWithSidechain.h"
#include "dsp/audiodev/Noise.h"

#include <array>

// Tape hiss: white noise, independent per channel, added to the signal at a
// level that rises with the fourth power of the amount (1/32, -30.1 dBFS peak,
// at full amount). Blocks of more than two channels pass untouched.
class Hiss : public ProcessWithSidechain
{
public:
    Hiss();

    // a^4 / 32, rounded to single precision.
    static double levelForAmount(float amount) noexcept;

private:
    void processInternal(juce::dsp::AudioBlock<double> block) override;
    void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) override;
    void reset() override {}
    void setMixInternal(float newAmount, float newGlobalMix) override;
    void prepareInternal(const juce::dsp::ProcessSpec& spec) override;

    // How many channels get noise: none for a block of more than two.
    int channelsToProcess(const juce::dsp::AudioBlock<double>& block) const noexcept;
    void generateNoise(int numChannels, int numSamples) noexcept;
    void addNoise(juce::dsp::AudioBlock<double> block, int numChannels, int numSamples) noexcept;

    std::array<AudioDev::Noise::White, 2> noise;
    juce::AudioBuffer<double> levelBuffer;
    juce::AudioBuffer<double> noiseBuffer;
    double level = levelForAmount(0.0f);
};
