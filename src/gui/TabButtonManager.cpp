/*
 * Dresses one module component with an icon, an optional bypass button and an optional side-chain
 * link button, all added to the module as its children. The constructor builds two copies of the
 * icon art, one coloured as active and one as disabled, and wires the bypass button so that its
 * toggle state drives the module's muted property. From then on two things keep the children
 * current: a 10 ms timer that polls hover, selection and property flags, and the module's move and
 * resize notifications, which call layOut. layOut splits the module into a caption row, body and
 * value strip, and places the icon through fitIcon. showIcon and hideIcon share mIconVisible so
 * that a repaint happens only when the icon actually appears or disappears.
 */
#include "gui/TabButtonManager.h"

#include "gui/BypassButton.h"
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/SidechainButton.h"
#include "gui/VectorArt.h"

#include <cmath>

namespace quorin
{
namespace
{
// The colour every module icon is drawn in.
const juce::Colour iconArt{0xFF231F20};
} // namespace

// Whether the module is a slider is decided once here. It picks the slider variant of every
// geometry rule in layOut and fitIcon.
TabButtonManager::TabButtonManager(juce::Button* bypass, juce::Component* module, const char* iconSvg,
                                   bool withSidechain)
    : mModuleIsSlider(dynamic_cast<juce::Slider*>(module) != nullptr)
    , mBypassButton(bypass)
    , mModule(module)
{
    // Every step below dereferences the module, so it must not be null.
    jassert(module != nullptr);

    if (withSidechain)
    {
        // The manager owns the link button and adds it hidden; timerCallback decides when it is
        // visible.
        mSidechainButton = SidechainButton::createDrawableButton({});
        module->addChildComponent(*mSidechainButton);
    }

    if (iconSvg != nullptr)
    {
        // Two separate drawings of the same art, so that each can be recoloured and shown or
        // hidden on its own.
        mIcon = vector_art::makeDrawable(iconSvg);
        mIconMuted = vector_art::makeDrawable(iconSvg);
    }

    // If either copy failed to build, both are dropped below, so mIcon and mIconMuted are always
    // null together; showIcon and hideIcon test only mIcon.
    if (mIcon != nullptr && mIconMuted != nullptr)
    {
        // Art without the art colour is white art.
        const auto active = mIcon->replaceColour(iconArt, colours::slider_icon);
        const auto muted = mIconMuted->replaceColour(iconArt, colours::slider_disabled_icon);
        // The white pass runs on both copies even when only one of them lacked the art colour.
        if (!active || !muted)
        {
            mIcon->replaceColour(juce::Colours::white, colours::slider_icon);
            mIconMuted->replaceColour(juce::Colours::white, colours::slider_disabled_icon);
        }

        // The active icon starts visible and the muted one hidden; showIcon swaps them later.
        module->addAndMakeVisible(*mIcon);
        module->addChildComponent(*mIconMuted);
    }
    else
    {
        mIcon.reset();
        mIconMuted.reset();
    }

    if (bypass != nullptr)
    {
        // Added hidden; timerCallback shows it while the module is hovered or selected.
        module->addChildComponent(*bypass);
        bypass->onClick = [this] { bypassClicked(); };
        // Run once so the muted property matches the button's current toggle state before any
        // click.
        bypassClicked();
    }

    module->addComponentListener(this);
    // The timer is only started after every child exists, so its first tick can touch all of them.
    startTimer(10);
}

TabButtonManager::~TabButtonManager()
{
    // Stopped first so that no tick runs while the members are being torn down.
    stopTimer();

    // The SafePointer is null if the module has already been deleted, and then there is no
    // listener to remove.
    if (mModule != nullptr)
        mModule->removeComponentListener(this);

    mIconMuted.reset();
    mIcon.reset();
    mSidechainButton.reset();
}

void TabButtonManager::bypassClicked()
{
    // Both pointers are SafePointers and may have become null if their components were deleted.
    if (mModule == nullptr || mBypassButton == nullptr)
        return;

    // The bypass button is the module's on switch: a module that is on is not muted.
    mModule->getProperties().set(sMutedIdentifier, !mBypassButton->getToggleState());
    // showIcon reads the property that was just set, so the icon greys at once without waiting for
    // the timer.
    showIcon();
    mModule->repaint();
}

void TabButtonManager::setBypassIsMomentary(bool isMomentary)
{
    // Passing false only records the flag and returns; nothing else is changed.
    mBypassIsMomentary = isMomentary;

    if (!isMomentary || mModule == nullptr)
        return;

    // With no click handler, clicks no longer touch the muted property.
    if (mBypassButton != nullptr)
        mBypassButton->onClick = nullptr;

    // A momentary bypass never mutes, so the muted flag is forced off and the icon stays in
    // colour.
    mModule->getProperties().set(sMutedIdentifier, false);
    showIcon();

    // Shown permanently; timerCallback skips hover-based visibility while mBypassIsMomentary is
    // set.
    if (mBypassButton != nullptr)
        mBypassButton->setVisible(true);

    // Re-laid out at once, because a momentary bypass sits beside the icon instead of in the
    // caption row.
    layOut();
    mModule->repaint();
}

void TabButtonManager::showIcon()
{
    if (mIcon == nullptr || mModule == nullptr)
        return;

    // Greyed only while the muted flag is true and the module is not selected; a module without
    // the property counts as not muted.
    const auto grey = getFlag(*mModule, sMutedIdentifier, false) && !isSelected(*mModule);
    mIcon->setVisible(!grey);
    mIconMuted->setVisible(grey);

    // Repaint only on the hidden-to-shown transition, so the 10 ms timer does not repaint on every
    // tick.
    if (!mIconVisible)
    {
        mIconVisible = true;
        mModule->repaint();
    }
}

void TabButtonManager::hideIcon()
{
    if (mIcon == nullptr || mModule == nullptr)
        return;

    mIcon->setVisible(false);
    mIconMuted->setVisible(false);

    // Same rule in reverse: only the shown-to-hidden transition repaints.
    if (mIconVisible)
    {
        mIconVisible = false;
        mModule->repaint();
    }
}

void TabButtonManager::componentEnablementChanged(juce::Component&)
{
    // A change in enablement re-evaluates which of the two icons is shown.
    showIcon();
}

void TabButtonManager::timerCallback()
{
    if (mModule == nullptr)
        return;

    // Polled on every tick, since the manager receives no mouse events of its own for the module
    // and its children.
    const auto hovered = isHoveredIncludingChildren(*mModule);
    const auto selected = isSelected(*mModule);

    // A knob whose value is being typed, or that shows its value under the pointer, hides its icon.
    if (!getFlag(*mModule, sDrawDigitsIdentifier, true))
        hideIcon();
    else if (mHideIconOnHover && getFlag(*mModule, sHoveredIdentifier, false))
        hideIcon();
    else
        showIcon();

    if (mSidechainButton != nullptr)
    {
        // The highlight is copied onto the link only when the link's should-be-highlighted flag is
        // true or absent. A toggled link stays visible even without hover.
        if (getFlag(*mSidechainButton, sShouldBeHighlightedIdentifier, true))
            mSidechainButton->setToggleState(getFlag(*mSidechainButton, sHighlightedIdentifier, false),
                                             juce::sendNotification);

        mSidechainButton->setVisible(hovered || selected || mSidechainButton->getToggleState());
    }

    // A momentary bypass is always visible, so only the normal bypass follows hover and selection.
    if (mBypassButton != nullptr && !mBypassIsMomentary)
        mBypassButton->setVisible(hovered || selected);

    // Repaints only when the hover state flips.
    if (hovered != mWasHovered)
    {
        mWasHovered = hovered;
        mModule->repaint();
    }
}

void TabButtonManager::componentMovedOrResized(juce::Component&, bool, bool)
{
    layOut();
}

//==============================================================================
juce::Rectangle<float> TabButtonManager::fitIcon(juce::Rectangle<int> box, bool unnamed) const
{
    // Called only while mIcon exists; layOut checks this before calling.
    const auto art = mIcon->getDrawableBounds();
    const auto boxWidth = static_cast<float>(box.getWidth());
    const auto boxHeight = static_cast<float>(box.getHeight());

    // Empty art yields an empty rectangle, which also avoids dividing by a zero height below.
    if (art.isEmpty())
        return {};

    const auto aspect = art.getWidth() / art.getHeight();
    float x, y, w, h;

    // In a box narrower than it is tall, the icon fills the width and is centred vertically. For
    // example, a 20×40 box and aspect 2 give w 20 and h 10, placed 15 px down.
    if (box.getWidth() < box.getHeight())
    {
        w = boxWidth;
        h = boxWidth / aspect;
        x = static_cast<float>(box.getX());
        y = static_cast<float>(box.getY()) + (boxHeight - h) / 2.0f;
    }
    else
    {
        // At most 16 px wide unless that makes it less than 12 px high; a box too low to hold an
        // icon at all gets none.
        const auto h0 = box.getHeight() >= 3 ? boxHeight - 2.0f : 0.0f;
        // Example: a 60×14 box with square art gives h0 12, w0 12 and k 1, so the icon is 12×12 at
        // x+24, y+1. Art with aspect 2 gives w0 24 and k 0.667, but then k·h0 is 8, under 12, so k
        // becomes 1 and the icon is 24×12.
        if (h0 <= 0.0f)
            return {};

        const auto w0 = aspect * h0;
        auto k = 1.0f / std::max(w0 / 16.0f, 1.0f);
        if (k * h0 < 12.0f)
            k = 12.0f / h0;

        w = k * w0;
        h = k * h0;
        x = static_cast<float>(box.getX()) + (boxWidth - w) / 2.0f;
        y = static_cast<float>(box.getY()) + (boxHeight - h) / 2.0f;

        // Icons that are not on a slider are raised 2 px.
        if (!mModuleIsSlider)
            y -= 2.0f;
    }

    // An icon with no module name is nudged half a pixel to the right.
    return {unnamed ? x + 0.5f : x, y, w, h};
}

void TabButtonManager::layOut()
{
    if (mModule == nullptr)
        return;

    const auto width = mModule->getWidth();
    // A negative height is clamped to 0, so every derived height below stays non-negative.
    const auto height = std::max(mModule->getHeight(), 0);
    const auto unnamed = mModule->getName().isEmpty();

    // Column, caption row, body.
    const auto column = std::max(width - 6, 0);
    // Example: a slider 60 wide and 50 high gives a column of 54, top 2, caption 11, bodyTop 13
    // and bodyHeight 37. The body is then 30, stripHeight 11, stripTop 32, middleTop 16 and
    // middleHeight 24, so the icon box is {6, 17, 48, 22}.
    const auto top = std::min(height, 2);
    const auto caption = std::min(height - top, 11);
    const auto bodyTop = top + caption;
    const auto bodyHeight = height - bodyTop;

    // A knob keeps the bottom 7 px of its body for its value strip.
    const auto body = mModuleIsSlider ? std::max(bodyHeight - 7, 0) : bodyHeight;
    const auto stripHeight = std::min(body, 11);
    const auto stripTop = bodyTop + body - stripHeight;
    // Sliders inset the middle region 3 px at top and bottom; other modules inset it 4 px.
    const auto middleTop = bodyTop + (mModuleIsSlider ? 3 : 4);
    const auto middleHeight = mModuleIsSlider ? std::max(body - 6, 0) : std::max(body - 8, 0);

    juce::Rectangle<int> iconBox;
    if (!unnamed)
    {
        iconBox = mModuleIsSlider
                      ? juce::Rectangle<int>{6, middleTop + 1, std::max(column - 6, 0), std::max(middleHeight - 2, 0)}
                      : juce::Rectangle<int>{6, middleTop + 3, std::max(column - 6, 0), std::max(middleHeight - 6, 0)};
    }
    else
    {
        // Without a name, the icon spans from the caption row to the bottom of the strip, inset 10
        // px on the left and 4 px short of the column's right edge.
        const auto spread = juce::Rectangle<int>{3, top, column, caption}
                                .getUnion({3, middleTop, column, middleHeight})
                                .getUnion({3, stripTop, column, stripHeight});
        iconBox = {10, spread.getY(), std::max(column - 14, 0), spread.getHeight()};
    }

    juce::Rectangle<float> icon;
    if (mIcon != nullptr)
    {
        // A box with no room for an icon keeps the icon where it was last placed.
        icon = fitIcon(iconBox, unnamed);
        if (!icon.isEmpty())
            for (auto* drawable : {mIcon.get(), mIconMuted.get()})
                drawable->setTransformToFit(icon, juce::RectanglePlacement::stretchToFit);
    }

    // Both small buttons are centred within the left 17 px, or within the column if it is
    // narrower.
    const auto leftCorner = std::min(column, 17);

    if (mBypassButton != nullptr)
    {
        if (mBypassIsMomentary)
        {
            // Beside the icon: its size, 2 px inside its right edge and 2 px higher.
            mBypassButton->setBounds(juce::roundToInt(icon.getRight() - 2.0f), juce::roundToInt(icon.getY() - 2.0f),
                                     juce::roundToInt(icon.getWidth()), juce::roundToInt(icon.getHeight()));
        }
        else if (BypassButton::heightToWidthRatio > 0.0f)
        {
            // The loudspeaker 8 px high, centred in the left 17 px of the caption row.
            const auto bypassWidth = static_cast<int>(8.0f / BypassButton::heightToWidthRatio);
            const auto x = (leftCorner - bypassWidth) / 2 - (unnamed ? 1 : 0);
            mBypassButton->setBounds(x, top + (caption - 8) / 2, bypassWidth, 8);
        }
    }

    if (mSidechainButton != nullptr && SidechainButton::heightToWidthRatio > 0.0f)
    {
        // The link 7 px high, centred in the left 17 px of the bottom strip, 1 px further left.
        const auto linkWidth = static_cast<int>(7.0f / SidechainButton::heightToWidthRatio);
        // With an 11 px strip, the 7 px link starts 2 px below stripTop.
        mSidechainButton->setBounds((leftCorner - linkWidth) / 2 - 1, stripTop + (stripHeight - 7) / 2, linkWidth, 7);
    }
}
} // namespace quorin
