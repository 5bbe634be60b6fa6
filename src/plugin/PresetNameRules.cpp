/*
 * Decides which characters show nothing and what a preset name may be. isIn binary-searches a
 * table of inclusive code-point ranges, isInvisible builds on it, and trimmed and
 * whyNotAPresetName build on isInvisible.
 */
#include "plugin/PresetNameRules.h"

#include "plugin/NameCharacterTables.h"

#include <algorithm>
#include <iterator>

namespace quorin::preset_names
{
namespace
{
// The table must be sorted by first with no overlaps: upper_bound finds the first range starting
// after the code, so only the one before it can hold it. With ranges 10–20 and 30–40, code 35
// lands past the second, which holds it; code 25 lands on the second, and 25 > 20 fails.
template<size_t size>
bool isIn(const name_characters::CharacterRange (&ranges)[size], juce::juce_wchar character)
{
    const auto code = static_cast<char32_t>(character);
    const auto range =
        std::upper_bound(std::begin(ranges), std::end(ranges), code,
                         [](char32_t c, const name_characters::CharacterRange& r) { return c < r.first; });
    return range != std::begin(ranges) && code <= std::prev(range)->last;
}

bool isControl(juce::juce_wchar character)
{
    // C0 controls, DEL and the C1 controls.
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

// Not white space to Unicode, but an empty braille cell is a blank a screen shows as a space: a
// name of nothing else would look like none.
constexpr juce::juce_wchar brailleBlank = 0x2800;
} // namespace

bool isInvisible(juce::juce_wchar character)
{
    return isControl(character) || character == brailleBlank || isIn(name_characters::whiteSpaceOrIgnorable, character);
}

juce::String trimmed(const juce::String& presetName)
{
    auto start = presetName.getCharPointer();
    while (!start.isEmpty() && isInvisible(*start))
        ++start;

    auto end = presetName.getCharPointer().findTerminatingNull();
    while (end != start)
    {
        auto last = end;
        --last;
        // A trailing modifier such as a variation selector ends the trim, so it stays with its
        // base.
        if (!isInvisible(*last) || isIn(name_characters::changesThePreviousCharacter, *last))
            break;
        end = last;
    }
    return juce::String(start, end);
}

std::optional<juce::String> whyNotAPresetName(const juce::String& presetName)
{
    bool blank = true, control = false;
    for (auto c = presetName.getCharPointer(); !c.isEmpty(); ++c)
    {
        // An empty name never enters the loop and so counts as blank.
        blank = blank && (isInvisible(*c) || isIn(name_characters::combiningMarks, *c));
        control = control || isControl(*c);
    }

    // Blank is tested first, so a name made only of control characters gets the blank message.
    if (blank)
        return juce::String("A preset name cannot be blank. Type a name for the preset.");
    if (control)
        return juce::String("A preset name cannot contain control characters. Type a name for the preset.");
    if (presetName.startsWithChar('.'))
        return juce::String("A preset name cannot start with \".\": the preset would be hidden.");
    return std::nullopt;
}

bool climbs(const juce::String& typedName)
{
    // Only "/" splits, so "a/../b" climbs while "a..b" does not.
    return juce::StringArray::fromTokens(typedName, "/", {}).contains("..");
}
} // namespace quorin::preset_names
