#pragma once

// How much of a host's state block the mended wrappers take in, read by the
// lines our patches add to copies of JUCE's wrappers (cmake/wrapper-mends/).

#include "plugin/SessionReader.h"

#include <cstddef>

namespace quorin::wrapper
{
// The most bytes of a state block a wrapper reads or decodes: the longest
// session text the session reader accepts, with room for what frames it (the
// chunk's own header, the bank header JUCE's VST3 wrapper writes in front of it
// and the private data it writes behind); ours are a few kilobytes. A longer
// block is refused, whatever it holds, before it is copied or decoded: JUCE's
// wrappers would otherwise copy or decode all of it first, seconds on the
// host's message thread for a block of a hundred megabytes.
inline constexpr std::size_t largestStateBlock = SessionLimits{}.largestText + 64 * 1024;
} // namespace quorin::wrapper
