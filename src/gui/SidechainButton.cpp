/*
 * Builds the side-chain link buttons from one shared set of three recoloured drawings, made on the
 * first call and kept until JUCE shuts down. Each new button also refreshes heightToWidthRatio
 * from the drawing of the off state.
 */
#include "gui/SidechainButton.h"

#include "gui/Colours.h"
#include "gui/SharedUntilShutdown.h"
#include "gui/VectorArt.h"

#include <BinaryData.h>

namespace quorin
{
namespace
{
const juce::Colour linkArt{0xFF231F20};

// The three drawings of the link, made once.
struct LinkArt
{
    std::unique_ptr<juce::Drawable> mButtonOn =
        vector_art::makeRecoloured(BinaryData::sidechain_svg, linkArt, colours::slider_close_icon);
    std::unique_ptr<juce::Drawable> mButtonOff =
        vector_art::makeRecoloured(BinaryData::sidechain_svg, linkArt, colours::slider_disabled_icon);
    std::unique_ptr<juce::Drawable> mButtonDisabled =
        vector_art::makeRecoloured(BinaryData::sidechain_svg, linkArt, colours::slider_disabled_icon);
};
} // namespace

std::unique_ptr<juce::DrawableButton> SidechainButton::createDrawableButton(const juce::String& name)
{
    const auto& art = afw::gui::SharedUntilShutdown<LinkArt>::get();

    const auto bounds = art.mButtonOff->getDrawableBounds();
    // An empty drawing would mean dividing by a zero width, so the ratio then keeps its earlier
    // value, -1 if none was set; art 12 tall and 16 wide gives 0.75.
    if (!bounds.isEmpty())
        heightToWidthRatio = bounds.getHeight() / bounds.getWidth();

    auto button = std::make_unique<juce::DrawableButton>(name, juce::DrawableButton::ImageFitted);
    // The off art is the normal image and the on art the normal image while toggled on; the
    // disabled art goes in the slot for the disabled, toggled-on state.
    button->setImages(art.mButtonOff.get(), nullptr, nullptr, nullptr, art.mButtonOn.get(), nullptr, nullptr,
                      art.mButtonDisabled.get());
    // Transparent colours, so nothing is filled behind the art.
    button->setColour(juce::DrawableButton::backgroundColourId, juce::Colour());
    button->setColour(juce::DrawableButton::backgroundOnColourId, juce::Colour());
    button->setClickingTogglesState(false);
    button->setEdgeIndent(0);
    return button;
}
} // namespace quorin
