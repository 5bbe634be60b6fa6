#pragma once

#include "parameters/Descriptors.h"

#include <memory>
#include <optional>

namespace afw::parameters
{
// A host parameter that tells a typed text it cannot read from one it can, for a host that asks
// (the VST3 wrapper refuses such a text rather than have it set anything).
class TypedTextReader
{
public:
    // The normalised value a typed text sets, or nothing when the text is no value of the parameter.
    virtual std::optional<float> normalisedValueOfTypedText(const juce::String& text) const = 0;

protected:
    ~TypedTextReader() = default;
};

// The normalised value a text typed for a switch sets: "On" or "Off" (or 1 or 0), in any case and
// with blanks around it; nothing for any other text, which is no value of a switch.
std::optional<float> switchValueOfTypedText(const juce::String& text);

// Host parameters made from records. The record is only read; the caller moves the result into a
// parameter layout. Hosts see the record's id (version hint 0) and host name, no unit label, and
// exactly the texts of the record's conversion functions.
//
// Whatever normalised value a host hands over, the parameter keeps a value of its range: values
// outside 0..1 and infinities are clamped, and NaN gives a slider or a choice its default and turns a
// switch off.
//
// A slider reads a typed text through its record's textToValue, and a text that is no value of it
// (no number, a unit it is not measured in) leaves it as it was.
std::unique_ptr<juce::AudioParameterFloat> descriptorToParameter(const SliderDescriptor<float>& descriptor);

// Shows "On" or "Off"; only "on" in any case switches it on.
std::unique_ptr<juce::AudioParameterBool> descriptorToParameter(const BooleanDescriptor& descriptor);

// Shows the choice text; a text that matches no choice exactly selects the first choice.
std::unique_ptr<juce::AudioParameterChoice> descriptorToParameter(const ComboBoxDescriptor& descriptor);
} // namespace afw::parameters
