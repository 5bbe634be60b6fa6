#pragma once

#include <juce_events/juce_events.h>

namespace test
{
// Delivers pending asynchronous messages (value and tree notifications) on the test's message thread.
inline void deliverPendingMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Delivers messages, timers' included, until `condition` holds, for at most `deadlineMs` (a loaded
// machine may run a 10 ms timer late); returns whether it came to hold.
template<typename Condition>
bool deliverMessagesUntil(Condition condition, int deadlineMs = 2000)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(deadlineMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}
} // namespace test
