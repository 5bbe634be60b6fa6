#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace quorin::wrapper
{
// JUCE's LV2 wrapper destroys the processor while the plug-in's own message
// thread keeps running, so a timer of the processor could fire into a
// half-destroyed object. Declared before the processor and taken first thing in
// its owner's destructor, this holds the message manager's lock until the
// processor and every member declared after it are gone: the message thread
// waits meanwhile, and the processor's timers stop under the lock, as JUCE
// requires of other threads.
class TeardownLock
{
public:
    void take();

private:
    std::unique_ptr<juce::MessageManagerLock> lock;
};
} // namespace quorin::wrapper
