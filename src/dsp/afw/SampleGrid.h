#pragma once

#include <algorithm>
#include <cstddef>

namespace afw::dsp
{
// Lines every `spacing` samples, counted from the last restart. Work that a
// stage does now and then rather than at every sample, such as dropping
// filter states that have died away, is done on a line: the owner processes in
// runs that end there, so that the work falls on the same samples however a
// host cuts its blocks.
class SampleGrid
{
public:
    explicit constexpr SampleGrid(int spacingInSamples) noexcept
        : spacing(spacingInSamples)
        , left(spacingInSamples)
    {
    }

    void restart() noexcept { left = spacing; }

    // The part of `wanted` samples that lies before the next line.
    size_t runUpTo(size_t wanted) const noexcept { return std::min(wanted, static_cast<size_t>(left)); }

    // Moves on by a run no longer than runUpTo() allowed; true when it ended
    // on a line.
    bool advance(size_t samples) noexcept
    {
        left -= static_cast<int>(samples);
        if (left > 0)
            return false;
        left = spacing;
        return true;
    }

    // The spacing at which the stages drop states that have died away: far
    // more often than a state takes to decay from audible into denormal
    // numbers at any supported rate.
    static constexpr int decayedStateSpacing = 256;

private:
    int spacing;
    int left;
};
} // namespace afw::dsp
