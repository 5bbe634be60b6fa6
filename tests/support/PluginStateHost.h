#pragma once

#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace test
{
// Host play head whose answers a test chooses: a position or none, and a tempo
// in that position or none.
struct FakePlayHead : juce::AudioPlayHead
{
    bool givesPosition = true;
    juce::Optional<double> tempo;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!givesPosition)
            return {};
        PositionInfo info;
        if (tempo.hasValue())
            info.setBpm(*tempo);
        return info;
    }
};

// The plug-in's complete parameter state on a do-nothing processor, for code
// that listens to parameter groups and asks the owning processor's play head
// for the tempo. The play head is attached only when a test asks for it.
class PluginStateHost
{
public:
    PluginStateHost()
        : processor(makePluginParameterLayout())
    {
    }

    ~PluginStateHost() { processor.setPlayHead(nullptr); }

    juce::AudioProcessorValueTreeState& state() { return processor.state; }

    // Attaches the fake play head with `bpm` (a position without tempo when not given).
    void setHostTempo(juce::Optional<double> bpm)
    {
        playHead.givesPosition = true;
        playHead.tempo = bpm;
        processor.setPlayHead(&playHead);
    }

    void removePlayHead() { processor.setPlayHead(nullptr); }

    // Sets a parameter to a value in its own units, as the host would.
    void set(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    TestProcessor processor;
    FakePlayHead playHead;
};
} // namespace test
