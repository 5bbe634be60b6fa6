#pragma once

// Characters of which nothing shows, one of each kind a preset name may hold: a name made of them
// only is blank, however the user typed or pasted it. The preset name rules, the save target and
// the save dialog's tests all take them from here.

#include <juce_core/juce_core.h>

namespace preset_test
{
struct NamedCharacter
{
    juce::juce_wchar code;
    const char* what;
};

// White space, characters Unicode ignores by default, and the fillers and blanks that show as
// nothing.
inline constexpr NamedCharacter showingNothing[] = {
    {0x0020, "space"},
    {0x0009, "tab"},
    {0x0001, "a control character"},
    {0x00A0, "no-break space"},
    {0x00AD, "soft hyphen"},
    {0x034F, "grapheme joiner"},
    {0x115F, "choseong filler"},
    {0x1160, "jungseong filler"},
    {0x1680, "ogham space mark"},
    {0x180E, "Mongolian vowel separator"},
    {0x200B, "zero-width space"},
    {0x200D, "zero-width joiner"},
    {0x200E, "left-to-right mark"},
    {0x2028, "line separator"},
    {0x2060, "word joiner"},
    {0x3000, "ideographic space"},
    {0x3164, "Hangul filler"},
    {0xFE0F, "variation selector"},
    {0xFEFF, "byte-order mark"},
    {0xFFA0, "half-width Hangul filler"},
    {0xE0001, "language tag"},
    {0xE01EF, "supplementary variation selector"},
    {0x2800, "braille blank"},
};

// Marks that show only on a character before them: without one, nothing shows of them either.
inline constexpr NamedCharacter combiningMarks[] = {
    {0x0301, "acute accent"},
    {0x20DD, "enclosing circle"},
    {0x0903, "spacing mark"},
};

inline juce::String textOf(juce::juce_wchar code)
{
    return juce::String::charToString(code);
}
} // namespace preset_test
