#include "dsp/modules/Hiss.h"

#include <algorithm>

Hiss::Hiss()
    : ProcessWithSidechain(/* useAmountAsMix */ false, /* multiplyByGlobalMix */ false)
{
}

double Hiss::levelForAmount(float amount) noexcept
{
    const auto a = static_cast<double>(amount);
    return static_cast<double>(static_cast<float>(a * a * a * a * 0.03125));
}

int Hiss::channelsToProcess(const juce::dsp::AudioBlock<double>& block) const noexcept
{
    const auto channels = static_cast<int>(block.getNumChannels());
    if (channels > static_cast<int>(noise.size()))
        return 0;
    return std::min(channels, noiseBuffer.getNumChannels());
}

void Hiss::generateNoise(int numChannels, int numSamples) noexcept
{
    // Channel 0 draws its whole block first, then channel 1, each from its own
    // generator.
    for (int channel = 0; channel < numChannels; ++channel)
        noise[static_cast<size_t>(channel)].fill(noiseBuffer.getWritePointer(channel), numSamples);
}

void Hiss::addNoise(juce::dsp::AudioBlock<double> block, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::add(block.getChannelPointer(static_cast<size_t>(channel)),
                                         noiseBuffer.getReadPointer(channel), numSamples);
}

void Hiss::processInternal(juce::dsp::AudioBlock<double> block)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    generateNoise(numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::multiply(noiseBuffer.getWritePointer(channel), level, numSamples);

    addNoise(block, numChannels, numSamples);
}

void Hiss::processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                        juce::dsp::AudioBlock<const float> amountBlock)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    generateNoise(numChannels, numSamples);

    const auto* amountPerSample = amountBlock.getChannelPointer(0);
    auto* levelPerSample = levelBuffer.getWritePointer(0);
    for (int i = 0; i < numSamples; ++i)
        levelPerSample[i] = levelForAmount(amountPerSample[i]);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::multiply(noiseBuffer.getWritePointer(channel), levelPerSample, numSamples);

    addNoise(block, numChannels, numSamples);
}

void Hiss::setMixInternal(float newAmount, float /* newGlobalMix */)
{
    level = levelForAmount(newAmount);
}

void Hiss::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    const auto maximumBlockSize = static_cast<int>(spec.maximumBlockSize);
    levelBuffer.setSize(1, maximumBlockSize);
    noiseBuffer.setSize(static_cast<int>(spec.numChannels), maximumBlockSize);
}
