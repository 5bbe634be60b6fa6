#include "editor/PresetBarControls.h"

#include "gui/Colours.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
struct EmbeddedSvg
{
    const char* data;
    int size;
};

// Previous and next share the chevron. The folder is stored as the "save" icon and the arrow as the
// "load" icon: the load button shows the folder, the save button the arrow.
const std::array<EmbeddedSvg, QuorinPresetButton::numKinds> artByKind{{
    {BinaryData::iconDropDown_svg, BinaryData::iconDropDown_svgSize},
    {BinaryData::iconDropDown_svg, BinaryData::iconDropDown_svgSize},
    {BinaryData::iconSmallSave_svg, BinaryData::iconSmallSave_svgSize},
    {BinaryData::iconSmallLoad_svg, BinaryData::iconSmallLoad_svgSize},
}};

std::unique_ptr<juce::Drawable> makeDrawable(const juce::XmlElement* svg)
{
    return svg != nullptr ? juce::Drawable::createFromSVG(*svg) : nullptr;
}
} // namespace

QuorinPresetButton::QuorinPresetButton()
{
    std::array<std::unique_ptr<juce::XmlElement>, numKinds> documents;
    for (size_t kind = 0; kind < documents.size(); ++kind)
        documents[kind] = juce::XmlDocument::parse(juce::String::fromUTF8(artByKind[kind].data, artByKind[kind].size));

    for (size_t kind = 0; kind < documents.size(); ++kind)
        mIcons[kind] = makeDrawable(documents[kind].get());
    for (size_t kind = 0; kind < documents.size(); ++kind)
        mHoveredIcons[kind] = makeDrawable(documents[kind].get());
}

QuorinPresetButton::~QuorinPresetButton() = default;

void QuorinPresetButton::mouseEnter(const juce::MouseEvent&)
{
    mHovered = true;
    repaint();
}

void QuorinPresetButton::mouseExit(const juce::MouseEvent&)
{
    mHovered = false;
    repaint();
}

void QuorinPresetButton::mouseDown(const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void QuorinPresetButton::paint(juce::Graphics& g)
{
    if (mKind < 0 || mKind >= numKinds)
        return;

    const auto kind = static_cast<size_t>(mKind);
    auto* art = mHovered ? mHoveredIcons[kind].get() : mIcons[kind].get();
    if (art == nullptr)
        return;

    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    juce::Rectangle<float> box;

    if (mKind == previous || mKind == next)
    {
        // The chevron points down in the art; a quarter turn clockwise makes it point left.
        box = {(width - 9.0f) / 2.0f, (height - 9.0f) / 2.0f, 9.0f, 9.0f};
        const float quarterTurn = juce::MathConstants<float>::halfPi;
        g.addTransform(juce::AffineTransform::rotation(mKind == previous ? quarterTurn : -quarterTurn, box.getCentreX(),
                                                       box.getCentreY()));
    }
    else if (mKind == load)
    {
        box = {(width - 12.0f) / 2.0f - 0.5f, (height - 12.0f) / 2.0f, 12.0f, 12.0f};
    }
    else
    {
        box = {(width - 12.0f) / 2.0f, (height - 12.0f) / 2.0f + 0.5f, 12.0f, 12.0f};
    }

    art->drawWithin(g, box, juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
QuorinPresetLabel::QuorinPresetLabel() = default;
QuorinPresetLabel::~QuorinPresetLabel() = default;

void QuorinPresetLabel::paint(juce::Graphics& g)
{
    g.setColour(quorin::colours::preset_text);
    g.setFont(mFont);

    // The text sits in the area below a 2-pixel top margin.
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    g.drawText(mText, juce::Rectangle<float>(0.0f, 2.0f, width, std::max(0.0f, height - 2.0f)),
               juce::Justification::centred, true);
}
