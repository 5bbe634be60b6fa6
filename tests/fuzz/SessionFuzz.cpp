// libFuzzer target: the input is the XML text of a session chunk, restored into an instance.
// Whatever the text, the call returns; and whatever the instance then saves, a second instance
// restores and saves again byte for byte.

#include "plugin/PluginProcessor.h"
#include "support/SessionChunks.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static Template01AudioProcessor first;
    static Template01AudioProcessor second;

    const auto chunk = test::wrapSessionText(std::string_view(reinterpret_cast<const char*>(data), size));
    first.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

    juce::MemoryBlock saved, savedAgain;
    first.getStateInformation(saved);
    second.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    second.getStateInformation(savedAgain);
    if (saved != savedAgain)
        std::abort();
    return 0;
}
