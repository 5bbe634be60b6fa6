#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

namespace afw::parameters
{
// Conversion between a parameter value (in range units) and the text shown for it, plus the unit
// that the editor writes after the text. The int argument of valueToText is the host's maximum text
// length; texts are never shortened.
struct SliderValueDisplayParameters
{
    std::function<juce::String(float value, int maximumLength)> valueToText;
    std::function<float(const juce::String& text)> textToValue;
    juce::String suffix;

    // A display set for a value with an "off" position: "off" at offValue, otherwise the value
    // (exactly 0 as "0") followed by one space and the unit. The unit lives in the text, so the
    // set's own suffix stays empty.
    template<int decimals>
    static SliderValueDisplayParameters create(juce::String unit, float offValue);

    // Adds an "off" position to any value-to-text function; other values get one space and `unit`
    // appended to the function's text (so an empty unit leaves a trailing space).
    static SliderValueDisplayParameters create(std::function<juce::String(float, int)> valueToText, float offValue,
                                               const juce::String& unit);
};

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
        return juce::String(static_cast<double>(value), decimals);
}

// A 0..1 value as percent; exactly 1 reads "100" rather than "100.0".
template<int decimals>
juce::String value2PercentageString(float value, int /*maximumLength*/)
{
    static_assert(decimals > 0, "percent texts carry decimals");

    if (value == 1.0f)
        return "100";

    return juce::String(static_cast<double>(value * 100.0f), decimals);
}

// "10 ms" below one second, "1.00 s" from one second on.
juce::String millisecondsToString(float value, int maximumLength);

// "440 hz" below 1 kHz, "1.5 khz" below 20 kHz, "20 khz" from there on.
juce::String freqToString(float value, int maximumLength);

// The number at the start of the text; 0 when the text does not start with one.
float string2value(const juce::String& text);

// A percent text back to 0..1.
float percentageString2value(const juce::String& text);

// A frequency text ("440", "2k", "1.5 khz") to whole hertz within 20..20000.
float stringToFreq(const juce::String& text);

// A logarithmic range: equal normalised steps are equal frequency ratios.
juce::NormalisableRange<float> makeFrequencyRange(float min, float max);

// Shared ranges and display sets. Header constants with inline linkage: any file's static objects
// defined after this header is included see them fully built, whatever order the files initialise in.
inline const juce::NormalisableRange<float> sNormalisedRange{0.0f, 1.0f, 0.0001f, 1.0f};
inline const juce::NormalisableRange<float> sBipolarNormalisedRange{-1.0f, 1.0f, 0.0001f, 1.0f};

inline const SliderValueDisplayParameters sDefaultDisplayParams{value2string<1, -1000000000>, string2value, {}};
inline const SliderValueDisplayParameters sPercentageDisplayParams{value2PercentageString<1>, percentageString2value,
                                                                   "%"};
inline const SliderValueDisplayParameters sDbDisplayParams{value2string<1, 0>, string2value, "db"};
inline const SliderValueDisplayParameters sDbDisplayParams48Off = SliderValueDisplayParameters::create<1>("db", -48.0f);
inline const SliderValueDisplayParameters sHzDisplayParams{value2string<0, 0>, string2value, "hz"};

// Type of the state-tree child that holds the values the host does not automate.
inline const juce::Identifier sNonAudioParametersId{"NonAudioParameters"};

template<int decimals>
SliderValueDisplayParameters SliderValueDisplayParameters::create(juce::String unit, float offValue)
{
    auto toText = [unit = std::move(unit), offValue](float value, int maximumLength) -> juce::String
    {
        if (value == offValue)
            return "off";

        return value2string<decimals, 0>(value, maximumLength) + " " + unit;
    };

    return {std::move(toText), string2value, {}};
}
} // namespace afw::parameters

namespace quorin
{
// Type of the root tree of the plug-in's parameter state.
inline const juce::String parameterRootId{"quorinVornaltParameters"};
} // namespace quorin
