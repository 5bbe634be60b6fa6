#include "parameters/ParameterCreation.h"

namespace afw::parameters
{
namespace
{
constexpr int parameterVersionHint = 0;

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

std::unique_ptr<juce::AudioParameterFloat> descriptorToParameter(const SliderDescriptor<float>& descriptor)
{
    const auto& display = descriptor.displayParameters;

    return std::make_unique<juce::AudioParameterFloat>(parameterIdOf(descriptor.id), descriptor.name, descriptor.range,
                                                       descriptor.defaultValue,
                                                       juce::AudioParameterFloatAttributes()
                                                           .withStringFromValueFunction(display.valueToText)
                                                           .withValueFromStringFunction(display.textToValue));
}

std::unique_ptr<juce::AudioParameterBool> descriptorToParameter(const BooleanDescriptor& descriptor)
{
    return std::make_unique<juce::AudioParameterBool>(
        parameterIdOf(descriptor.id), descriptor.name, descriptor.defaultValue,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction([](bool value, int) { return juce::String(value ? "On" : "Off"); })
            .withValueFromStringFunction([](const juce::String& text) { return text.equalsIgnoreCase("On"); }));
}

std::unique_ptr<juce::AudioParameterChoice> descriptorToParameter(const ComboBoxDescriptor& descriptor)
{
    const auto& choices = descriptor.choices;

    return std::make_unique<juce::AudioParameterChoice>(
        parameterIdOf(descriptor.id), descriptor.name, choices, descriptor.defaultIndex,
        juce::AudioParameterChoiceAttributes()
            .withStringFromValueFunction([choices](int index, int) { return choices[index]; })
            .withValueFromStringFunction([choices](const juce::String& text)
                                         { return juce::jmax(0, choices.indexOf(text)); }));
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
