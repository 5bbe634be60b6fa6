#include "dsp/modules/Color.h"

#include <algorithm>
#include <cmath>

Color::Color() = default;

void Color::setColor(double newColor) noexcept
{
    color = newColor;
    redesign();
}

void Color::setMix(double newMix) noexcept
{
    mix = newMix;
    redesign();
}

void Color::prepare(double sampleRate) noexcept
{
    lowShelf.prepare(sampleRate);
    highShelf.prepare(sampleRate);
}

void Color::process(juce::dsp::AudioBlock<double>& block) noexcept
{
    lowShelf.process(block);
    highShelf.process(block);
}

void Color::redesign() noexcept
{
    const double boostDb = std::abs(color) * mix * maximumBoostDb;
    const bool towardsHighs = color >= 0.0;
    lowShelf.setGain(towardsHighs ? 0.0 : boostDb);
    highShelf.setGain(towardsHighs ? boostDb : 0.0);
}

Color::StereoShelf::StereoShelf(AudioDev::FilterIIR::BiquadRBJ::Type type)
    : channels{AudioDev::FilterIIR::BiquadRBJ(type, shelfFrequency, shelfQuality, 0.0, 44100.0),
               AudioDev::FilterIIR::BiquadRBJ(type, shelfFrequency, shelfQuality, 0.0, 44100.0)}
{
}

void Color::StereoShelf::setGain(double dB) noexcept
{
    for (auto& channel : channels)
        channel.setGain(dB);
}

void Color::StereoShelf::prepare(double sampleRate) noexcept
{
    for (auto& channel : channels)
        channel.prepare(sampleRate);
}

void Color::StereoShelf::process(juce::dsp::AudioBlock<double>& block) noexcept
{
    const auto numChannels = std::min(block.getNumChannels(), channels.size());
    for (size_t ch = 0; ch < numChannels; ++ch)
        channels[ch].processInPlace(block.getChannelPointer(ch), static_cast<int>(block.getNumSamples()));
}
