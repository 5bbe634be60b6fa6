/*
 * Holds the message manager's lock from take() until this object is destroyed.
 */
#include "plugin/wrapper/TeardownLock.h"

namespace quorin::wrapper
{
void TeardownLock::take()
{
    lock = std::make_unique<juce::MessageManagerLock>();
}
} // namespace quorin::wrapper
