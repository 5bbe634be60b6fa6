// libFuzzer target: the input is the XML text of a session chunk, restored into an instance.
// Whatever the text, the call returns; and whatever the instance then saves, a second instance
// restores and saves again byte for byte.

#include "plugin/PluginProcessor.h"
#include "support/SessionChunks.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up once and never torn down: libFuzzer leaves through exit(), and JUCE's own statics may be
    // gone by the time static objects of this file would be destroyed.
    static const bool juceStarted = (juce::initialiseJuce_GUI(), true);
    static auto& first = *new Template01AudioProcessor;
    static auto& second = *new Template01AudioProcessor;
    juce::ignoreUnused(juceStarted);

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
