#pragma once

#include "parameters/Config.h"
#include "parameters/NodeGraphDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

namespace test
{
// The plug-in's complete host parameter layout: the seven groups, then the 36 equaliser node
// parameters, in host order.
inline juce::AudioProcessorValueTreeState::ParameterLayout makePluginParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    quorin::ConfigurationDescriptor::addAllGroupsToParameterLayout(layout);
    quorin::node_graph::nodeGraphDescriptor.addToParameterLayout(layout);
    return layout;
}

// Delivers pending asynchronous messages (value and tree notifications) on the test's message thread.
inline void deliverPendingMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Delivers messages, timers' included, until `condition` holds, for at most two seconds (a loaded
// machine may run a 10 ms timer late); returns whether it came to hold.
template<typename Condition>
bool deliverMessagesUntil(Condition condition)
{
    const auto giveUp = juce::Time::getMillisecondCounter() + 2000;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUp)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}
} // namespace test
