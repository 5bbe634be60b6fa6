#pragma once

#include "gui/HeldGestureAttachments.h"
#include "gui/QuorinComboBoxControl2.h"
#include "gui/node_graph/EqualizerComponent.h"
#include "gui/node_graph/QuorinEditBoxControl.h"
#include "gui/node_graph/SmartLabel.h"
#include "gui/node_graph/TopBarEditActions.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace quorin::node_graph
{
// One row of the top bar: the controls of one node, each bound to one of its host parameters and
// editing it inside that parameter's gesture of `gestures`.
struct QuorinNodeEditor
{
    QuorinNodeEditor(HeldGestures& gestures, juce::AudioProcessorValueTreeState& apvts, int node);
    // The attachment unregisters from its button, so it goes first.
    ~QuorinNodeEditor();

    // Its six controls, left to right as the bar shows them.
    std::array<juce::Component*, 6> getControls() noexcept
    {
        return {&bypass, &frequency, &gain, &quality, &filterType, &pull};
    }

    std::unique_ptr<HeldButtonAttachment> bypassAttachment;
    juce::TextButton bypass;
    QuorinEditBoxControl frequency;
    QuorinEditBoxControl gain;
    QuorinEditBoxControl quality;
    QuorinComboBoxControl2 filterType;
    QuorinEditBoxControl pull;

    JUCE_DECLARE_NON_COPYABLE(QuorinNodeEditor)
};

// Where the top bar's boxes go: captions, switches and the type menu at y = 0, value boxes at
// y = -1, six gaps sharing the free width.
struct TopBarLayout
{
    juce::Rectangle<int> bypass, solo, frequencyCaption, frequencyValue, gainCaption, gainValue, qualityCaption,
        qualityValue, filterType, pullCaption, pullValue;

    // For a bar of `width` x `height` whose BYPASS and SOLO switches want `bypassWidth` and
    // `soloWidth`. With too little room the gaps turn negative and neighbours overlap.
    static TopBarLayout compute(int width, int height, int bypassWidth, int soloWidth);
};

// The strip above the equaliser graph. With one node selected it shows that node's row (bypass,
// frequency, gain, quality, type, pull) and a SOLO switch; with several, four group labels that
// shift every selected node at once, a BYPASS switch for all of them, and the first node's type
// shown disabled; with none, nothing. It follows the selection by re-reading it every 100 ms.
class TopBar : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 100;
    // Pull (0 .. 1) is shown in percent, in a node's box and in the group label alike, and so is
    // what is typed or dragged there.
    static constexpr float percentPerPull = 100.0f;

    // The four objects must outlive the bar; every edit goes out inside its parameter's gesture of
    // `gestures`.
    TopBar(juce::AudioProcessorValueTreeState& apvts, EqualizerComponent& equalizer,
           NodeGraphParameters& nodeGraphParameters, HeldGestures& gestures);
    ~TopBar() override;

    void resized() override;

    // Re-reads the selection; updates visibility, enablement, group values and switch states.
    void updateGUI();

    QuorinNodeEditor& getNodeEditor(int node) { return *nodeEditors[node]; }
    SmartLabel& getFrequencyValue() noexcept { return frequencyValue; }
    SmartLabel& getQualityValue() noexcept { return qualityValue; }
    SmartLabel& getGainValue() noexcept { return gainValue; }
    SmartLabel& getPullValue() noexcept { return pullValue; }
    juce::Label& getFrequencyCaption() noexcept { return frequencyLabel; }
    juce::Label& getGainCaption() noexcept { return gainLabel; }
    juce::Label& getQualityCaption() noexcept { return qualityLabel; }
    juce::Label& getPullCaption() noexcept { return pullLabel; }
    juce::TextButton& getSoloButton() noexcept { return soloButton; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    // What keeps the gain label's gestures open while it is dragged (it listens to the label).
    GroupLabelGestures& getGainDrag() noexcept { return gainDrag; }

private:
    void timerCallback() override;
    void configureNodeEditor(QuorinNodeEditor& row, int node);
    void configureSwitch(juce::TextButton& button, const juce::String& text);

    juce::AudioProcessorValueTreeState& apvts;
    HeldGestures& gestures;
    // Listen to the group labels below, so they go after them.
    GroupLabelGestures frequencyDrag;
    GroupLabelGestures qualityDrag;
    GroupLabelGestures gainDrag;
    GroupLabelGestures pullDrag;
    juce::OwnedArray<QuorinNodeEditor> nodeEditors; // row i edits node i
    juce::Label frequencyLabel;
    juce::Label gainLabel;
    juce::Label qualityLabel;
    SmartLabel frequencyValue{" oct", 3.5f};
    SmartLabel qualityValue{"", 5.0f};
    SmartLabel gainValue{" db", 2.0f};
    SmartLabel pullValue{" %", 15.0f, percentPerPull};
    juce::Label pullLabel;
    juce::TextButton soloButton;
    juce::TextButton bypassButton;
    EqualizerComponent& equalizer;
    NodeGraphParameters& nodeGraphParameters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBar)
};
} // namespace quorin::node_graph
