/*
 * Records each preparation, release and block from whatever thread reports it, using only atomics,
 * and turns them into a State when the message thread polls. prepared() and released() bump
 * `starts` and blockArrived() bumps `blocks`. poll() compares both against its own last copies to
 * time the last movement, then reports stopped after a device release, or when blocks are due but
 * none moved within the limit.
 */
#include "plugin/AudioDeviceWatch.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace quorin
{
void AudioDeviceWatch::prepared(double sampleRate, int blockSize, bool usable) noexcept
{
    // Block length in whole milliseconds, rounded up: 512 samples at 48000 Hz give ceil(10.67) =
    // 11 ms. An unknown rate or size gives 0, leaving quietLimitMs alone in force.
    const auto ms = sampleRate > 0.0 && blockSize > 0 ? std::ceil(1000.0 * blockSize / sampleRate) : 0.0;
    blockMs.store(static_cast<juce::uint32>(std::min(ms, 60000.0)), std::memory_order_relaxed);
    stoppedByTheDevice.store(false, std::memory_order_relaxed);
    expectingBlocks.store(usable, std::memory_order_relaxed);
    if (usable)
        unprepared.store(false, std::memory_order_relaxed);
    starts.fetch_add(1, std::memory_order_release);
}

void AudioDeviceWatch::released() noexcept
{
    // No block comes until the next preparation: none comes unprepared.
    unprepared.store(false, std::memory_order_relaxed);
    expectingBlocks.store(false, std::memory_order_relaxed);
    // A release off the message thread counts as the device closing itself; one on the message
    // thread is the user's choice.
    stoppedByTheDevice.store(!juce::MessageManager::existsAndIsCurrentThread(), std::memory_order_relaxed);
    starts.fetch_add(1, std::memory_order_release);
}

void AudioDeviceWatch::blockArrived(bool blockUnprepared) noexcept
{
    unprepared.store(blockUnprepared, std::memory_order_relaxed);
    blocks.fetch_add(1, std::memory_order_release);
}

AudioDeviceWatch::State AudioDeviceWatch::poll(juce::uint32 nowMs)
{
    const auto startsNow = starts.load(std::memory_order_acquire);
    const auto blocksNow = blocks.load(std::memory_order_acquire);
    // The first poll, or any change of either count, restarts the quiet timer; the unsigned
    // subtraction below stays right across the counter's wrap.
    if (!watching || startsNow != lastStarts || blocksNow != lastBlocks)
        lastMoveMs = nowMs;
    watching = true;
    lastStarts = startsNow;
    lastBlocks = blocksNow;

    if (stoppedByTheDevice.load(std::memory_order_relaxed))
        return State::stopped;

    // After a release neither holds, so silence then is never reported as a stop.
    const auto blocksFlow = expectingBlocks.load(std::memory_order_relaxed) || lastBlockUnprepared();
    // 4096-sample blocks at 8000 Hz last 512 ms each, so the limit is 2048 ms rather than 1000.
    const auto limit = std::max(quietLimitMs, 4 * blockMs.load(std::memory_order_relaxed));
    if (blocksFlow && nowMs - lastMoveMs > limit)
        return State::stopped;

    return lastBlockUnprepared() ? State::noUsableRate : State::running;
}
} // namespace quorin
