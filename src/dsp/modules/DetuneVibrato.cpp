#include "dsp/modules/DetuneVibrato.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
DetuneVibrato::DetuneVibrato()
{
    for (std::size_t i = 0; i < numVoices; ++i)
        voices[i].setRate(baseRates[i]);
}

void DetuneVibrato::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    for (auto& voice : voices)
        voice.prepare(spec);
}

void DetuneVibrato::setRange(float newRange) noexcept
{
    range = newRange;
    calculateDepth();
}

void DetuneVibrato::setSpeed(float speed) noexcept
{
    const auto factor = std::pow(2.0, static_cast<double>(speed));
    for (std::size_t i = 0; i < numVoices; ++i)
        voices[i].setRate(baseRates[i] * factor);
}

void DetuneVibrato::calculateDepth() noexcept
{
    const float target = (active ? 1.0f : 0.0f) * range;
    for (auto& voice : voices)
        voice.setDepthTarget(static_cast<double>(target));
}

void DetuneVibrato::process(juce::dsp::AudioBlock<double> block) noexcept
{
    jassert(block.getNumChannels() >= 2);

    const auto numSamples = block.getNumSamples();
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);

    longestDelaySamples = 0.0;
    fastestSpeedGain = 0.0;
    for (auto& voice : voices)
    {
        if (voice.isAtRest())
        {
            voice.passAtRest(left, right, numSamples);
            continue;
        }

        const auto depthBefore = voice.getDepth();
        auto lfo = voice.renderLfo(numSamples);
        voice.process(left, right, lfo.getChannelPointer(0), numSamples);

        // The depth glides monotonically within a block; the unipolar sine's
        // delay changes by at most pi x rate x its swing per second.
        const auto swing = static_cast<double>(voice.getMaxDelaySamples()) * std::max(depthBefore, voice.getDepth());
        longestDelaySamples += swing;
        if (sampleRate > 0.0)
            fastestSpeedGain += juce::MathConstants<double>::pi * std::abs(voice.getRate()) * swing / sampleRate;
    }
}
} // namespace quorin
