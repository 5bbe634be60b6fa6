#pragma once

#include "editor/EditorLayout.h"
#include "editor/PresetBarControls.h"
#include "parameters/TabManager.h"
#include "plugin/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Template01AudioProcessor;

// The whole content of the plug-in window, always laid out at the design size (the window scales
// it): the background art, the equaliser panel, the mid bar of module cells, the six tab panels with
// their tab switching, and the preset bar.
//
// Members are built in declaration order and destroyed in reverse; whatever refers to a control is
// declared after it, so it goes first.
class VornaltEditorComponent : public juce::Component
{
public:
    explicit VornaltEditorComponent(Template01AudioProcessor& processor);
    ~VornaltEditorComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    PresetManager& getPresetManager() noexcept { return mPresetManager; }
    afw::parameters::TabManager& getTabManager() noexcept { return mTabManager; }
    const quorin::EditorLayout& getLayout() const noexcept { return mLayout; }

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

    juce::Image mBackgroundImage;

    // TO BE ADDED with the equaliser panel: quorin::node_graph::NodeGraph mNodeGraph (built on the
    // processor, mApvts and mProcessor.dataSource), shown always on top, bounds mLayout.equaliserPanel.

    // TO BE ADDED with the descriptor GUI: the mid bar, ProcessorDescriptorGui<MidBar> mMidBar, whose
    // controls are this component's first children, bounds from mLayout.midBarKnobs / midBarCells /
    // oversamplingBox.

    // TO BE ADDED with the tab panels: MainTab, SidechainTab, DetuneTab, SidechainDetuneTab, PhaserTab
    // and ResonatorTab, in tab order, all with bounds mLayout.tabPanel; they and their mid-bar controls
    // go into makeTabPanelGroups() / makeTabButtonGroups().

    afw::parameters::TabManager mTabManager;
    quorin::EditorLayout mLayout;

    // TO BE ADDED with the look-and-feel: quorin::QuorinGeneralLookAndFeel mLookAndFeel, set on this
    // component before the equaliser panel and the preset bar are added, and taken off first in the
    // destructor. Until then everything draws with JUCE's default look-and-feel.

    // TO BE ADDED with the side-chain indicators: the button attachments and refresh callbacks, after
    // every control they refer to.

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VornaltEditorComponent)
};
