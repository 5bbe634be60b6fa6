#include "parameters/ParameterCreation.h"

#include <cmath>
#include <utility>

namespace afw::parameters
{
namespace
{
constexpr int parameterVersionHint = 0;

// A host hands a parameter a normalised value, and a careless one hands over NaN. JUCE clamps every
// other value, infinities included, into 0..1 before it maps it through the parameter's range, but a
// NaN passes the clamp and the mapping, and the parameter would keep it: the engine, the parameter
// state, the session and the presets would all read NaN. Every way in (a host's or the editor's
// setValue, a session restored through the parameter state, a host typing a value, a port value of
// the LV2 wrapper) maps through the range that getNormalisableRange() returns, in one direction or
// the other, so a range that takes the default for NaN either way closes them all. The record's own
// mapping never sees NaN: a custom one may turn it into a number of its own, past any clamp.
juce::NormalisableRange<float> mappingNanToDefault(const juce::NormalisableRange<float>& range, float defaultValue)
{
    const auto orDefault = [defaultValue](float value) { return std::isnan(value) ? defaultValue : value; };
    juce::NormalisableRange<float> guarded(
        range.start, range.end,
        [range, defaultValue](float, float, float proportion)
        { return std::isnan(proportion) ? defaultValue : range.convertFrom0to1(proportion); },
        [range, orDefault](float, float, float value) { return range.convertTo0to1(orDefault(value)); },
        [range, orDefault](float, float, float value) { return range.snapToLegalValue(orDefault(value)); });
    // Not used by the mapping any more, but read by whoever shows the range (a slider's step).
    guarded.interval = range.interval;
    guarded.skew = range.skew;
    guarded.symmetricSkew = range.symmetricSkew;
    return guarded;
}

// A JUCE slider or choice parameter that takes its default when handed NaN.
template<typename JuceParameter>
class NanTakesDefault : public JuceParameter
{
public:
    template<typename... Arguments>
    explicit NanTakesDefault(float valueForNan, Arguments&&... arguments)
        : JuceParameter(std::forward<Arguments>(arguments)...)
        , guardedRange(mappingNanToDefault(JuceParameter::getNormalisableRange(), valueForNan))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return guardedRange; }

private:
    const juce::NormalisableRange<float> guardedRange;
};

// A slider reads a typed text with its record's reader, and keeps its value for a text it cannot
// read, where JUCE's would take whatever number its reader made of it.
class SliderParameter final : public NanTakesDefault<juce::AudioParameterFloat>, public TypedTextReader
{
public:
    SliderParameter(const SliderDescriptor<float>& descriptor, const juce::ParameterID& id)
        : NanTakesDefault(descriptor.defaultValue, id, descriptor.name, descriptor.range, descriptor.defaultValue,
                          juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                              descriptor.displayParameters.valueToText))
        , readText(descriptor.displayParameters.textToValue)
    {
    }

    std::optional<float> normalisedValueOfTypedText(const juce::String& text) const override
    {
        const auto typed = readText(text);
        return typed ? std::optional<float>(convertTo0to1(*typed)) : std::nullopt;
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        return normalisedValueOfTypedText(text).value_or(convertTo0to1(get()));
    }

    const TextToValue readText;
};

// JUCE's switch keeps whatever value it is handed and reads it as on from 0.5 up, but reports it back
// as handed (NaN, 2, -1) to the parameter state, and so to the session, the presets and the host.
// This one reports the state it is in: on or off, NaN being off as JUCE reads it. A typed text is
// "On" or "Off" (or 1 or 0), in any case; any other leaves the switch as it was, where JUCE's would
// turn it off.
class SwitchParameter final : public juce::AudioParameterBool, public TypedTextReader
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    std::optional<float> normalisedValueOfTypedText(const juce::String& text) const override
    {
        return switchValueOfTypedText(text);
    }

private:
    float getValue() const override { return get() ? 1.0f : 0.0f; }
    float getValueForText(const juce::String& text) const override
    {
        return normalisedValueOfTypedText(text).value_or(getValue());
    }
};

// A choice reads a typed text as one of its names, in any case; any other text leaves it as it was,
// where JUCE's would take its first entry.
class ChoiceParameter final : public NanTakesDefault<juce::AudioParameterChoice>, public TypedTextReader
{
public:
    using NanTakesDefault::NanTakesDefault;

    std::optional<float> normalisedValueOfTypedText(const juce::String& text) const override
    {
        const auto typed = text.trim();
        for (int index = 0; index < choices.size(); ++index)
            if (choices[index].trim().equalsIgnoreCase(typed))
                return convertTo0to1(static_cast<float>(index));
        return std::nullopt;
    }

private:
    float getValueForText(const juce::String& text) const override
    {
        return normalisedValueOfTypedText(text).value_or(convertTo0to1(static_cast<float>(getIndex())));
    }
};

juce::ParameterID parameterIdOf(const juce::String& id)
{
    return {id, parameterVersionHint};
}

template<typename Record>
void addRecords(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const std::vector<Record>& records,
                const juce::String& idSuffix)
{
    for (const auto& record : records)
    {
        auto instanceRecord = record;
        instanceRecord.id += idSuffix;
        layout.add(descriptorToParameter(instanceRecord));
    }
}
} // namespace

std::optional<float> switchValueOfTypedText(const juce::String& text)
{
    const auto typed = text.trim();
    if (typed.equalsIgnoreCase("On") || typed == "1")
        return 1.0f;
    if (typed.equalsIgnoreCase("Off") || typed == "0")
        return 0.0f;
    return std::nullopt;
}

std::unique_ptr<juce::AudioParameterFloat> descriptorToParameter(const SliderDescriptor<float>& descriptor)
{
    return std::make_unique<SliderParameter>(descriptor, parameterIdOf(descriptor.id));
}

std::unique_ptr<juce::AudioParameterBool> descriptorToParameter(const BooleanDescriptor& descriptor)
{
    return std::make_unique<SwitchParameter>(parameterIdOf(descriptor.id), descriptor.name, descriptor.defaultValue,
                                             juce::AudioParameterBoolAttributes().withStringFromValueFunction(
                                                 [](bool value, int) { return juce::String(value ? "On" : "Off"); }));
}

std::unique_ptr<juce::AudioParameterChoice> descriptorToParameter(const ComboBoxDescriptor& descriptor)
{
    const auto& choices = descriptor.choices;

    return std::make_unique<ChoiceParameter>(static_cast<float>(descriptor.defaultIndex), parameterIdOf(descriptor.id),
                                             descriptor.name, choices, descriptor.defaultIndex,
                                             juce::AudioParameterChoiceAttributes().withStringFromValueFunction(
                                                 [choices](int index, int) { return choices[index]; }));
}

void ProcessorDescriptor::addToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                               bool singleInstance) const
{
    // Taking the number first gives every concurrent call its own instance number.
    const auto instance = instanceCounter.fetch_add(1);
    const auto idSuffix = singleInstance ? juce::String() : juce::String(instance);

    addRecords(layout, sliders, idSuffix);
    addRecords(layout, booleans, idSuffix);
    addRecords(layout, comboBoxes, idSuffix);
}
} // namespace afw::parameters
