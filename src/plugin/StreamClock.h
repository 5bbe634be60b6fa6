#pragma once

#include <cstdint>

namespace quorin
{
// Where the stream stands: how many samples the engine has processed since it
// was last prepared. Read on the audio thread, between blocks.
class StreamClock
{
public:
    virtual ~StreamClock() = default;
    virtual std::int64_t streamPosition() const noexcept = 0;
};
} // namespace quorin
