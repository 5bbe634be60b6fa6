#pragma once

#include <cstdint>

namespace quorin
{
// Host automation takes effect on a fixed grid of the stream: a point every
// `spacing` samples, counted from the first sample the engine processed after
// its preparation. A host point at any sample takes effect at the first grid
// point at or after it, holding the value of the last point the host gave up
// to there. So where the host cuts its blocks, and how densely it writes its
// points, changes neither when a change is heard nor how often the engine
// starts a new piece: at most once per grid step, whatever the host sends.
struct ControlGrid
{
    static constexpr int spacing = 32;

    // Samples from stream sample `position` to the first grid point at or after it.
    static constexpr int toNextPoint(std::int64_t position) noexcept
    {
        const auto intoStep = static_cast<int>(position % spacing);
        return intoStep == 0 ? 0 : spacing - intoStep;
    }
};

// Where the stream stands: how many samples the engine has processed since it
// was last prepared. Read on the audio thread, between blocks.
class StreamClock
{
public:
    virtual ~StreamClock() = default;
    virtual std::int64_t streamPosition() const noexcept = 0;
};
} // namespace quorin
