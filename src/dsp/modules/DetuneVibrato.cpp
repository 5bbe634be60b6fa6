/*
 * Runs a stereo run through the three voices in series, in place. The constructor and setSpeed set
 * each voice's rate, and setRange and calculateDepth set its depth target. prepare() must come
 * first: it sizes the delays buffer shared by all voices, which caps how many samples process()
 * handles.
 */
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
    for (auto& voice : voices)
        voice.prepare(spec);
    delays.assign(spec.maximumBlockSize, 0.0);
}

void DetuneVibrato::setRange(float newRange) noexcept
{
    range = newRange;
    calculateDepth();
}

void DetuneVibrato::setSpeed(float speed) noexcept
{
    // For example, speed 1 gives factor 2, so the first voice runs at 4.8222 Hz.
    const auto factor = std::pow(2.0, static_cast<double>(speed));
    for (std::size_t i = 0; i < numVoices; ++i)
        voices[i].setRate(baseRates[i] * factor);
}

void DetuneVibrato::calculateDepth() noexcept
{
    // While inactive the target is 0 whatever the range, so every voice glides to rest.
    const float target = (active ? 1.0f : 0.0f) * range;
    for (auto& voice : voices)
        voice.setDepthTarget(static_cast<double>(target));
}

void DetuneVibrato::process(juce::dsp::AudioBlock<double> block, SampleOrigins* origins) noexcept
{
    jassert(block.getNumChannels() >= 2);

    // Samples past the prepared block size are left unprocessed.
    const auto numSamples = std::min(block.getNumSamples(), delays.size());
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);

    for (auto& voice : voices)
    {
        if (voice.isAtRest())
        {
            // A resting voice still feeds its delay line, so a later depth reads real past
            // samples.
            voice.passAtRest(left, right, numSamples);
            if (origins != nullptr)
                voice.pushResting(*origins);
            continue;
        }

        if (origins == nullptr)
        {
            voice.process(left, right, delays.data(), numSamples);
            continue;
        }
        // Only the first numSamples origins, matching the clamped run.
        auto run = origins->piece(0, numSamples);
        voice.process(left, right, delays.data(), numSamples, &run);
    }
}
} // namespace quorin
