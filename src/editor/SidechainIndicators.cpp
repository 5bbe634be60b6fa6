#include "editor/SidechainIndicators.h"

#include "editor/MidBarPositions.h"
#include "gui/ComponentProperties.h"

namespace quorin
{
namespace
{
using namespace mid_bar;

// Position of the side-chain Detune switch among the mid bar's switch records.
constexpr int sidechainDetuneSwitch = 2;
} // namespace

const std::vector<SidechainIndicators::Link>& SidechainIndicators::links()
{
    static const std::vector<Link> all{{shakeKnob, sidechain::shake},
                                       {wowKnob, sidechain::wow},
                                       {hissKnob, sidechain::hiss},
                                       {squealKnob, sidechain::squeal},
                                       {resonatorKnob, sidechain::resonator},
                                       {phaseKnob, sidechain::phaser},
                                       {harmKnob, sidechain::harm}};
    return all;
}

TabButtonManager& SidechainIndicators::managerOf(const juce::Component& module) const
{
    auto* manager = mMidBar.findTabButtonManager(module);
    // Every mid-bar cell has one by construction of the mid-bar group.
    jassert(manager != nullptr);
    return *manager;
}

SidechainIndicators::SidechainIndicators(MidBarGui& midBar, SidechainGui& sidechainTab,
                                         juce::AudioProcessorValueTreeState& state)
    : mMidBar(midBar)
{
    mSidechainSwitch = managerOf(*midBar.buttons[sidechainCell]).getBypassButton();
    jassert(mSidechainSwitch != nullptr);

    // The switch's own action (its cell's mute and icon) stays first in the list.
    refreshList.push_back(mSidechainSwitch->onClick);
    mReplacedClicks.push_back({mSidechainSwitch, mSidechainSwitch->onClick});
    mSidechainSwitch->onClick = [this]
    {
        for (auto& refresh : refreshList)
            refresh();
    };
    mSidechainSwitch->onClick();

    for (const auto& link : links())
        wire(*midBar.sliders[link.amountKnob], *sidechainTab.sliders[link.depthKnob]);

    // The Detune cell's link follows the side-chain Detune switch alone: the cell's timer leaves its
    // toggle state to this attachment.
    if (auto* detuneLink = managerOf(*midBar.buttons[detuneCell]).getSidechainButton())
    {
        const auto& parameterId = midBar.descriptor->booleans[sidechainDetuneSwitch].id;
        buttonAttachments.add(
            std::make_unique<HeldButtonAttachment>(midBar.heldGestures, state, parameterId, *detuneLink));
        detuneLink->getProperties().set(sShouldBeHighlightedIdentifier, false);
    }
}

void SidechainIndicators::wire(juce::Slider& amountKnob, juce::Slider& depthKnob)
{
    auto& manager = managerOf(amountKnob);
    auto* link = manager.getSidechainButton();
    auto* moduleSwitch = manager.getBypassButton();
    jassert(link != nullptr && moduleSwitch != nullptr);
    if (link == nullptr || moduleSwitch == nullptr)
        return;

    auto* sidechainSwitch = mSidechainSwitch;
    auto* depth = &depthKnob;
    auto* amount = &amountKnob;

    // The refresh sets what the link shows; the cell's timer applies it to the toggle state and the
    // visibility on its next tick.
    depthKnob.onValueChange = [link, sidechainSwitch, moduleSwitch, depth, amount]
    {
        link->setEnabled(sidechainSwitch->getToggleState() && moduleSwitch->getToggleState());
        link->getProperties().set(sHighlightedIdentifier, depth->getValue() != 0.0);
        amount->repaint();
    };
    depthKnob.onValueChange();
    mDepthKnobs.emplace_back(&depthKnob);

    // Switching the module refreshes its link, then runs the cell's own action.
    auto previousClick = moduleSwitch->onClick;
    mReplacedClicks.push_back({moduleSwitch, previousClick});
    moduleSwitch->onClick = [depth, previousClick]
    {
        depth->onValueChange();
        if (previousClick)
            previousClick();
    };

    refreshList.push_back(depthKnob.onValueChange);
}

SidechainIndicators::~SidechainIndicators()
{
    // The controls outlive the wiring by a moment; none of them may run an action that refers to it
    // or to a control of the side-chain tab, which goes first.
    for (auto& replaced : mReplacedClicks)
        if (replaced.button != nullptr)
            replaced.button->onClick = replaced.previousClick;

    for (auto& depthKnob : mDepthKnobs)
        if (depthKnob != nullptr)
            depthKnob->onValueChange = nullptr;
}
} // namespace quorin
