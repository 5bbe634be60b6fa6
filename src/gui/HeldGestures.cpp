/*
 * Keeps a parameter's change gesture open across drags and timed holds: a drag count and a hold
 * end on the clock decide when it may close, and it closes only with no drag active and no hold
 * timer pending. HeldGestures owns one gesture per parameter, so all controls share it.
 */
#include "gui/HeldGestures.h"

namespace quorin
{
namespace
{
class SystemGestureClock : public GestureClock
{
public:
    juce::uint32 getMilliseconds() const override { return juce::Time::getMillisecondCounter(); }
};
} // namespace

const GestureClock& GestureClock::system()
{
    static const SystemGestureClock clock;
    return clock;
}

//==============================================================================
HeldGesture::HeldGesture(juce::AudioProcessorParameter& parameterToHold, const GestureClock& holdClock)
    : parameter(parameterToHold)
    , clock(holdClock)
{
}

HeldGesture::~HeldGesture()
{
    // The timer stops before the gesture ends, and an open gesture is ended, so the host never
    // keeps an unmatched begin.
    stopTimer();
    if (open)
        parameter.endChangeGesture();
}

void HeldGesture::beginDrag()
{
    // The drag takes a pending hold over: the gesture now ends with the drag's release.
    stopTimer();
    ++drags;
    openIfClosed();
}

void HeldGesture::endDrag()
{
    // An unmatched end asserts in debug builds and is ignored otherwise, so the count never goes
    // below zero.
    jassert(drags > 0);
    if (drags == 0)
        return;

    --drags;
    closeIfUntouched();
}

void HeldGesture::endDragHeld(int milliseconds)
{
    jassert(drags > 0);
    if (drags == 0)
        return;

    --drags;
    hold(milliseconds);
}

void HeldGesture::hold(int milliseconds)
{
    openIfClosed();
    if (drags > 0)
        return;

    // Unsigned arithmetic wraps with the counter; negative times count as 0. Clock 1000 and 200 ms
    // give holdEnd 1200.
    holdEnd = clock.getMilliseconds() + static_cast<juce::uint32>(juce::jmax(0, milliseconds));
    waitForHoldEnd();
}

void HeldGesture::timerCallback()
{
    // JUCE counts a new timer down from the timer thread's last round, which may lie well before
    // it was started: the hold is measured on the clock instead.
    if (static_cast<int>(holdEnd - clock.getMilliseconds()) > 0)
    {
        // The difference read as int stays right across the wrap: holdEnd 1200 at clock 1190 gives
        // 10, so it waits again.
        waitForHoldEnd();
        return;
    }

    stopTimer();
    closeIfUntouched();
}

void HeldGesture::waitForHoldEnd()
{
    const auto left = static_cast<int>(holdEnd - clock.getMilliseconds());
    // Waits between 1 and 20 ms: 200 left gives 20, 5 gives 5, a passed end gives 1.
    startTimer(juce::jlimit(1, clockCheckIntervalMs, left));
}

void HeldGesture::openIfClosed()
{
    if (open)
        return;

    open = true;
    parameter.beginChangeGesture();
}

void HeldGesture::closeIfUntouched()
{
    // A running timer means a hold is still pending.
    if (!open || drags > 0 || isTimerRunning())
        return;

    open = false;
    parameter.endChangeGesture();
}

//==============================================================================
HeldGestures::HeldGestures(const GestureClock& holdClock)
    : clock(holdClock)
{
}

HeldGesture& HeldGestures::of(juce::AudioProcessorParameter& parameter)
{
    // operator[] adds a null entry on first use, which is then filled.
    auto& gesture = gestures[&parameter];
    if (gesture == nullptr)
        gesture = std::make_unique<HeldGesture>(parameter, clock);
    return *gesture;
}

void HeldGestures::setHeld(juce::AudioProcessorParameter& parameter, float normalisedValue, int holdMs)
{
    // Held first so that the value lands inside an open gesture.
    of(parameter).hold(holdMs);
    parameter.setValueNotifyingHost(normalisedValue);
}
} // namespace quorin
