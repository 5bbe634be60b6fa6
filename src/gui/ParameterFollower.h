#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace quorin
{
// Tells a control each new value of its parameter, on the message thread, whoever changed it.
//
// A host changes parameters on its audio thread too, and there the follower only stores the value
// and raises a flag, both atomic: nothing is allocated, locked or posted (JUCE's own attachment
// posts a message from there, and posting may grow the message queue and takes its lock). The
// message thread collects the raised flag on a short timer; a change made on the message thread
// itself is told at once. What is told is always read from the parameter after the flag is
// cleared, so several changes between two collections reach the control as the latest value, and
// a change from another thread that races one made here is never lost.
class ParameterFollower final : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    // Message thread. `onChange` gets the parameter's value in its own range (not normalised).
    ParameterFollower(juce::RangedAudioParameter& parameter, std::function<void(float)> onChange);
    ~ParameterFollower() override;

    // Message thread: tells the current value now.
    void sendInitialUpdate();

    // Period of the collection of changes made off the message thread.
    static constexpr int collectionIntervalMs = 15;

private:
    void parameterValueChanged(int, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void timerCallback() override;
    void tell(float normalisedValue);

    juce::RangedAudioParameter& parameter;
    const std::function<void(float)> onChange;
    std::atomic<bool> pending{false};

    JUCE_DECLARE_NON_COPYABLE(ParameterFollower)
};
} // namespace quorin
