#pragma once

#include "editor/EditorLayout.h"
#include "editor/PresetBarControls.h"
#include "editor/ProcessorDescriptorGui.h"
#include "editor/ScaledArt.h"
#include "editor/SidechainIndicators.h"
#include "editor/TabPanels.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/node_graph/NodeGraph.h"
#include "parameters/TabManager.h"
#include "plugin/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Template01AudioProcessor;

// The whole content of the plug-in window, always laid out at the design size (the window scales
// it): the background art, the equaliser panel, the mid bar of module cells, the six tab panels with
// their tab switching, and the preset bar.
//
// Members are built in declaration order and destroyed in reverse; whatever refers to a control is
// declared after it, so it goes first. Everything here runs on the message thread.
class VornaltEditorComponent : public juce::Component
{
public:
    using MidBarGui = quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::MidBar>;

    // The holds of one-shot edits run on `gestureClock`, which must outlive the editor.
    explicit VornaltEditorComponent(Template01AudioProcessor& processor,
                                    const quorin::GestureClock& gestureClock = quorin::GestureClock::system());
    ~VornaltEditorComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    PresetManager& getPresetManager() noexcept { return mPresetManager; }
    afw::parameters::TabManager& getTabManager() noexcept { return mTabManager; }
    const quorin::EditorLayout& getLayout() const noexcept { return mLayout; }

    // The parts, for tests and tools that look inside the window.
    quorin::node_graph::NodeGraph& getNodeGraph() noexcept { return mNodeGraph; }
    MidBarGui& getMidBar() noexcept { return mMidBar; }
    MainTab& getMainTab() noexcept { return mMainTab; }
    SidechainTab& getSidechainTab() noexcept { return mSidechainTab; }
    DetuneTab& getDetuneTab() noexcept { return mDetuneTab; }
    SidechainDetuneTab& getSidechainDetuneTab() noexcept { return mSidechainDetuneTab; }
    PhaserTab& getPhaserTab() noexcept { return mPhaserTab; }
    ResonatorTab& getResonatorTab() noexcept { return mResonatorTab; }
    // The six panels by tab index.
    std::array<juce::Component*, 6> getTabPanels() noexcept;
    const quorin::SidechainIndicators& getSidechainIndicators() const noexcept { return *mSidechainIndicators; }
    const quorin::ScaledArt& getBackgroundArt() const noexcept { return mBackgroundArt; }

private:
    void setUpPresetBar();
    void refreshPresetLabel();

    // The controls that open each tab and the panels each tab shows, by tab index: 0 main,
    // 1 side-chain, 2 detune, 3 side-chain detune, 4 phaser, 5 resonator.
    afw::parameters::TabManager::Groups makeTabButtonGroups();
    afw::parameters::TabManager::Groups makeTabPanelGroups();

    Template01AudioProcessor& mProcessor;
    juce::AudioProcessorValueTreeState& mApvts;

    PresetManager mPresetManager;
    QuorinPresetButton mPreviousPresetButton;
    QuorinPresetButton mNextPresetButton;
    QuorinPresetButton mLoadPresetButton;
    QuorinPresetButton mSavePresetButton;
    QuorinPresetLabel mPresetLabel;
    QuorinPresetNotice mPresetNotice;

    quorin::ScaledArt mBackgroundArt;

    // The change gestures of every parameter the window edits, shared by all its controls whatever
    // panel they are on, so that the host hears begin and end balanced however they mix. Outlives
    // the controls; when the window closes, it ends whatever is still open.
    quorin::HeldGestures mHeldGestures;

    // The equaliser panel over its live spectrum; always in front of every other child.
    quorin::node_graph::NodeGraph mNodeGraph;

    // The mid bar's controls are this component's first children.
    MidBarGui mMidBar;

    MainTab mMainTab;
    SidechainTab mSidechainTab;
    DetuneTab mDetuneTab;
    SidechainDetuneTab mSidechainDetuneTab;
    PhaserTab mPhaserTab;
    ResonatorTab mResonatorTab;

    afw::parameters::TabManager mTabManager;
    quorin::EditorLayout mLayout;

    quorin::QuorinGeneralLookAndFeel mLookAndFeel;

    // Refers to controls of the mid bar and the side-chain tab.
    std::unique_ptr<quorin::SidechainIndicators> mSidechainIndicators;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornaltEditorComponent)
};
