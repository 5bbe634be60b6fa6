#pragma once

#include "support/ProcessorDriver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Loads a built plug-in bundle through JUCE's own hosting classes, headless.
namespace host
{
enum class Format
{
    vst3,
    lv2
};

juce::String bundlePath(Format format);
std::unique_ptr<juce::AudioPluginInstance> loadPlugin(Format format, double sampleRate, int blockSize);

// One of our parameters on a hosted instance, by its id; null when it has none.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, Format format, const juce::String& id);

// Sets each setting's parameter, as the host's controls do; a missing one fails the test.
void apply(juce::AudioPluginInstance& plugin, Format format, const std::vector<test::ParameterSetting>& settings);
} // namespace host
