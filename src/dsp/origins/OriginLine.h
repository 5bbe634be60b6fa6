#pragma once

#include "dsp/origins/SampleOrigins.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace quorin
{
// The origins of the samples in a delay line: written beside them and read
// back at the same delays, by the same rules as afw::dsp::LinearDelayLine
// (a delay clamped to the line's length, one that is negative or not a number
// leaving the last one in force, linear interpolation between the two
// samples around it), so that every sample the line hands out carries where
// it came from. An emptied line hands out samples with no origin.
class OriginLine
{
public:
    // Sized as the delay line it runs beside, for `numChannels` channels, and emptied; allocates.
    void prepare(int maximumDelayInSamples, std::size_t numChannels)
    {
        totalSize = std::max(4, maximumDelayInSamples + 1);
        channels.assign(numChannels, {});
        for (auto& channel : channels)
            channel.assign(static_cast<std::size_t>(totalSize), {});
        reset();
    }

    void reset() noexcept
    {
        for (auto& channel : channels)
            std::fill(channel.begin(), channel.end(), Span{});
        positions.assign(channels.size(), 0);
    }

    // Pushes the origins of `channel`'s samples into the line and replaces
    // each by the one `delays[i]` samples back.
    template<typename DelayType>
    void process(SampleOrigins& origins, std::size_t channel, const DelayType* delays) noexcept
    {
        run(origins, channel,
            [this, delays](std::size_t i) { current = delayFor(static_cast<double>(delays[i]), current); });
    }

    // The same with one delay for the whole block.
    void process(SampleOrigins& origins, std::size_t channel, double delay) noexcept
    {
        if (channel < channels.size())
            current = delayFor(delay, current);
        run(origins, channel, [](std::size_t) {});
    }

    // Takes the channel's origins in without reading, as the line takes in
    // samples it passes on undelayed.
    void push(const SampleOrigins& origins, std::size_t channel) noexcept
    {
        if (channel >= channels.size())
            return;
        auto& line = channels[channel];
        auto position = positions[channel];
        for (std::size_t i = 0; i < origins.size(); ++i)
        {
            line[static_cast<std::size_t>(position)] = {origins.earliest(channel)[i], origins.latest(channel)[i]};
            position = position == 0 ? totalSize - 1 : position - 1;
        }
        positions[channel] = position;
    }

private:
    // Writes each origin into the line, lets `followDelay(i)` set the delay
    // for sample i, and reads back the origin that far behind.
    template<typename FollowDelay>
    void run(SampleOrigins& origins, std::size_t channel, FollowDelay&& followDelay) noexcept
    {
        if (channel >= channels.size())
            return;
        auto* earliest = origins.earliest(channel);
        auto* latest = origins.latest(channel);
        auto& line = channels[channel];
        auto position = positions[channel];
        for (std::size_t i = 0; i < origins.size(); ++i)
        {
            line[static_cast<std::size_t>(position)] = {earliest[i], latest[i]};
            followDelay(i);
            const auto span = read(line, position, current);
            earliest[i] = span.earliest;
            latest[i] = span.latest;
            position = position == 0 ? totalSize - 1 : position - 1;
        }
        positions[channel] = position;
    }

    struct Span
    {
        double earliest = std::numeric_limits<double>::quiet_NaN();
        double latest = std::numeric_limits<double>::quiet_NaN();
    };

    struct Delay
    {
        int whole = 0;
        double fraction = 0.0;
    };

    Delay delayFor(double newDelay, Delay previous) const noexcept
    {
        if (!(newDelay >= 0.0))
            return previous;
        const auto clamped = std::min(newDelay, static_cast<double>(totalSize - 1));
        const auto whole = static_cast<int>(clamped);
        return {whole, clamped - static_cast<double>(whole)};
    }

    // Between two origins; where one of them is none, the other. One test
    // on the common path, where both are known.
    static double between(double first, double second, double fraction) noexcept
    {
        const auto mixed = first + fraction * (second - first);
        if (!std::isnan(mixed))
            return mixed;
        return std::isnan(first) && fraction != 0.0 ? second : first;
    }

    Span read(const std::vector<Span>& line, int position, Delay delay) const noexcept
    {
        auto index1 = position + delay.whole;
        if (index1 >= totalSize)
            index1 -= totalSize;
        const auto index2 = index1 + 1 == totalSize ? 0 : index1 + 1;
        const auto& first = line[static_cast<std::size_t>(index1)];
        const auto& second = line[static_cast<std::size_t>(index2)];
        return {between(first.earliest, second.earliest, delay.fraction),
                between(first.latest, second.latest, delay.fraction)};
    }

    std::vector<std::vector<Span>> channels;
    std::vector<int> positions;
    int totalSize = 4;
    Delay current;
};
} // namespace quorin
