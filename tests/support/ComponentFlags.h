#pragma once

// The properties the look-and-feel reads from a component (hovered, selected, muted...), set and
// read as the editor's code does.

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
inline void setProperty(juce::Component& component, const juce::Identifier& id, const juce::var& value)
{
    component.getProperties().set(id, value);
}

// A flag property: false where it was never set.
inline bool flag(const juce::Component& component, const juce::Identifier& id)
{
    return static_cast<bool>(component.getProperties().getWithDefault(id, false));
}
} // namespace test
