#pragma once

#include "editor/EditorArt.h"
#include "editor/ProcessorDescriptorGui.h"
#include "editor/ScaledArt.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PresetManager;

// The six module pages of the editor's lower band, one shown at a time (tab index 0 to 5 in the
// order below). Each turns its parameter group into controls through `mGui`, places them at fixed
// spots of a two-row grid and adds what the generic builder does not know: the drawing styles of
// chosen controls, the tempo-sync switches that swap a free time knob for its synced twin, and on
// the resonator page the rule that a band's resonance only matters while its comb sounds.
//
// The layouts work at any size (inner widths never go below 0); the editor gives every page the
// same box, 525 x 169 at the design size.

// Tab 0: input, mix, output on the top row; colour, saturation, pull and speed below. No art of
// its own: the window's background shows through.
class MainTab : public juce::Component
{
public:
    MainTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures);

    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::MainTab> mGui;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainTab)
};

// Tab 1: the side-chain filter, gain, attack and release on the left (each time with its sync
// switch); the eight modulation depths, drawn in the alternative dial colour, on the right.
class SidechainTab : public juce::Component
{
public:
    // The preset manager only tells the sync switches when its load dialog is starting.
    SidechainTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures,
                 PresetManager& presetManager);

    void paint(juce::Graphics& g) override;
    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::Sidechain> mGui;

private:
    quorin::ScaledArt mArt{*this, quorin::editor_art::activeTab(), quorin::ScaledArt::Fit::stretched};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SidechainTab)
};

// Tab 2: stop, recover and rewind times (each with its sync switch) and the vibrato depth on top;
// the freeze and tape-stop switches and the vibrato speed below.
class DetuneTab : public juce::Component
{
public:
    DetuneTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures, PresetManager& presetManager);

    void paint(juce::Graphics& g) override;
    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::Detune> mGui;

private:
    quorin::ScaledArt mArt{*this, quorin::editor_art::activeTab(), quorin::ScaledArt::Fit::stretched};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DetuneTab)
};

// Tab 3: the key detector (bias, release, filter) on the left; stop, recover and rewind times with
// their sync switches on the right.
class SidechainDetuneTab : public juce::Component
{
public:
    SidechainDetuneTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures,
                       PresetManager& presetManager);

    void paint(juce::Graphics& g) override;
    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::SidechainDetune> mGui;

private:
    quorin::ScaledArt mArt{*this, quorin::editor_art::activeTab(), quorin::ScaledArt::Fit::stretched};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SidechainDetuneTab)
};

// Tab 4: frequency, feedback, attraction on top; LFO rate, depth and width below.
class PhaserTab : public juce::Component
{
public:
    PhaserTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures);

    void paint(juce::Graphics& g) override;
    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::Phaser> mGui;

private:
    quorin::ScaledArt mArt{*this, quorin::editor_art::activeTab(), quorin::ScaledArt::Fit::stretched};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PhaserTab)
};

// Tab 5: resonance and gain of the six combs, three bands per row, each pair in the colour of the
// equaliser node its comb follows. A band's resonance knob is disabled while its gain is at the
// bottom of its range ("off"), where the comb is silent.
class ResonatorTab : public juce::Component
{
public:
    ResonatorTab(juce::AudioProcessorValueTreeState& state, quorin::HeldGestures& gestures);

    void paint(juce::Graphics& g) override;
    void resized() override;

    quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::Resonator> mGui;

private:
    quorin::ScaledArt mArt{*this, quorin::editor_art::activeTab(), quorin::ScaledArt::Fit::stretched};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResonatorTab)
};
