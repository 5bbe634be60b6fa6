/*
 * Builds the loudspeaker on/off buttons from two embedded SVG drawings, parsed once and shared.
 * Each drawing's black is replaced by a palette colour. Each drawing is wrapped in a composite
 * whose bounds are its whole view box, so the button fits the art together with its margins.
 */
#include "gui/BypassButton.h"

#include "gui/Colours.h"
#include "gui/SharedUntilShutdown.h"
#include "gui/VectorArt.h"

#include <BinaryData.h>

namespace quorin
{
namespace
{
// The loudspeaker art, parsed once.
struct LoudspeakerArt
{
    std::unique_ptr<juce::XmlElement> mBypassOnButton = vector_art::parse(BinaryData::off_svg); // module off
    std::unique_ptr<juce::XmlElement> mBypassOffButton = vector_art::parse(BinaryData::on_svg); // module on
};

std::unique_ptr<CustomDrawableComposite> makeArt(const juce::XmlElement& svg, juce::Colour colour)
{
    const auto drawing = vector_art::makeDrawable(svg);
    // A drawing that is not a composite falls back to an empty composite, so the caller always
    // gets art to hand to the button.
    const auto* composite = dynamic_cast<const juce::DrawableComposite*>(drawing.get());
    auto art = composite != nullptr ? std::make_unique<CustomDrawableComposite>(*composite)
                                    : std::make_unique<CustomDrawableComposite>();
    art->replaceColour(juce::Colours::black, colour);
    return art;
}
} // namespace

CustomDrawableComposite::CustomDrawableComposite(const juce::DrawableComposite& other)
    : juce::DrawableComposite(other)
{
}

std::unique_ptr<juce::Drawable> CustomDrawableComposite::createCopy() const
{
    return std::make_unique<CustomDrawableComposite>(*this);
}

juce::Rectangle<float> CustomDrawableComposite::getDrawableBounds() const
{
    return getContentArea();
}

std::unique_ptr<juce::DrawableButton> BypassButton::createDrawableButton(const juce::String& name)
{
    const auto& art = afw::gui::SharedUntilShutdown<LoudspeakerArt>::get();
    auto button = std::make_unique<juce::DrawableButton>(name, juce::DrawableButton::ImageFitted);

    const auto off = makeArt(*art.mBypassOnButton, colours::slider_disabled_icon);
    const auto on = makeArt(*art.mBypassOffButton, colours::slider_close_icon);

    // Every call rewrites the shared ratio from the off art. An empty view box leaves it as it
    // was, -1 if no earlier button had a view box, and also avoids dividing by a zero width.
    const auto viewBox = off->getDrawableBounds();
    if (!viewBox.isEmpty())
        heightToWidthRatio = viewBox.getHeight() / viewBox.getWidth();

    // The button keeps copies made through createCopy, which the subclass overrides so that the
    // copies keep their view-box bounds.
    button->setImages(off.get(), nullptr, nullptr, nullptr, on.get());
    button->setColour(juce::DrawableButton::backgroundColourId, juce::Colour());
    button->setColour(juce::DrawableButton::backgroundOnColourId, juce::Colour());
    button->setEdgeIndent(0);
    // An on/off switch: a click flips it (and the parameter attached to it).
    button->setClickingTogglesState(true);
    return button;
}
} // namespace quorin
