#include "gui/ParameterFollower.h"

namespace quorin
{
ParameterFollower::ParameterFollower(juce::RangedAudioParameter& parameterToFollow,
                                     std::function<void(float)> onChangeOfValue)
    : parameter(parameterToFollow)
    , onChange(std::move(onChangeOfValue))
{
    parameter.addListener(this);
    startTimer(collectionIntervalMs);
}

ParameterFollower::~ParameterFollower()
{
    parameter.removeListener(this);
}

void ParameterFollower::sendInitialUpdate()
{
    pending.exchange(false, std::memory_order_acq_rel);
    tell(parameter.getValue());
}

void ParameterFollower::parameterValueChanged(int, float)
{
    // The value handed in may be stale already: another thread can set the parameter between its
    // store and this call, and have its own change collected (and its flag cleared below) first.
    // Whatever is told is read from the parameter after the flag is cleared, so the last change
    // of all is the one the control shows.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        sendInitialUpdate();
        return;
    }
    pending.store(true, std::memory_order_release);
}

void ParameterFollower::timerCallback()
{
    if (pending.exchange(false, std::memory_order_acq_rel))
        tell(parameter.getValue());
}

void ParameterFollower::tell(float normalisedValue)
{
    if (onChange != nullptr)
        onChange(parameter.convertFrom0to1(normalisedValue));
}
} // namespace quorin
