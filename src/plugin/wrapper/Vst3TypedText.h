#pragma once

// The reading of a value typed in a host (IEditController::getParamValueByString) for JUCE's VST3
// wrapper, called from the lines our patch adds to a copy of it
// (cmake/wrapper-mends/juce_VST3_Wrapper.patch).

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <optional>

namespace quorin::wrapper
{
// The normalised value that `text`, typed in a host for `parameter`, sets. Nothing, so that the host
// hears the text was not taken, for a missing text, one that does not end within the length of any
// value's text (it is read no further), and one the parameter cannot read (a unit it is not measured
// in, a name it does not know).
std::optional<double> normalisedValueOfTypedText(const juce::AudioProcessorParameter& parameter,
                                                 const Steinberg::Vst::TChar* text);
} // namespace quorin::wrapper
