#pragma once

#include "dsp/afw/LanePair.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>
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
// integer divisions per sample. The channels of one position lie side by side,
// so two channels that share their delays are read as one pair.
//
// Every delay is clamped to 0..getMaximumDelayInSamples(); a delay of d reads
// the sample pushed d samples before the current one (0: the current one). As
// in JUCE's line, one delay is in force for all channels: a delay that is
// negative or not a number leaves the previous one in force.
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
        line.assign(static_cast<size_t>(totalSize * numChannels), SampleType(0));
        reset();
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    // One empty line for each channel the host plays.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        jassert(spec.numChannels > 0);
        numChannels = static_cast<int>(spec.numChannels);
        line.assign(static_cast<size_t>(totalSize * numChannels), SampleType(0));
        positions.resize(spec.numChannels);
        reset();
    }

    // Empties the line; the delay in force stays.
    void reset() noexcept
    {
        std::fill(positions.begin(), positions.end(), 0);
        std::fill(line.begin(), line.end(), SampleType(0));
    }

    // Pushes each sample of `samples` into the channel and replaces it by the
    // line's output at the delay of that sample (one delay per sample).
    template<typename DelayType>
    void process(int channel, SampleType* samples, const DelayType* delays, int numSamples) noexcept
    {
        process(channel, samples, delays, numSamples, noFollower);
    }

    // The same, telling `follow(i, position, index1, index2, fraction)` after
    // each sample where it was written and between which two positions it
    // was read back: a line of something else that travels with the samples
    // reads at the same places in the same pass.
    template<typename DelayType, typename Follower>
    void process(int channel, SampleType* samples, const DelayType* delays, int numSamples, Follower&& follow) noexcept
    {
        // Held in locals: the stores below may alias the members as far as
        // the compiler knows, which would fetch them again for every sample.
        const Channel lane{line.data() + channel, numChannels};
        const auto size = totalSize;
        const auto longest = static_cast<SampleType>(size - 1);
        auto position = positions[static_cast<size_t>(channel)];
        auto delay = current;

        for (int i = 0; i < numSamples; ++i)
        {
            lane.at(position) = samples[i];
            delay = delayWithin(static_cast<SampleType>(delays[i]), delay, longest);
            const auto [index1, index2] = indicesWithin(position, delay, size);
            samples[i] = between(lane, index1, index2, delay.fraction);
            follow(static_cast<size_t>(i), position, index1, index2, delay.fraction);
            position = position == 0 ? size - 1 : position - 1;
        }

        positions[static_cast<size_t>(channel)] = position;
        current = delay;
    }

    // The same with one delay for the whole run.
    void process(int channel, SampleType* samples, SampleType newDelay, int numSamples) noexcept
    {
        const Channel lane{line.data() + channel, numChannels};
        const auto size = totalSize;
        auto position = positions[static_cast<size_t>(channel)];
        current = delayFor(newDelay, current);
        const auto delay = current;

        for (int i = 0; i < numSamples; ++i)
        {
            lane.at(position) = samples[i];
            const auto [index1, index2] = indicesWithin(position, delay, size);
            samples[i] = between(lane, index1, index2, delay.fraction);
            position = position == 0 ? size - 1 : position - 1;
        }

        positions[static_cast<size_t>(channel)] = position;
    }

    // Both channels of a two-channel line with the same delay per sample: the
    // same output as processing channel 0 and then channel 1 with `delays`
    // (for delays that are not negative), both channels read as one pair.
    template<typename DelayType>
    void processStereo(SampleType* left, SampleType* right, const DelayType* delays, int numSamples) noexcept
    {
        if constexpr (std::is_same_v<SampleType, double>)
        {
            if (channelsInStep())
            {
                processStereo(left, right, delays, numSamples, noFollower);
                return;
            }
        }

        process(0, left, delays, numSamples);
        process(1, right, delays, numSamples);
    }

    // Whether both channels of a two-channel line write at the same position,
    // as they do when they always run together: they can be read as one pair.
    bool channelsInStep() const noexcept { return numChannels == 2 && positions[0] == positions[1]; }

    // processStereo() for a double line whose channels are in step, telling
    // `follow` of each sample's write and read as process() does.
    template<typename DelayType, typename Follower>
    void processStereo(SampleType* left, SampleType* right, const DelayType* delays, int numSamples,
                       Follower&& follow) noexcept
    {
        static_assert(std::is_same_v<SampleType, double>, "pairs are read for double lines only");
        jassert(channelsInStep());
        // Held in locals, as in process(); the positions as wide as an
        // address, so that none is widened again for every sample.
        auto* const pairs = line.data();
        const std::ptrdiff_t size = totalSize;
        const auto longest = static_cast<SampleType>(size - 1);
        std::ptrdiff_t position = positions[0];
        auto delay = current;

        for (int i = 0; i < numSamples; ++i)
        {
            storePair(pairs + 2 * position, pairOf(left[i], right[i]));
            delay = delayWithin(static_cast<SampleType>(delays[i]), delay, longest);

            const auto [index1, index2] = indicesWithin(position, delay, size);
            const auto value1 = loadPair(pairs + 2 * index1);
            const auto value2 = loadPair(pairs + 2 * index2);
            const DoublePair y = value1 + delay.fraction * (value2 - value1);
            left[i] = y[0];
            right[i] = y[1];
            follow(static_cast<size_t>(i), position, index1, index2, delay.fraction);

            position = position == 0 ? size - 1 : position - 1;
        }

        positions[0] = positions[1] = static_cast<int>(position);
        current = delay;
    }

    // Both channels of a two-channel double line whose channels are in step,
    // each with delays of its own: the same output as processing channel 0
    // with `leftDelays` and then channel 1 with `rightDelays` (for delays that
    // are not negative), the pair of samples written in one store. `follow`
    // hears of each sample's write and of both channels' reads,
    // follow(i, position, left, right), each a Read.
    struct Read
    {
        std::ptrdiff_t index1;
        std::ptrdiff_t index2;
        SampleType fraction;
    };

    template<typename DelayType, typename Follower>
    void processStereo(SampleType* left, SampleType* right, const DelayType* leftDelays, const DelayType* rightDelays,
                       int numSamples, Follower&& follow) noexcept
    {
        static_assert(std::is_same_v<SampleType, double>, "pairs are written for double lines only");
        jassert(channelsInStep());
        // Held in locals, as in the shared-delay pass above.
        auto* const pairs = line.data();
        const std::ptrdiff_t size = totalSize;
        const auto longest = static_cast<SampleType>(size - 1);
        std::ptrdiff_t position = positions[0];
        auto leftDelay = current;
        auto rightDelay = current;

        for (int i = 0; i < numSamples; ++i)
        {
            storePair(pairs + 2 * position, pairOf(left[i], right[i]));
            leftDelay = delayWithin(static_cast<SampleType>(leftDelays[i]), leftDelay, longest);
            rightDelay = delayWithin(static_cast<SampleType>(rightDelays[i]), rightDelay, longest);

            const auto [left1, left2] = indicesWithin(position, leftDelay, size);
            const auto [right1, right2] = indicesWithin(position, rightDelay, size);
            left[i] = between(pairs[2 * left1], pairs[2 * left2], leftDelay.fraction);
            right[i] = between(pairs[2 * right1 + 1], pairs[2 * right2 + 1], rightDelay.fraction);
            follow(static_cast<size_t>(i), position, Read{left1, left2, leftDelay.fraction},
                   Read{right1, right2, rightDelay.fraction});

            position = position == 0 ? size - 1 : position - 1;
        }

        positions[0] = positions[1] = static_cast<int>(position);
        current = rightDelay;
    }

    // The same without a follower, falling back on one channel after the
    // other when the channels are not in step.
    template<typename DelayType>
    void processStereo(SampleType* left, SampleType* right, const DelayType* leftDelays, const DelayType* rightDelays,
                       int numSamples) noexcept
    {
        if constexpr (std::is_same_v<SampleType, double>)
        {
            if (channelsInStep())
            {
                processStereo(left, right, leftDelays, rightDelays, numSamples,
                              [](size_t, std::ptrdiff_t, const Read&, const Read&) noexcept {});
                return;
            }
        }

        process(0, left, leftDelays, numSamples);
        process(1, right, rightDelays, numSamples);
    }

    // Where a channel's next run starts: the position its next sample is
    // written at and the delay in force, of storage `size` positions long.
    struct Cursor
    {
        int position = 0;
        int whole = 0;
        SampleType fraction = 0;
        int size = 4;
    };

    Cursor cursor(int channel) const noexcept
    {
        return {positions[static_cast<size_t>(channel)], current.whole, current.fraction, totalSize};
    }

    // Pushes a run of samples into both channels of a two-channel line without
    // reading it: the line afterwards is what processStereo() leaves, and the
    // samples stay as they are.
    void pushStereo(const SampleType* left, const SampleType* right, int numSamples) noexcept
    {
        jassert(numChannels == 2);
        pushEach(0, numSamples, [left](int i) { return left[i]; });
        pushEach(1, numSamples, [right](int i) { return right[i]; });
    }

    // Pushes `numSamples` samples into one channel without reading it, the i-th
    // given by `sampleAt(i)`: the line afterwards is what process() leaves.
    template<typename SampleAt>
    void pushEach(int channel, int numSamples, SampleAt&& sampleAt) noexcept
    {
        const Channel lane{line.data() + channel, numChannels};
        auto position = positions[static_cast<size_t>(channel)];
        for (int i = 0; i < numSamples; ++i)
        {
            lane.at(position) = sampleAt(i);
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
    static constexpr auto noFollower = [](size_t, int, int, int, SampleType) noexcept {};

    // A delay split into whole samples and the fraction between them.
    struct Delay
    {
        int whole = 0;
        SampleType fraction = 0;
    };

    // One channel's samples in the interleaved storage.
    struct Channel
    {
        SampleType* first;
        int stride;

        SampleType& at(int position) const noexcept { return first[position * stride]; }
    };

    Delay delayFor(SampleType newDelay, Delay previous) const noexcept
    {
        return delayWithin(newDelay, previous, static_cast<SampleType>(totalSize - 1));
    }

    // delayFor() for a line whose longest delay is `longest`.
    static Delay delayWithin(SampleType newDelay, Delay previous, SampleType longest) noexcept
    {
        if (!(newDelay >= SampleType(0)))
            return previous;

        const auto clamped = std::min(newDelay, longest);
        // Truncation is the floor here: the delay is not negative.
        const auto whole = static_cast<int>(clamped);
        return {whole, clamped - static_cast<SampleType>(whole)};
    }

    // The newest sample sits at `position`; older ones follow at rising
    // positions, wrapping at the end of storage `size` positions long.
    // Returns the positions of the two samples around the delay.
    template<typename Index>
    static std::pair<Index, Index> indicesWithin(Index position, Delay delay, Index size) noexcept
    {
        // position and the whole delay are both below size: one wrap at most.
        auto index1 = position + delay.whole;
        if (index1 >= size)
            index1 -= size;
        auto index2 = index1 + 1;
        if (index2 == size)
            index2 = 0;
        return {index1, index2};
    }

    // The sample `fraction` of the way from the one at index1 to the one at index2.
    static SampleType between(const Channel& lane, int index1, int index2, SampleType fraction) noexcept
    {
        return between(lane.at(index1), lane.at(index2), fraction);
    }

    static SampleType between(SampleType value1, SampleType value2, SampleType fraction) noexcept
    {
        return value1 + fraction * (value2 - value1);
    }

    std::vector<SampleType> line; // positions x channels, the channels of a position side by side
    std::vector<int> positions;   // where each channel writes its next sample
    int numChannels = 1;
    int totalSize = 4;
    Delay current;
};
} // namespace dsp
} // namespace afw
