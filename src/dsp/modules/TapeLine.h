#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace quorin
{
// The transport's stereo tape: a ring of the newest samples, read at fractional
// delays with linear interpolation between the two neighbouring samples.
//
// Emptying it takes constant time: it only forgets how much was written, and
// reads from before the last clear give silence. That matters because the tape
// holds seconds of audio and is emptied on the audio thread; wiping the memory
// itself would cost milliseconds at high sample rates.
class TapeLine
{
public:
    // Room for reads up to `capacity` samples back; allocates (and touches) the
    // memory when the capacity changes, and empties the tape. Not for the audio thread.
    void allocate(int capacity)
    {
        const auto size = static_cast<std::size_t>(juce::jmax(capacity, 0) + 2);
        if (size != channels[0].size())
            for (auto& channel : channels)
                channel.assign(size, 0.0);
        clear();
    }

    int getCapacity() const noexcept { return static_cast<int>(channels[0].size()) - 2; }

    void clear() noexcept
    {
        newest = 0;
        written = 0;
    }

    void push(double left, double right) noexcept
    {
        if (++newest == static_cast<int>(channels[0].size()))
            newest = 0;
        channels[0][static_cast<std::size_t>(newest)] = left;
        channels[1][static_cast<std::size_t>(newest)] = right;
        if (written < static_cast<int>(channels[0].size()))
            ++written;
    }

    // The signal `delay` samples before the newest sample (0 = the newest),
    // interpolated linearly; `delay` must lie in [0, capacity].
    double read(int channel, double delay) const noexcept
    {
        const auto whole = static_cast<int>(delay);
        const auto fraction = delay - static_cast<double>(whole);
        const auto first = sampleAgo(channel, whole);
        const auto second = sampleAgo(channel, whole + 1);
        return first + fraction * (second - first);
    }

private:
    double sampleAgo(int channel, int age) const noexcept
    {
        if (age >= written)
            return 0.0;
        auto index = newest - age;
        if (index < 0)
            index += static_cast<int>(channels[0].size());
        return channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)];
    }

    std::array<std::vector<double>, 2> channels;
    int newest = 0;
    int written = 0;
};
} // namespace quorin
