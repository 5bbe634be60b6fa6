#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What a name typed for a new preset may be: the preset bar shows it, and the load dialog lists it.
namespace quorin::preset_names
{
// Characters that show nothing: Unicode's White_Space and Default_Ignorable_Code_Point characters
// (the no-break and ideographic spaces, the line separator, the zero-width space and joiners,
// direction marks, the byte-order mark, the Hangul fillers, variation selectors...), the control
// characters, and the braille blank, an empty braille cell that a screen shows as a space.
bool isInvisible(juce::juce_wchar character);

// The name without the characters that show nothing at its start and at its end, so that "Warm ",
// " Warm" and "Warm" followed by a no-break or zero-width space are all "Warm". A variation selector
// or tag character that ends the name stays, with what is before it: it changes how the character
// before it is shown (an emoji's colour, a flag).
juce::String trimmed(const juce::String& presetName);

// Why a preset may not have this name (the file name without its extension), in the user's words;
// none when it may. A name made only of invisible characters and combining marks, which show on no
// base, is blank; a control character anywhere is refused, since no label can show it; a leading
// "." would hide the preset.
std::optional<juce::String> whyNotAPresetName(const juce::String& presetName);

// Whether a name as typed climbs to another folder by a ".." between its slashes.
bool climbs(const juce::String& typedName);
} // namespace quorin::preset_names
