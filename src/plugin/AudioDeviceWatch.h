#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace quorin
{
// What the Standalone's window tells the user of its audio device: whether the device runs at a
// rate the processor cannot be prepared for, or has stopped of itself (unplugged, its server gone).
// A device that stops of itself either goes quiet (its thread ends, and JUCE says nothing) or is
// closed from its own thread (JACK); the player then releases the processor there, where a user's
// own choice (another device, none, quitting) releases it on the message thread.
//
// The processor reports to it from any thread, the audio thread included: only atomics are
// stored. The window asks on the message thread, a few times a second.
class AudioDeviceWatch
{
public:
    enum class State
    {
        running,      // or stopped by the user
        noUsableRate, // blocks come, unprepared: the sound passes through unchanged
        stopped,      // the device stopped of itself
    };

    // A device that delivers no block for this long, or for four of its blocks if that is longer,
    // has stopped.
    static constexpr juce::uint32 quietLimitMs = 1000;

    // Any thread. `usable` is whether the processor could be prepared for that rate.
    void prepared(double sampleRate, int blockSize, bool usable) noexcept;
    // Any thread.
    void released() noexcept;
    // Audio thread: a block came, prepared or not.
    void blockArrived(bool unprepared) noexcept;

    // Whether the last block came unprepared; any thread.
    bool lastBlockUnprepared() const noexcept { return unprepared.load(std::memory_order_relaxed); }

    // Message thread only, from one caller: the state at `nowMs` (a millisecond counter).
    State poll(juce::uint32 nowMs);

private:
    std::atomic<bool> expectingBlocks{false};
    std::atomic<bool> unprepared{false};
    std::atomic<bool> stoppedByTheDevice{false};
    std::atomic<juce::uint32> blocks{0};
    std::atomic<juce::uint32> blockMs{0};
    // Bumped by each preparation and release, so that a poll sees a new start.
    std::atomic<juce::uint32> starts{0};

    // The poller's own.
    juce::uint32 lastBlocks = 0;
    juce::uint32 lastStarts = 0;
    juce::uint32 lastMoveMs = 0;
    bool watching = false;
};
} // namespace quorin
