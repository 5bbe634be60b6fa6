#pragma once

// Small mends of JUCE's LV2 wrapper, called from the lines our patch adds to a
// copy of it (cmake/wrapper-mends/juce_LV2_Client.patch).

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace quorin::wrapper::lv2
{
// Copies the samples of `input` from `offset` on into `channel` of `audio`, as
// many as it holds. Hosts may leave an input port unconnected (the
// side-chain's, typically): it reads as silence instead of through a null pointer.
void copyInputOrSilence(juce::AudioBuffer<float>& audio, int channel, const float* input, uint32_t offset);

// The maintainer's mailbox line of the plug-in's description, empty when there
// is no address: written as `foaf:mbox <>`, an empty address would resolve to the
// description file itself.
juce::String maintainerMailbox(const char* address);
} // namespace quorin::wrapper::lv2
