#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace test
{
// A do-nothing processor that owns a parameter state built from the layout it is
// given, for tests of code that works on an AudioProcessorValueTreeState without
// needing the plug-in's full parameter set or its engine.
class TestProcessor : public juce::AudioProcessor
{
public:
    explicit TestProcessor(juce::AudioProcessorValueTreeState::ParameterLayout layout,
                           const juce::Identifier& stateType = "testParameters")
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
        , state(*this, nullptr, stateType, std::move(layout))
    {
    }

    juce::AudioProcessorValueTreeState state;

    using juce::AudioProcessor::processBlock;
    const juce::String getName() const override { return "TestProcessor"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
};
} // namespace test
