#pragma once

#include "Vst3RawHost.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace host
{
// The value of parameter `id` in a saved state (as the session stores it, denormalised), or -1 where
// the state holds none.
inline float savedValueIn(const std::vector<char>& state, const char* id)
{
    // The session text behind its magic and length; JUCE's wrapper appends its own data.
    if (state.size() < 9)
        return -1.0f;
    const auto length = std::min<size_t>(juce::ByteOrder::littleEndianInt(state.data() + 4), state.size() - 8);
    const auto xml = juce::parseXML(juce::String::fromUTF8(state.data() + 8, static_cast<int>(length)));
    if (xml == nullptr)
        return -1.0f;
    for (auto* parameter : xml->getChildWithTagNameIterator("PARAM"))
        if (parameter->getStringAttribute("id") == id)
            return static_cast<float>(parameter->getDoubleAttribute("value", -1.0));
    return -1.0f;
}

// The same in the instance's state, saved now.
inline float savedValueOf(Vst3RawHost& plugin, const char* id)
{
    return savedValueIn(plugin.saveState(), id);
}
} // namespace host
