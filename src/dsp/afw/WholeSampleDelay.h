#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace afw
{
namespace dsp
{
// A delay of a fixed whole number of samples per channel: a ring of that many
// samples that a block passes through with a few copies instead of a read and
// a write per sample. For finite samples it gives exactly what an
// interpolating delay line set to the same whole delay gives (the neighbour's
// weight is then 0).
class WholeSampleDelay
{
public:
    explicit WholeSampleDelay(int delayInSamples)
        : delay(std::max(0, delayInSamples))
    {
    }

    // One empty ring per channel; may allocate, so never on the audio thread.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        rings.setSize(static_cast<int>(spec.numChannels), std::max(1, delay), false, false, true);
        positions.assign(spec.numChannels, 0);
        reset();
    }

    void reset() noexcept
    {
        rings.clear();
        std::fill(positions.begin(), positions.end(), 0);
    }

    // Replaces the channel's samples by the ones `delay` samples earlier.
    void process(int channel, double* samples, int numSamples) noexcept
    {
        if (delay == 0)
            return;

        auto* ring = rings.getWritePointer(channel);
        auto& position = positions[static_cast<size_t>(channel)];

        for (int done = 0; done < numSamples;)
        {
            // Swap a stretch of the block with the ring's oldest samples.
            const auto stretch = std::min(numSamples - done, delay - position);
            std::swap_ranges(samples + done, samples + done + stretch, ring + position);
            done += stretch;
            position += stretch;
            if (position == delay)
                position = 0;
        }
    }

    int getDelayInSamples() const noexcept { return delay; }

private:
    int delay;
    juce::AudioBuffer<double> rings;
    std::vector<int> positions;
};
} // namespace dsp
} // namespace afw
