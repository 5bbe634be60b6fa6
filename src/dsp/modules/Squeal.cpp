#include "dsp/modules/Squeal.h"

#include <algorithm>
#include <cmath>

Squeal::Squeal()
    : ProcessWithSidechain(/* useAmountAsMix */ false, /* multiplyByGlobalMix */ false)
{
    peakFilter.setFrequency(baseCentreFrequency);
    peakFilter.setGain(peakGainDb);
    peakFilter.setQuality(peakQuality);
    peakFilter.reset();
}

void Squeal::setSpeed(double speed) noexcept
{
    peakFilter.setFrequency(centreFrequencyForSpeed(speed));
}

void Squeal::seedNoise(std::uint64_t seed) noexcept
{
    for (size_t channel = 0; channel < noise.size(); ++channel)
        noise[channel].reseed(seed, channel);
}

double Squeal::centreFrequencyForSpeed(double speed) noexcept
{
    return baseCentreFrequency * std::exp2(speed);
}

double Squeal::levelForAmount(float amount) noexcept
{
    const auto halfAmount = 0.5 * static_cast<double>(amount);
    return static_cast<double>(static_cast<float>(halfAmount * halfAmount));
}

int Squeal::channelsToProcess(const juce::dsp::AudioBlock<double>& block) const noexcept
{
    const auto channels = static_cast<int>(block.getNumChannels());
    if (channels > static_cast<int>(noise.size()))
        return 0;
    return std::min(channels, noiseBuffer.getNumChannels());
}

void Squeal::renderBand(int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* raw = noiseBuffer.getWritePointer(channel);
        auto* band = bandBuffer.getWritePointer(channel);

        noise[static_cast<size_t>(channel)].fill(raw, numSamples);

        std::copy(raw, raw + numSamples, band);
        peakFilter.process(channel, band, numSamples);

        noiseDelay.process(channel, raw, numSamples);

        juce::FloatVectorOperations::subtract(band, raw, numSamples);
    }
}

void Squeal::addBand(juce::dsp::AudioBlock<double> block, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::add(block.getChannelPointer(static_cast<size_t>(channel)),
                                         bandBuffer.getReadPointer(channel), numSamples);
}

void Squeal::processInternal(juce::dsp::AudioBlock<double> block)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    renderBand(numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::multiply(bandBuffer.getWritePointer(channel), level, numSamples);

    addBand(block, numChannels, numSamples);
}

void Squeal::processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                          juce::dsp::AudioBlock<const float> amountBlock)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    renderBand(numChannels, numSamples);

    const auto* amountPerSample = amountBlock.getChannelPointer(0);
    auto* levelPerSample = levelBuffer.getWritePointer(0);
    for (int i = 0; i < numSamples; ++i)
        levelPerSample[i] = levelForAmount(amountPerSample[i]);

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::multiply(bandBuffer.getWritePointer(channel), levelPerSample, numSamples);

    addBand(block, numChannels, numSamples);
}

void Squeal::setMixInternal(float newAmount, float /* newGlobalMix */)
{
    level = levelForAmount(newAmount);
}

void Squeal::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    noiseDelay.prepare(spec);

    // Designs the response for the host rate; the convolvers then start on it
    // with empty frames, in step with the freshly cleared delay line. Left to
    // glide up from silence, the filtered noise would not cancel the delayed
    // noise for the first ~100 ms and the whole noise would be heard.
    peakFilter.prepare(spec.sampleRate);
    peakFilter.reset();

    const auto maximumBlockSize = static_cast<int>(spec.maximumBlockSize);
    levelBuffer.setSize(1, maximumBlockSize);
    noiseBuffer.setSize(static_cast<int>(spec.numChannels), maximumBlockSize);
    bandBuffer.setSize(static_cast<int>(spec.numChannels), maximumBlockSize);
}
