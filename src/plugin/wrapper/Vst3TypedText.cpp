#include "plugin/wrapper/Vst3TypedText.h"

#include "parameters/ParameterCreation.h"
#include "parameters/ValueConversions.h"

namespace quorin::wrapper
{
namespace
{
std::optional<float> valueOfText(const juce::AudioProcessorParameter& parameter, const juce::String& typed)
{
    if (const auto* reader = dynamic_cast<const afw::parameters::TypedTextReader*>(&parameter))
        return reader->normalisedValueOfTypedText(typed);

    // The wrapper's own bypass is a plain JUCE switch, which makes a value of every text ("abc" off,
    // "yes" or "3 Hz" on): it reads a switch's texts, as ours do.
    if (dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr)
        return afw::parameters::switchValueOfTypedText(typed);

    return parameter.getValueForText(typed);
}
} // namespace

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

    const auto value = valueOfText(parameter, typed);
    return value ? std::optional<double>(*value) : std::nullopt;
}
} // namespace quorin::wrapper
