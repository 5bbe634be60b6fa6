#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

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
} // namespace host
