#pragma once

// The reading and writing of a host's state stream for JUCE's VST3 wrapper, called from the
// lines our patch adds to a copy of it (cmake/wrapper-mends/juce_VST3_Wrapper.patch).

#include <juce_core/juce_core.h>
#include <pluginterfaces/base/ibstream.h>

namespace quorin::wrapper
{
// Reads `stream` from where it stands to its end into `block`. A read may give
// fewer bytes than asked for, as IBStream allows: the next one goes on behind
// them. The size a stream reports (ISizeableStream) is taken as a first guess
// only, as hosts report sizes too small or too large. The stream ends at a read
// that gives nothing, or at one that does not succeed (its bytes are dropped),
// unless `readsMayFail` (a host whose successful reads answer otherwise).
//
// Gives false, whatever was read, for a stream that gave nothing, one that
// says it gave more bytes than were asked for (or fewer than none), and one
// longer than a state block may be (largestStateBlock), which is refused once
// that many bytes are read.
bool readStateStream(Steinberg::IBStream& stream, juce::MemoryBlock& block, bool readsMayFail);

// Writes the `size` bytes at `data` into `stream` from where it stands. A write
// may take fewer bytes than handed over, as IBStream allows: the next one goes on
// with the rest. Gives false when the stream stops short of the whole: at a write
// that does not succeed, one that takes nothing, and one that says it took more
// bytes than it was handed (or fewer than none).
bool writeStateStream(Steinberg::IBStream& stream, const void* data, std::size_t size);
} // namespace quorin::wrapper
