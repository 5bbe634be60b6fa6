/*
 * Draws the preset bar's small controls: icon buttons that pick their art by kind and switch to a
 * second drawable while hovered, a label that draws its text below a top margin, and a notice that
 * shows a message for a set time. The buttons parse their SVG art once, at construction, and paint
 * nothing for a kind out of range or for art that failed to parse. The notice hides on a click or
 * when its timer fires, whichever comes first.
 */
#include "editor/PresetBarControls.h"

#include "gui/Colours.h"
#include "gui/VectorArt.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
// Previous and next share the chevron. The folder is stored as the "save" icon and the arrow as the
// "load" icon: the load button shows the folder, the save button the arrow.
const std::array<const char*, QuorinPresetButton::numKinds> artByKind{{
    BinaryData::iconDropDown_svg,
    BinaryData::iconDropDown_svg,
    BinaryData::iconSmallSave_svg,
    BinaryData::iconSmallLoad_svg,
}};
} // namespace

QuorinPresetButton::QuorinPresetButton()
{
    // Each kind gets its art parsed once; where parsing fails, both of its drawables stay null and
    // paint() returns early for it.
    for (size_t kind = 0; kind < artByKind.size(); ++kind)
    {
        if (const auto svg = quorin::vector_art::parse(artByKind[kind]))
        {
            mIcons[kind] = quorin::vector_art::makeDrawable(*svg);
            mHoveredIcons[kind] = quorin::vector_art::makeDrawable(*svg);
        }
    }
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

// The button acts on the press itself, not on release, and ignores which mouse button it was.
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
        // Next turns the other way, so its chevron points right; the turn is about the box's
        // centre, so in a 20 by 20 button the 9 by 9 box at 5.5, 5.5 turns in place about 10, 10.
        g.addTransform(juce::AffineTransform::rotation(mKind == previous ? quarterTurn : -quarterTurn, box.getCentreX(),
                                                       box.getCentreY()));
    }
    else if (mKind == load)
    {
        // The folder sits half a pixel left of centre, and the arrow below half a pixel down.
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
    // The height is held at zero or more, so a component shorter than the margin gives an empty
    // box rather than a negative one.
    g.drawText(mText, juce::Rectangle<float>(0.0f, 2.0f, width, std::max(0.0f, height - 2.0f)),
               juce::Justification::centred, true);
}

//==============================================================================
QuorinPresetNotice::QuorinPresetNotice()
{
    setVisible(false);
}

QuorinPresetNotice::~QuorinPresetNotice() = default;

// Calling again while shown replaces the message and starts the full time afresh; toFront(false)
// raises it above its siblings without taking focus.
void QuorinPresetNotice::show(const juce::String& message)
{
    mMessage = message;
    setVisible(true);
    toFront(false);
    repaint();
    startTimer(shownMilliseconds);
}

void QuorinPresetNotice::dismiss()
{
    // JUCE timers repeat, so without stopping it the callback would keep firing every
    // shownMilliseconds.
    stopTimer();
    setVisible(false);
}

void QuorinPresetNotice::timerCallback()
{
    dismiss();
}

void QuorinPresetNotice::mouseDown(const juce::MouseEvent&)
{
    dismiss();
}

void QuorinPresetNotice::paint(juce::Graphics& g)
{
    // Inset by half a pixel so the 1-pixel outline lies wholly inside the bounds.
    const auto box = getLocalBounds().toFloat().reduced(0.5f);
    g.setColour(quorin::colours::slider_bg_top);
    g.fillRoundedRectangle(box, 4.0f);
    g.setColour(quorin::colours::slider_fill);
    g.drawRoundedRectangle(box, 4.0f, 1.0f);

    g.setColour(quorin::colours::preset_text);
    g.setFont(mFont);
    // Up to two lines, inset 10 pixels at the sides and 3 at top and bottom; a minimum scale of 1
    // keeps the text from being squeezed.
    g.drawFittedText(mMessage, getLocalBounds().reduced(10, 3), juce::Justification::centred, 2, 1.0f);
}
