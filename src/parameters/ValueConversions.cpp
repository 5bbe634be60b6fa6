/*
 * Turns parameter values into display text and typed text back into values, the same in every
 * locale. Every reader passes through readNumberInUnits, which trims the text, parses one number
 * with std::from_chars and looks up the rest as a unit that scales it; the typed-value readers
 * differ only in the unit list they hand over. The writers go through fixedDecimalText, which uses
 * std::to_chars, so they never consult the C locale. SliderValueDisplayParameters::create wraps
 * any writer and reader pair with an "off" position tested before either is called.
 */
#include "parameters/ValueConversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace afw::parameters
{
namespace
{
// Bounds that stringToFreq clamps typed frequencies to.
constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view withoutWhiteSpaceAround(std::string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A double beyond float's range is no float: the nearest end of it stands in, and the parameter's
// range takes it from there.
float toFloat(double value)
{
    const auto largest = static_cast<double>(std::numeric_limits<float>::max());
    // For example, 1e39 becomes about 3.4e38 rather than the infinity a plain cast would give.
    return static_cast<float>(std::clamp(value, -largest, largest));
}
} // namespace

SliderValueDisplayParameters SliderValueDisplayParameters::create(std::function<juce::String(float, int)> valueToText,
                                                                  TextToValue textToValue, float offValue,
                                                                  const juce::String& unit)
{
    // The host's length argument is dropped and 0 is passed on; "off" needs an exact match with
    // offValue, so a value a rounding step away is written as a number.
    auto toText = [valueToText = std::move(valueToText), offValue, unit](float value, int) -> juce::String
    {
        if (value == offValue)
            return "off";

        return valueToText(value, 0) + " " + unit;
    };
    // "off" is checked before the wrapped reader, so it wins even where that reader knows a unit
    // with a similar name.
    auto toValue = [textToValue = std::move(textToValue), offValue](const juce::String& text)
    { return isOffText(text) ? std::optional<float>(offValue) : textToValue(text); };

    return {std::move(toText), std::move(toValue), {}};
}

juce::String fixedDecimalText(double value, int decimals)
{
    // Room for the longest double written out in full, sign, point and decimals included.
    std::array<char, 512> text{};
    const auto [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    // If to_chars fails, the result is an empty string rather than a partial text.
    return error == std::errc() ? juce::String(text.data(), static_cast<size_t>(end - text.data())) : juce::String();
}

juce::String millisecondsToString(float value, int)
{
    if (value < 1000.0f)
        return fixedDecimalText(static_cast<double>(value), 0) + " ms";

    // For example, 1500 ms becomes "1.50 s".
    return fixedDecimalText(static_cast<double>(value) * 0.001, 2) + " s";
}

juce::String freqToString(float value, int)
{
    if (value < 1000.0f)
        return fixedDecimalText(static_cast<double>(value), 0) + " hz";

    if (value < 20000.0f)
        return fixedDecimalText(static_cast<double>(value) * 0.001, 1) + " khz";

    // From 20 kHz on no decimal is written: 20000 becomes "20 khz".
    return fixedDecimalText(static_cast<double>(value) * 0.001, 0) + " khz";
}

std::optional<float> readNumberInUnits(const juce::String& text, std::initializer_list<TextUnit> units)
{
    if (text.length() > maximumValueTextLength)
        return std::nullopt;

    const auto utf8 = text.toStdString();
    // The text is copied to a std::string first, so the view points into storage that lives for
    // the whole call.
    auto rest = withoutWhiteSpaceAround(utf8);
    // from_chars takes a '-' but no '+'.
    if (rest.size() > 1 && rest.front() == '+' && rest[1] != '-' && rest[1] != '+')
        rest.remove_prefix(1);

    double number = 0.0;
    const auto* const end = rest.data() + rest.size();
    // The rest after the number may only be whitespace and a unit, so "2 kHz" leaves " kHz", which
    // is keyed to "khz" and gives 2000.
    const auto [numberEnd, error] = std::from_chars(rest.data(), end, number, std::chars_format::general);
    // "nan" and "inf" are numbers to from_chars, and no value of any parameter.
    if (error != std::errc() || !std::isfinite(number))
        return std::nullopt;

    const auto unit = matchingKeyOf({numberEnd, static_cast<size_t>(end - numberEnd)}, false);
    for (const auto& known : units)
        if (unit == known.name)
            return toFloat(number * known.inOwnUnit);

    return std::nullopt;
}

bool isOffText(const juce::String& text)
{
    return text.length() <= maximumValueTextLength && matchingKeyOf(text.toStdString(), false) == "off";
}

std::string matchingKeyOf(std::string_view text, bool dropInnerWhiteSpace)
{
    std::string key;
    // Without dropping, only the outer whitespace goes, so "k hz" keeps its inner space and
    // matches no unit.
    for (const auto c : dropInnerWhiteSpace ? text : withoutWhiteSpaceAround(text))
    {
        if (dropInnerWhiteSpace && isWhiteSpace(c))
            continue;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

std::optional<float> string2value(const juce::String& text)
{
    return readNumberInUnits(text, {{"", 1.0}});
}

std::optional<float> percentageString2value(const juce::String& text)
{
    const auto percent = readNumberInUnits(text, {{"", 1.0}, {"%", 1.0}});
    // The scaling is done in float after the lookup: "50 %" gives 50, then 0.5f.
    return percent ? std::optional<float>(*percent * 0.01f) : std::nullopt;
}

std::optional<float> decibelString2value(const juce::String& text)
{
    return readNumberInUnits(text, {{"", 1.0}, {"db", 1.0}});
}

std::optional<float> hertzString2value(const juce::String& text)
{
    return readNumberInUnits(text, {{"", 1.0}, {"hz", 1.0}, {"khz", 1000.0}, {"k", 1000.0}});
}

std::optional<float> millisecondsString2value(const juce::String& text)
{
    return readNumberInUnits(text, {{"", 1.0}, {"ms", 1.0}, {"s", 1000.0}});
}

std::optional<float> stringToFreq(const juce::String& text)
{
    const auto frequency = hertzString2value(text);
    if (!frequency)
        return std::nullopt;

    // "25k" reads as 25000 and is clamped to 20000; "440.5" rounds to 440.
    return std::nearbyint(std::clamp(*frequency, lowestFrequency, highestFrequency)); // halves to even
}

juce::NormalisableRange<float> makeFrequencyRange(float min, float max)
{
    const float octaves = std::log2(max / min);

    // With 20..20000 there are about 9.97 octaves, so proportion 0.5 maps to 20·2^4.98 ≈ 632 Hz.
    // The third function clamps a value into the range without snapping it.
    return {min, max,
            [octaves](float start, float, float proportion) { return start * std::exp2(proportion * octaves); },
            [octaves](float start, float, float value) { return std::log2(value / start) / octaves; },
            [](float start, float end, float value) { return value < start ? start : std::min(end, value); }};
}
} // namespace afw::parameters
