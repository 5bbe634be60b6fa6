#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorin
{
// A vector drawing whose bounds are its whole view box rather than the shapes in it, so that an
// image button places the art together with the margins drawn into it.
class CustomDrawableComposite : public juce::DrawableComposite
{
public:
    CustomDrawableComposite() = default;
    explicit CustomDrawableComposite(const juce::DrawableComposite& other);

    std::unique_ptr<juce::Drawable> createCopy() const override;
    juce::Rectangle<float> getDrawableBounds() const override;
};

// Maker of the loudspeaker buttons that switch a module on and off: grey and struck out while the
// module is off, gold while it runs.
class BypassButton
{
public:
    // Height over width of the loudspeaker art's view box; -1 until the first button is made.
    static inline float heightToWidthRatio = -1.0f;

    // A new toggle button showing the off art while off and the on art while on.
    static std::unique_ptr<juce::DrawableButton> createDrawableButton(const juce::String& name);
};
} // namespace quorin
