// libFuzzer target: the input is the text of a preset file, read from the preset folder as the
// preset bar reads one.

#include "plugin/PluginProcessor.h"
#include "plugin/PresetManager.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up once and never torn down: libFuzzer leaves through exit(), and JUCE's own statics may be
    // gone by the time static objects of this file would be destroyed.
    static const bool juceStarted = (juce::initialiseJuce_GUI(), true);
    static auto& processor = *new Template01AudioProcessor;
    static const auto folder = juce::File::createTempFile("presets");
    static auto& presets = *new PresetManager(processor.apvts, folder, "Vornalt 2", "qvx");
    static const auto preset = folder.getChildFile("fuzzed.qvx");
    juce::ignoreUnused(juceStarted);

    folder.createDirectory();
    preset.replaceWithData(data, size);
    presets.loadPresetInternal(preset.getFullPathName().toStdString());
    return 0;
}
