#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorin
{
// juce::AudioProcessor::setStateInformation tells its caller nothing, so a
// plug-in wrapper answered a host's restore with success whatever became of the
// block. A processor that refuses blocks it cannot read says so through this.
class RefusableState
{
public:
    virtual ~RefusableState() = default;

    // Restores the state a host's block holds and tells whether it did; a block
    // it refuses leaves the state as it was.
    virtual bool restoreState(const void* data, int sizeInBytes) = 0;
};

// What the mended wrappers call for a host's state block: the processor's answer,
// or true from a processor that cannot tell.
inline bool restoreStateOf(juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (auto* refusable = dynamic_cast<RefusableState*>(&processor))
        return refusable->restoreState(data, sizeInBytes);
    processor.setStateInformation(data, sizeInBytes);
    return true;
}
} // namespace quorin
