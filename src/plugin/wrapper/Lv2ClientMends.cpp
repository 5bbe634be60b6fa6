/*
 * Helpers for the LV2 wrapper: fill a channel from a host port or with silence, and build an
 * optional mailbox line.
 */
#include "plugin/wrapper/Lv2ClientMends.h"

namespace quorin::wrapper::lv2
{
void copyInputOrSilence(juce::AudioBuffer<float>& audio, int channel, const float* input, uint32_t offset)
{
    if (input != nullptr)
        audio.copyFrom(channel, 0, input + offset, audio.getNumSamples());
    else
        audio.clear(channel, 0, audio.getNumSamples());
}

juce::String maintainerMailbox(const char* address)
{
    // An empty C string gives an empty line.
    if (*address == 0)
        return {};
    return "\t\tfoaf:mbox <" + juce::String(address) + "> ;\n";
}
} // namespace quorin::wrapper::lv2
