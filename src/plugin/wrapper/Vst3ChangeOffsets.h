#pragma once

// Part of the long-block mend of JUCE's VST3 wrapper (Vst3BlockSplitter.h).

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

namespace quorin::wrapper
{
// The sample offsets within a block at which the host's parameter changes
// fall, found in order from the block's start: the block splitter ends a piece
// at each, so that every change takes effect at its own sample whatever length
// the host's blocks have. A queue whose offsets never go down, as hosts send
// them, is read by a cursor that only moves forward, so a block costs time
// linear in its points and its pieces; a queue out of order is scanned whole
// for each piece. A queue's points are those the host gives, up to the first
// it fails to give, whatever count it claims. It only refers to the host's
// queues: nothing is allocated on the audio thread.
class Vst3ChangeOffsets
{
public:
    // Where the wrapper prepares (never on the audio thread): room for the
    // cursors of `numQueues` queues. Queues past them are scanned.
    void prepare(int numQueues);

    // The changes of a new block.
    void start(Steinberg::Vst::IParameterChanges& hostChanges) noexcept;

    // The first offset after `position`, and before `end`, at which a queue
    // holds a point; `end` when none does. The positions asked for never go
    // down within a block.
    Steinberg::int32 nextAfter(Steinberg::int32 position, Steinberg::int32 end) noexcept;

private:
    struct Cursor
    {
        enum class Order : Steinberg::uint8
        {
            unknown, // not looked at in this block yet
            ascending,
            other
        };
        Order order = Order::unknown;
        // The first of the queue's points not yet passed.
        Steinberg::int32 next = 0;
    };

    Steinberg::Vst::IParameterChanges* host = nullptr;
    std::vector<Cursor> cursors;
};
} // namespace quorin::wrapper
