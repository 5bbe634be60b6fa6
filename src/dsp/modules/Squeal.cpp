#include "dsp/modules/Squeal.h"

#include <algorithm>
#include <cmath>

Squeal::Squeal()
    : AddedNoiseModule(&Squeal::levelForAmount)
{
    peakFilter.setFrequency(baseCentreFrequency);
    peakFilter.setGain(peakGainDb);
    peakFilter.setQuality(peakQuality);
    peakFilter.reset();
}

void Squeal::setSpeed(double speed) noexcept
{
    wantedFrequency = centreFrequencyForSpeed(speed);
    followPending = true;
}

void Squeal::followSpeed() noexcept
{
    if (!followPending)
        return;
    peakFilter.setFrequency(wantedFrequency);
    followPending = false;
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

void Squeal::renderNoise(juce::AudioBuffer<double>& bandBuffer, int numChannels, int numSamples) noexcept
{
    // The band moves to a new speed only at fixed points of the samples rendered, however the
    // blocks are cut and however often the speed is written: designing its response costs far
    // more than a block, and the band glides for longer than the points are apart anyway.
    for (int start = 0; start < numSamples;)
    {
        const auto intoStep = static_cast<int>(rendered % followSpacing);
        if (intoStep == 0)
            followSpeed();
        const auto length = std::min(numSamples - start, followSpacing - intoStep);
        renderBand(bandBuffer, numChannels, start, length);
        start += length;
        rendered += length;
    }
}

void Squeal::renderBand(juce::AudioBuffer<double>& bandBuffer, int numChannels, int start, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* raw = noiseBuffer.getWritePointer(channel, start);
        auto* band = bandBuffer.getWritePointer(channel, start);

        noise[static_cast<size_t>(channel)].fill(raw, numSamples);

        std::copy(raw, raw + numSamples, band);
        peakFilter.process(channel, band, numSamples);

        noiseDelay.process(channel, raw, numSamples);

        juce::FloatVectorOperations::subtract(band, raw, numSamples);
    }
}

void Squeal::prepareNoise(const juce::dsp::ProcessSpec& spec)
{
    noiseDelay.prepare(spec);

    // Designs the response for the host rate; the convolvers then start on it
    // with empty frames, in step with the freshly cleared delay line. Left to
    // glide up from silence, the filtered noise would not cancel the delayed
    // noise for the first ~100 ms and the whole noise would be heard.
    peakFilter.prepare(spec.sampleRate);
    followSpeed();
    peakFilter.reset();
    rendered = 0;
    followSpacing = std::max(1, static_cast<int>(std::lround(followSeconds * spec.sampleRate)));

    noiseBuffer.setSize(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize));
}
