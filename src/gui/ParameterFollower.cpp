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
    pending.store(false, std::memory_order_relaxed);
    tell(parameter.getValue());
}

void ParameterFollower::parameterValueChanged(int, float newValue)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        pending.store(false, std::memory_order_relaxed);
        tell(newValue);
        return;
    }
    latestValue.store(newValue, std::memory_order_relaxed);
    pending.store(true, std::memory_order_release);
}

void ParameterFollower::timerCallback()
{
    if (pending.exchange(false, std::memory_order_acq_rel))
        tell(latestValue.load(std::memory_order_relaxed));
}

void ParameterFollower::tell(float normalisedValue)
{
    if (onChange != nullptr)
        onChange(parameter.convertFrom0to1(normalisedValue));
}
} // namespace quorin
