#include "parameters/ValueConversions.h"

namespace afw::parameters
{
namespace
{
// The leading number of a text, read as juce::String does. A text spelling "nan" would otherwise
// reach a parameter as NaN; it counts as a text that holds no number.
double readLeadingNumber(const juce::String& text)
{
    const auto number = text.getDoubleValue();
    return std::isnan(number) ? 0.0 : number;
}

constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;
} // namespace

SliderValueDisplayParameters SliderValueDisplayParameters::create(std::function<juce::String(float, int)> valueToText,
                                                                  float offValue, const juce::String& unit)
{
    auto toText = [valueToText = std::move(valueToText), offValue, unit](float value, int) -> juce::String
    {
        if (value == offValue)
            return "off";

        return valueToText(value, 0) + " " + unit;
    };

    return {std::move(toText), string2value, {}};
}

juce::String millisecondsToString(float value, int)
{
    if (value < 1000.0f)
        return juce::String::formatted("%.0f ms", static_cast<double>(value));

    return juce::String::formatted("%.2f s", static_cast<double>(value) * 0.001);
}

juce::String freqToString(float value, int)
{
    if (value < 1000.0f)
        return juce::String::formatted("%.0f hz", static_cast<double>(value));

    if (value < 20000.0f)
        return juce::String::formatted("%.1f khz", static_cast<double>(value) * 0.001);

    return juce::String::formatted("%.0f khz", static_cast<double>(value) * 0.001);
}

float string2value(const juce::String& text)
{
    return static_cast<float>(readLeadingNumber(text));
}

float percentageString2value(const juce::String& text)
{
    return static_cast<float>(readLeadingNumber(text)) * 0.01f;
}

float stringToFreq(const juce::String& text)
{
    // Only a lower-case k marks kilohertz; the number then ends at the first k of either case.
    const auto frequency =
        text.containsChar('k')
            ? static_cast<float>(readLeadingNumber(text.upToFirstOccurrenceOf("k", false, true))) * 1000.0f
            : static_cast<float>(readLeadingNumber(text));

    if (frequency > highestFrequency)
        return highestFrequency;

    if (frequency < lowestFrequency)
        return lowestFrequency;

    return std::nearbyint(frequency); // halves to even
}

juce::NormalisableRange<float> makeFrequencyRange(float min, float max)
{
    const float octaves = std::log2(max / min);

    return {min, max,
            [octaves](float start, float, float proportion) { return start * std::exp2(proportion * octaves); },
            [octaves](float start, float, float value) { return std::log2(value / start) / octaves; },
            [](float start, float end, float value) { return value < start ? start : std::min(end, value); }};
}
} // namespace afw::parameters
