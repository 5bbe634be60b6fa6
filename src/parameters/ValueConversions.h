#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace afw::parameters
{
// The value a typed text gives, in range units; nothing when the text is no value of the parameter
// (no number, a unit the parameter is not measured in, a name it does not know), which then keeps
// the value it had.
using TextToValue = std::function<std::optional<float>(const juce::String& text)>;

// Conversion between a parameter value (in range units) and the text shown for it, plus the unit
// that the editor writes after the text. The int argument of valueToText is the host's maximum text
// length; texts are never shortened.
struct SliderValueDisplayParameters
{
    std::function<juce::String(float value, int maximumLength)> valueToText;
    TextToValue textToValue;
    juce::String suffix;

    // A display set for a value with an "off" position: "off" at offValue, otherwise the value
    // (exactly 0 as "0") followed by one space and the unit. The unit lives in the text, so the
    // set's own suffix stays empty. It reads "off", and a number with or without the unit.
    template<int decimals>
    static SliderValueDisplayParameters create(juce::String unit, float offValue);

    // Adds an "off" position to any pair of conversions; other values get one space and `unit`
    // appended to the function's text (so an empty unit leaves a trailing space).
    static SliderValueDisplayParameters create(std::function<juce::String(float, int)> valueToText,
                                               TextToValue textToValue, float offValue, const juce::String& unit);
};

// `value` with `decimals` digits after a point, as printf's "%.*f" writes it in the C locale: the
// same in whatever locale a host runs, so that every text reads back.
juce::String fixedDecimalText(double value, int decimals);

// Text of a value written with a fixed number of decimals (one or none). Exactly `specialValue` is
// written as that integer, so a dB parameter shows a clean "0".
template<int decimals, int specialValue>
juce::String value2string(float value, int /*maximumLength*/)
{
    static_assert(decimals == 0 || decimals == 1, "only whole numbers and one decimal are used");

    if (value == static_cast<float>(specialValue))
        return juce::String(specialValue);

    if constexpr (decimals == 0)
        return juce::String(static_cast<juce::int64>(std::nearbyint(static_cast<double>(value)))); // halves to even
    else
        return fixedDecimalText(static_cast<double>(value), decimals);
}

// A 0..1 value as percent; exactly 1 reads "100" rather than "100.0".
template<int decimals>
juce::String value2PercentageString(float value, int /*maximumLength*/)
{
    static_assert(decimals > 0, "percent texts carry decimals");

    if (value == 1.0f)
        return "100";

    return fixedDecimalText(static_cast<double>(value * 100.0f), decimals);
}

// "10 ms" below one second, "1.00 s" from one second on.
juce::String millisecondsToString(float value, int maximumLength);

// "440 hz" below 1 kHz, "1.5 khz" below 20 kHz, "20 khz" from there on.
juce::String freqToString(float value, int maximumLength);

// Typed texts are read in one pass, and only up to this many characters: no value's text comes near
// it, and a longer one is no value.
inline constexpr int maximumValueTextLength = 128;

// A unit a typed number may carry, and what one of it is in the parameter's own unit.
struct TextUnit
{
    std::string_view name; // lower case; empty for a bare number
    double inOwnUnit;
};

// A number, read the same in every locale ("-6", "+2.5", ".5", "1e3"), followed by nothing or by one
// of `units` (in any case, with or without a space before it), in the parameter's own unit. A bare
// number counts only when `units` has the empty unit. Nothing for any other text.
std::optional<float> readNumberInUnits(const juce::String& text, std::initializer_list<TextUnit> units);

// Whether the text is "off" (in any case, white space around it aside).
bool isOffText(const juce::String& text);

// A typed text as names and units are matched against it: ASCII letters in lower case (so that no
// locale has a say, and other characters stay as they are), without the white space (spaces, tabs,
// line ends) around it, or with `dropInnerWhiteSpace` without any.
std::string matchingKeyOf(std::string_view text, bool dropInnerWhiteSpace);

// A plain number without a unit.
std::optional<float> string2value(const juce::String& text);

// Percent ("50", "50 %") back to 0..1.
std::optional<float> percentageString2value(const juce::String& text);

// Decibels: "-6", "-6 db".
std::optional<float> decibelString2value(const juce::String& text);

// Hertz: "440", "440 hz", "2 khz", "2k".
std::optional<float> hertzString2value(const juce::String& text);

// Milliseconds: "20", "20 ms", "2.5 s".
std::optional<float> millisecondsString2value(const juce::String& text);

// A frequency in hertz, as hertzString2value reads it, to whole hertz within 20..20000.
std::optional<float> stringToFreq(const juce::String& text);

// A logarithmic range: equal normalised steps are equal frequency ratios.
juce::NormalisableRange<float> makeFrequencyRange(float min, float max);

// Shared ranges and display sets. Header constants with inline linkage: any file's static objects
// defined after this header is included see them fully built, whatever order the files initialise in.
inline const juce::NormalisableRange<float> sNormalisedRange{0.0f, 1.0f, 0.0001f, 1.0f};
inline const juce::NormalisableRange<float> sBipolarNormalisedRange{-1.0f, 1.0f, 0.0001f, 1.0f};

inline const SliderValueDisplayParameters sDefaultDisplayParams{value2string<1, -1000000000>, string2value, {}};
inline const SliderValueDisplayParameters sPercentageDisplayParams{value2PercentageString<1>, percentageString2value,
                                                                   "%"};
inline const SliderValueDisplayParameters sDbDisplayParams{value2string<1, 0>, decibelString2value, "db"};
inline const SliderValueDisplayParameters sDbDisplayParams48Off = SliderValueDisplayParameters::create<1>("db", -48.0f);
inline const SliderValueDisplayParameters sHzDisplayParams{value2string<0, 0>, hertzString2value, "hz"};

// Type of the state-tree child that holds the values the host does not automate.
inline const juce::Identifier sNonAudioParametersId{"NonAudioParameters"};

template<int decimals>
SliderValueDisplayParameters SliderValueDisplayParameters::create(juce::String unit, float offValue)
{
    // Units are written in lower case, as readNumberInUnits compares them.
    auto readNumber = [unitName = unit.toStdString()](const juce::String& text) {
        return readNumberInUnits(text, {{"", 1.0}, {unitName, 1.0}});
    };

    return create(value2string<decimals, 0>, std::move(readNumber), offValue, unit);
}
} // namespace afw::parameters

namespace quorin
{
// Type of the root tree of the plug-in's parameter state.
inline const juce::String parameterRootId{"quorinVornaltParameters"};
} // namespace quorin
