// libFuzzer target: the input is the text of a preset file, read from the preset folder as the
// preset bar reads one.

#include "plugin/PluginProcessor.h"
#include "plugin/PresetManager.h"

#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static Template01AudioProcessor processor;
    static const juce::TemporaryFile folder;
    static PresetManager presets(processor.apvts, folder.getFile(), "Vornalt 2", "qvx");
    static const auto preset = []
    {
        folder.getFile().createDirectory();
        return folder.getFile().getChildFile("fuzzed.qvx");
    }();

    preset.replaceWithData(data, size);
    presets.loadPresetInternal(preset.getFullPathName().toStdString());
    return 0;
}
