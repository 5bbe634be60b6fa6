#include "gui/HeldGestures.h"

namespace quorin
{
HeldGesture::HeldGesture(juce::AudioProcessorParameter& parameterToHold)
    : parameter(parameterToHold)
{
}

HeldGesture::~HeldGesture()
{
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
    jassert(drags > 0);
    if (drags == 0)
        return;

    --drags;
    closeIfUntouched();
}

void HeldGesture::hold(int milliseconds)
{
    openIfClosed();
    if (drags > 0)
        return;

    holdEnd = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    startTimer(milliseconds);
}

void HeldGesture::timerCallback()
{
    // JUCE counts a new timer down from the timer thread's last round, which may lie well before
    // it was started: the hold is measured here instead.
    const auto left = static_cast<int>(holdEnd - juce::Time::getMillisecondCounter());
    if (left > 0)
    {
        startTimer(left);
        return;
    }

    stopTimer();
    closeIfUntouched();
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
    if (!open || drags > 0 || isTimerRunning())
        return;

    open = false;
    parameter.endChangeGesture();
}

//==============================================================================
HeldGesture& HeldGestures::of(juce::AudioProcessorParameter& parameter)
{
    auto& gesture = gestures[&parameter];
    if (gesture == nullptr)
        gesture = std::make_unique<HeldGesture>(parameter);
    return *gesture;
}

void HeldGestures::setHeld(juce::AudioProcessorParameter& parameter, float normalisedValue, int holdMs)
{
    of(parameter).hold(holdMs);
    parameter.setValueNotifyingHost(normalisedValue);
}
} // namespace quorin
