#include "parameters/SyncDivisions.h"

#include "parameters/ValueConversions.h"

#include <string>
#include <string_view>

namespace afw::parameters::sync_divisions
{
namespace
{
// A division's name as it may be typed: in any case, spaces aside, and "bars" as "bar" (the table
// itself says "1 bars" but "4 bar").
std::string nameKeyOf(const juce::String& text)
{
    auto key = matchingKeyOf(text.toStdString(), true);
    constexpr std::string_view plural = "bars";
    if (key.size() >= plural.size() && key.compare(key.size() - plural.size(), plural.size(), plural) == 0)
        key.pop_back();
    return key;
}
} // namespace

const juce::String syncFromValue(double value, int)
{
    // Compare before converting: an out-of-range double has no int to truncate to.
    if (!(value > -1.0 && value < static_cast<double>(names.size())))
        return {};

    return names[static_cast<int>(value)];
}

std::optional<float> valueFromSync(const juce::String& text)
{
    if (text.length() > maximumValueTextLength)
        return std::nullopt;

    static const auto nameKeys = []
    {
        std::vector<std::string> keys;
        for (const auto& name : names)
            keys.push_back(nameKeyOf(name));
        return keys;
    }();

    const auto typed = nameKeyOf(text);
    for (size_t index = 0; index < nameKeys.size(); ++index)
        if (typed == nameKeys[index])
            return static_cast<float>(index);

    // A bare number is the index itself, as the editor's value box takes it.
    return string2value(text);
}
} // namespace afw::parameters::sync_divisions
