#include "PluginHost.h"

namespace host
{
juce::String bundlePath(Format format)
{
    return format == Format::vst3 ? VORNALT_VST3_BUNDLE : VORNALT_LV2_BUNDLE;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(Format format, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    if (format == Format::vst3)
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
    else
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();

    juce::OwnedArray<juce::PluginDescription> descriptions;
    const auto path = bundlePath(format);
    if (format == Format::vst3)
    {
        pluginFormat->findAllTypesForFile(descriptions, path);
    }
    else
    {
        // LV2 plug-ins are identified by URI; the format finds them on its search path, together
        // with every LV2 plug-in installed on the machine: only ours is taken.
        const auto searchPath = juce::FileSearchPath(juce::File(path).getParentDirectory().getFullPathName());
        for (const auto& id : pluginFormat->searchPathsForPlugins(searchPath, false, false))
            if (id == VORNALT_LV2_URI)
                pluginFormat->findAllTypesForFile(descriptions, id);
    }

    if (descriptions.isEmpty())
        return {};

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    return instance;
}
} // namespace host
