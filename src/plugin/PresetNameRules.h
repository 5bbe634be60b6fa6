#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a name typed for a new preset may be: the preset bar shows it, and the load dialog lists it.
namespace quorin::preset_names
{
// Characters that show nothing: every space and separator of Unicode (the no-break and ideographic
// spaces, the line and paragraph separators...), the format characters (zero-width space, joiners,
// direction marks, the byte-order mark...) and the control characters.
bool isInvisible(juce::juce_wchar character);

// Why a preset may not have this name (the file name without its extension), in the user's words;
// none when it may. A name made only of invisible characters is blank; a control character
// anywhere is refused, since no label can show it; a leading "." would hide the preset.
std::optional<juce::String> whyNotAPresetName(const juce::String& presetName);

// Whether a name as typed climbs to another folder by a ".." between its slashes.
bool climbs(const juce::String& typedName);
} // namespace quorin::preset_names
