/*
 * Keeps a dry copy of each piece in a ring per channel and, once the piece is processed, writes
 * over it the processed output, the dry input read `delay` samples back, or a linear mix of the
 * two. keepInput() advances writePosition and records keptSamples, and delayedInput() counts back
 * from both, so applyTo() must follow the keepInput() of the same piece. glidePosition carries the
 * mix across pieces, moving one step per sample towards 0 or glideLength.
 */
#include "plugin/BypassGlide.h"

#include "dsp/Invariant.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorin
{
void BypassGlide::prepare(double sampleRate, int latency, int maximumBlockSize)
{
    delay = std::max(0, latency);
    // The oldest sample a piece reads lies `delay` samples before the piece, which the ring must
    // still hold when the whole piece has been written.
    ringSize = delay + std::max(1, maximumBlockSize);
    for (auto& channel : ring)
        channel.assign(static_cast<size_t>(ringSize), 0.0f);
    // 0.01 s at 48000 Hz is 480 samples; at least 1, so the share below never divides by zero.
    glideLength = std::max(1, static_cast<int>(std::lround(glideSeconds * sampleRate)));
    reset();
}

void BypassGlide::reset() noexcept
{
    for (auto& channel : ring)
        std::fill(channel.begin(), channel.end(), 0.0f);
    writePosition = 0;
    keptSamples = 0;
    startsSettled = true;
}

BypassGlide::KeptPiece BypassGlide::keepInput(const juce::AudioBuffer<float>& main, int start, int numSamples) noexcept
{
    // A longer piece would overwrite samples it has yet to read.
    VORNALT_INVARIANT(numSamples <= ringSize - delay);
    // A negative length keeps nothing.
    keptSamples = std::clamp(numSamples, 0, ringSize - delay);

    for (int channel = 0; channel < maximumChannels; ++channel)
    {
        auto* destination = ring[static_cast<size_t>(channel)].data();
        const auto* source = channel < main.getNumChannels() ? main.getReadPointer(channel, start) : nullptr;
        // In at most two runs: up to the ring's end, then from its start.
        for (int done = 0; done < keptSamples;)
        {
            const auto position = (writePosition + done) % ringSize;
            const auto run = std::min(keptSamples - done, ringSize - position);
            if (source != nullptr)
                std::copy_n(source + done, run, destination + position);
            else
                std::fill_n(destination + position, run, 0.0f);
            done += run;
        }
    }
    writePosition = (writePosition + keptSamples) % ringSize;
    return {start, keptSamples};
}

float BypassGlide::delayedInput(int channel, int i) const noexcept
{
    // The piece's first sample lies keptSamples before writePosition, and its dry partner `delay`
    // further back. Since keptSamples + delay never exceeds ringSize, one wrap suffices: ring 576,
    // writePosition 100, 512 kept, delay 64, i 0 gives -476, hence 100.
    auto position = writePosition - keptSamples + i - delay;
    if (position < 0)
        position += ringSize;
    return ring[static_cast<size_t>(channel)][static_cast<size_t>(position)];
}

void BypassGlide::applyTo(juce::AudioBuffer<float>& main, KeptPiece piece, bool bypassed) noexcept
{
    const auto start = piece.start();
    const auto numSamples = piece.numSamples();
    const auto channels = std::min(main.getNumChannels(), maximumChannels);
    const auto target = bypassed ? glideLength : 0;

    // After reset() the first piece jumps straight to its target, fully bypassed or fully
    // processed.
    if (std::exchange(startsSettled, false))
        glidePosition = target;

    if (isSteady(bypassed))
    {
        // A steady processed path leaves the samples untouched.
        if (bypassed)
            for (int channel = 0; channel < channels; ++channel)
            {
                auto* samples = main.getWritePointer(channel, start);
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = delayedInput(channel, i);
            }
        return;
    }

    const auto step = bypassed ? 1 : -1;
    const auto length = static_cast<float>(glideLength);
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = main.getWritePointer(channel, start);
        // Every channel restarts from the same glidePosition, so all follow one ramp.
        auto position = glidePosition;
        for (int i = 0; i < numSamples; ++i)
        {
            // Stepped before mixing: with glideLength 480, a switch to bypass from 0 makes the
            // first sample 1/480 dry and the 480th fully dry, and later samples stay there.
            if (position != target)
                position += step;
            // Divided, not multiplied by an inverse, so that the ends are 0 and 1 exactly.
            const auto dryShare = static_cast<float>(position) / length;
            samples[i] = samples[i] * (1.0f - dryShare) + delayedInput(channel, i) * dryShare;
        }
    }
    // Advances by the whole piece, clamped at the target, matching where each channel's loop
    // ended.
    glidePosition = bypassed ? std::min(glidePosition + numSamples, target) : std::max(glidePosition - numSamples, 0);
}
} // namespace quorin
