#pragma once

#include "gui/HeldGestures.h"
#include "support/MessageLoop.h"

namespace test
{
// How long a test waits for a held gesture to notice that its clock has run out: the hold looks
// at its clock every few milliseconds, but a machine busy with other work may run its timer late.
constexpr int heldGestureDeadlineMs = 10000;

// A clock for held gestures that stands still until the test moves it on: whatever a test does
// between two edits takes no time on it, however slow or busy the machine.
class ManualGestureClock : public quorin::GestureClock
{
public:
    juce::uint32 getMilliseconds() const override { return now; }

    void advance(int milliseconds) { now += static_cast<juce::uint32>(milliseconds); }

    // Moves on by `milliseconds` and runs the message loop long enough for the holds' timers to
    // look at the clock a few times. A hold that has not run out by then stays open however long
    // this takes; one that has may still end later on a slow machine (wait for it with `runOut`).
    void pass(int milliseconds)
    {
        advance(milliseconds);
        deliverPendingMessages(3 * quorin::HeldGesture::clockCheckIntervalMs);
    }

    // Moves on past any hold and runs the message loop until `condition` holds; returns whether it
    // came to hold in time.
    template<typename Condition>
    bool runOut(Condition condition)
    {
        advance(10 * quorin::HeldGestures::wheelRunHoldMs);
        return deliverMessagesUntil(condition, heldGestureDeadlineMs);
    }

private:
    juce::uint32 now = 1000;
};
} // namespace test
