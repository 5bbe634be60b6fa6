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

    for (std::size_t index = 0; index < numVoices; ++index)
    {
        auto& voice = voices[index];
        if (voice.isAtRest())
        {
            voice.passAtRest(left, right, numSamples);
            continue;
        }

        // The depth glides monotonically within a run.
        const auto depthBefore = voice.getDepth();
        voice.process(left, right, numSamples);
        const auto swing = static_cast<double>(voice.getMaxDelaySamples()) * std::max(depthBefore, voice.getDepth());
        deepestSwings[index] = std::max(deepestSwings[index], swing);
    }
}

double DetuneVibrato::getLongestDelaySamples() const noexcept
{
    auto longest = 0.0;
    for (const auto swing : deepestSwings)
        longest += swing;
    return longest;
}

double DetuneVibrato::getFastestSpeedGain() const noexcept
{
    // The unipolar sine's delay changes by at most pi x rate x its swing per second.
    if (!(sampleRate > 0.0))
        return 0.0;
    auto fastest = 0.0;
    for (std::size_t index = 0; index < numVoices; ++index)
        fastest +=
            juce::MathConstants<double>::pi * std::abs(voices[index].getRate()) * deepestSwings[index] / sampleRate;
    return fastest;
}
} // namespace quorin
