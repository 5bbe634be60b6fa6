#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorin
{
// The furniture of one module cell of the mid bar (a knob, an on/off button or the oversampling
// choice): the module's icon, greyed while the module is switched off, the small bypass button in
// the caption row and, for modules the side-chain can modulate, the chain-link button in the lower
// left corner. The manager lays them out whenever the module moves or is resized, keeps the
// module's "Muted" property true exactly while its bypass button is off, and every 10 ms shows the
// small buttons while the pointer is over the module (or its tab is shown) and copies the
// side-chain highlight onto the link.
//
// Children it adds to the module, in this order: the side-chain button (when there is one), the
// icon, the muted icon, the bypass button (when there is one).
// The owner destroys the manager after the module and the bypass button. Message thread only.
class TabButtonManager : public juce::ComponentListener, public juce::Timer
{
public:
    // bypass and iconSvg may be null; iconSvg is the zero-terminated SVG text of the module's icon.
    TabButtonManager(juce::Button* bypass, juce::Component* module, const char* iconSvg, bool withSidechain);
    ~TabButtonManager() override;

    // A momentary bypass (Detune) is an always visible switch beside the icon that never mutes.
    void setBypassIsMomentary(bool isMomentary);

    // Shows the active icon, or the muted one while the module is off and its tab is not shown.
    void showIcon();

    // What the manager decorates, for code that wires these buttons further: holding them directly
    // keeps that code right whatever order the module's children come in. Each may be null.
    juce::Component* getModule() const noexcept { return mModule.getComponent(); }
    juce::Button* getBypassButton() const noexcept { return mBypassButton.getComponent(); }
    juce::DrawableButton* getSidechainButton() const noexcept { return mSidechainButton.get(); }

    // Hide the icon while the module's own "Hovered" is true (a knob then shows its value there).
    bool mHideIconOnHover = false;

    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentEnablementChanged(juce::Component&) override;
    void timerCallback() override;

private:
    void bypassClicked();
    void hideIcon();
    void layOut();
    juce::Rectangle<float> fitIcon(juce::Rectangle<int> box, bool unnamed) const;

    bool mModuleIsSlider = false;
    bool mBypassIsMomentary = false;
    bool mWasHovered = false;
    bool mIconVisible = true;
    juce::Component::SafePointer<juce::Button> mBypassButton;
    std::unique_ptr<juce::DrawableButton> mSidechainButton;
    juce::Component::SafePointer<juce::Component> mModule;
    std::unique_ptr<juce::Drawable> mIcon;
    std::unique_ptr<juce::Drawable> mIconMuted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TabButtonManager)
};
} // namespace quorin
