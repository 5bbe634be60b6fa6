#include "plugin/PresetNameRules.h"

#include <algorithm>
#include <iterator>

namespace quorin::preset_names
{
namespace
{
struct CharacterRange
{
    juce::juce_wchar first, last;
};

// Unicode's categories Zs, Zl and Zp (spaces and separators) and Cf (format characters), in order.
constexpr CharacterRange invisibleRanges[] = {
    {0x0020, 0x0020},   {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
    {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool isControl(juce::juce_wchar character)
{
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}
} // namespace

bool isInvisible(juce::juce_wchar character)
{
    if (isControl(character))
        return true;

    const auto range = std::upper_bound(std::begin(invisibleRanges), std::end(invisibleRanges), character,
                                        [](juce::juce_wchar c, const CharacterRange& r) { return c < r.first; });
    return range != std::begin(invisibleRanges) && character <= std::prev(range)->last;
}

std::optional<juce::String> whyNotAPresetName(const juce::String& presetName)
{
    bool blank = true, control = false;
    for (auto c = presetName.getCharPointer(); !c.isEmpty(); ++c)
    {
        blank = blank && isInvisible(*c);
        control = control || isControl(*c);
    }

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
    return juce::StringArray::fromTokens(typedName, "/", {}).contains("..");
}
} // namespace quorin::preset_names
