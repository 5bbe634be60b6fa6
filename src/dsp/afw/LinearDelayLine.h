#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace afw
{
namespace dsp
{
// A multi-channel delay line with linear interpolation between neighbouring
// samples. It gives, sample for sample and bit for bit, what
// juce::dsp::DelayLine<SampleType, Linear> gives when each channel pushes one
// sample and then pops one (the only way this product uses a delay line), but
// walks whole blocks with the positions held in registers instead of two
// integer divisions per sample.
//
// Every delay is clamped to 0..getMaximumDelayInSamples(); a delay of d reads
// the sample pushed d samples before the current one (0: the current one). A
// negative delay or one that is not a number reads at 0 (JUCE's line keeps its
// previous delay instead; no caller here ever passes one).
template<typename SampleType>
class LinearDelayLine
{
public:
    explicit LinearDelayLine(int maximumDelayInSamples = 0) { setMaximumDelayInSamples(maximumDelayInSamples); }

    // Resizes the line (at least 4 samples of storage) and empties it; may
    // allocate, so never on the audio thread.
    void setMaximumDelayInSamples(int maximumDelayInSamples)
    {
        jassert(maximumDelayInSamples >= 0);
        totalSize = std::max(4, maximumDelayInSamples + 1);
        buffer.setSize(buffer.getNumChannels(), totalSize, false, false, true);
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    // One line per channel of the specification, empty.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        jassert(spec.numChannels > 0);
        buffer.setSize(static_cast<int>(spec.numChannels), totalSize, false, false, true);
        positions.resize(spec.numChannels);
        reset();
    }

    void reset() noexcept
    {
        std::fill(positions.begin(), positions.end(), 0);
        buffer.clear();
    }

    // Pushes each sample of `samples` into the channel and replaces it by the
    // line's output at the delay of that sample (one delay per sample).
    template<typename DelayType>
    void process(int channel, SampleType* samples, const DelayType* delays, int numSamples) noexcept
    {
        auto* line = buffer.getWritePointer(channel);
        auto position = positions[static_cast<size_t>(channel)];

        for (int i = 0; i < numSamples; ++i)
        {
            line[position] = samples[i];
            samples[i] = read(line, position, static_cast<SampleType>(delays[i]));
            position = position == 0 ? totalSize - 1 : position - 1;
        }

        positions[static_cast<size_t>(channel)] = position;
    }

    // The same with one delay for the whole run.
    void process(int channel, SampleType* samples, SampleType delay, int numSamples) noexcept
    {
        auto* line = buffer.getWritePointer(channel);
        auto position = positions[static_cast<size_t>(channel)];

        for (int i = 0; i < numSamples; ++i)
        {
            line[position] = samples[i];
            samples[i] = read(line, position, delay);
            position = position == 0 ? totalSize - 1 : position - 1;
        }

        positions[static_cast<size_t>(channel)] = position;
    }

    // One sample: pushes x into the channel and returns the output at `delay`.
    SampleType processSample(int channel, SampleType x, SampleType delay) noexcept
    {
        process(channel, &x, delay, 1);
        return x;
    }

private:
    // The newest sample sits at `position`; older ones follow at rising
    // indices, wrapping at the end of the storage.
    SampleType read(const SampleType* line, int position, SampleType delay) const noexcept
    {
        const auto clamped =
            delay > SampleType(0) ? std::min(delay, static_cast<SampleType>(totalSize - 1)) : SampleType(0);
        // Truncation is the floor here: the delay is not negative.
        const auto whole = static_cast<int>(clamped);
        const auto fraction = clamped - static_cast<SampleType>(whole);

        // position and whole are both below totalSize: one wrap at most.
        auto index1 = position + whole;
        if (index1 >= totalSize)
            index1 -= totalSize;
        auto index2 = index1 + 1;
        if (index2 == totalSize)
            index2 = 0;

        const auto value1 = line[index1];
        const auto value2 = line[index2];
        return value1 + fraction * (value2 - value1);
    }

    juce::AudioBuffer<SampleType> buffer;
    std::vector<int> positions; // where each channel writes its next sample
    int totalSize = 4;
};
} // namespace dsp
} // namespace afw
