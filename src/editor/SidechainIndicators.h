#pragma once

#include "editor/ProcessorDescriptorGui.h"

#include <functional>
#include <vector>

namespace quorin
{
// Turns the small chain-link buttons of the mid bar's module cells into indicators of the
// side-chain modulation:
// - a module's link is lit ("Highlighted", which its cell's manager copies to the toggle state)
//   while the module's depth knob on the side-chain tab stands away from 0;
// - it is enabled while both the side-chain and the module are switched on;
// - the Detune cell's link shows the side-chain Detune switch instead and is never disabled.
// Every route that changes a depth or a switch (the user, host automation, a preset, a restored
// session) reaches the indicators, since the parameter attachments report changes as clicks and
// value changes on the message thread.
//
// The wiring holds the buttons that the cells' managers made, never a position among a control's
// children, so a different child order cannot wire a wrong button. Built once by the editor, after
// the mid bar and the side-chain tab; destroyed before them, handing the controls their own click
// actions back.
class SidechainIndicators
{
public:
    using MidBarGui = ProcessorDescriptorGui<ConfigurationDescriptor::MidBar>;
    using SidechainGui = ProcessorDescriptorGui<ConfigurationDescriptor::Sidechain>;

    // The modules whose cells carry a link, with the positions of their amount knob on the mid bar
    // and of their depth knob on the side-chain tab, in the order they are wired. Magnet has no
    // link; the saturation depth has no mid-bar cell.
    struct Link
    {
        int amountKnob;
        int depthKnob;
    };
    static const std::vector<Link>& links();

    SidechainIndicators(MidBarGui& midBar, SidechainGui& sidechainTab, juce::AudioProcessorValueTreeState& state);
    ~SidechainIndicators();

    // What the side-chain switch runs on every change: its own cell's action first, then every
    // module's refresh, in the order of links().
    std::vector<std::function<void()>> refreshList;

    // The Detune cell's link, bound to the side-chain Detune switch (sharing the mid bar's gestures,
    // since the switch there edits the same parameter).
    juce::OwnedArray<HeldButtonAttachment> buttonAttachments;

private:
    // A control's click or value action that the wiring replaced, to give back on destruction.
    struct ReplacedAction
    {
        juce::Component::SafePointer<juce::Button> button;
        std::function<void()> previousClick;
    };

    void wire(juce::Slider& amountKnob, juce::Slider& depthKnob);

    TabButtonManager& managerOf(const juce::Component& module) const;

    MidBarGui& mMidBar;
    juce::Button* mSidechainSwitch = nullptr;
    std::vector<ReplacedAction> mReplacedClicks;
    std::vector<juce::Component::SafePointer<juce::Slider>> mDepthKnobs;

    JUCE_DECLARE_NON_COPYABLE(SidechainIndicators)
};
} // namespace quorin
