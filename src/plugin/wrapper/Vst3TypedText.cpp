#include "plugin/wrapper/Vst3TypedText.h"

#include "parameters/ParameterCreation.h"
#include "parameters/ValueConversions.h"

namespace quorin::wrapper
{
std::optional<double> normalisedValueOfTypedText(const juce::AudioProcessorParameter& parameter,
                                                 const Steinberg::Vst::TChar* text)
{
    if (text == nullptr)
        return std::nullopt;

    size_t length = 0;
    while (text[length] != 0)
        if (++length > static_cast<size_t>(afw::parameters::maximumValueTextLength))
            return std::nullopt;

    const juce::String typed(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)),
                             length);

    if (const auto* reader = dynamic_cast<const afw::parameters::TypedTextReader*>(&parameter))
    {
        const auto value = reader->normalisedValueOfTypedText(typed);
        return value ? std::optional<double>(*value) : std::nullopt;
    }

    // The wrapper's own bypass makes a value of every text.
    return parameter.getValueForText(typed);
}
} // namespace quorin::wrapper
