#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quorin
{
// A fixed grid of the stream: a point every `spacing` samples, counted from the
// first sample the engine processed after its preparation. Host automation
// takes effect on it: a host point at any sample takes effect at the first grid
// point at or after it, holding the value of the last point the host gave up to
// there. And the equaliser's banks decide what they decide once per step of it.
// So where the host cuts its blocks, and how densely it writes its points,
// changes neither when a change is heard, nor what the banks make of it, nor how
// often the engine starts a new piece: at most once per grid step.
struct ControlGrid
{
    static constexpr int spacing = 32;

    // Calls `visit(start, length)` for the pieces of the `numSamples` samples
    // from stream sample `streamStart` on that lie within one grid step each.
    template<typename Visit>
    static void forEachStep(std::int64_t streamStart, std::size_t numSamples, Visit&& visit)
    {
        for (std::size_t start = 0; start < numSamples;)
        {
            const auto toNext = toNextPoint(streamStart + static_cast<std::int64_t>(start));
            const auto length = std::min(numSamples - start, static_cast<std::size_t>(toNext == 0 ? spacing : toNext));
            visit(start, length);
            start += length;
        }
    }

    // Samples from stream sample `position` to the first grid point at or after it.
    static constexpr int toNextPoint(std::int64_t position) noexcept
    {
        const auto intoStep = static_cast<int>(position % spacing);
        return intoStep == 0 ? 0 : spacing - intoStep;
    }
};

} // namespace quorin
