/*
 * Draws alert windows: a rounded outline and background, an icon in a left column when the alert
 * has one, and then the message text that JUCE laid out. drawIcon builds each icon as a single
 * path, the shape plus the outline of its sign, filled with even-odd winding so that the sign
 * shows as a hole. The class's iconColumnWidth and iconMargin set the icon's size and also the
 * text's left offset.
 */
#include "gui/MessageBoxLookAndFeel.h"

namespace quorin
{
namespace
{
// The icon of `type` filling `area`: a triangle with "!" for a warning, a disc with "?" or "i"
// otherwise, the sign cut out of the shape.
void drawIcon(juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    juce::juce_wchar sign = 'i';
    // The warning colour; any other type replaces it below.
    juce::Colour colour(0x66ff2a00);
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        sign = '!';
        icon.addTriangle(area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                         area.getBottom());
        icon = icon.createPathWithRoundedCorners(5.0f);
    }
    else
    {
        // Every type other than Warning and Info, such as a question, gets "?".
        sign = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        colour = juce::Colour(0xff00b0b9).withAlpha(0.4f);
        icon.addEllipse(area);
    }

    juce::GlyphArrangement glyphs;
    // A bold glyph 90% of the area's height, centred in the same area as the shape.
    glyphs.addFittedText({area.getHeight() * 0.9f, juce::Font::bold}, juce::String::charToString(sign), area.getX(),
                         area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath(icon);
    // With even-odd filling, the glyph outline added to the same path cuts a hole in the shape
    // instead of filling over it.
    icon.setUsingNonZeroWinding(false);

    g.setColour(colour);
    g.fillPath(icon);
}
} // namespace

void MessageBoxLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                         juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle(alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced(1);
    // The outline is stroked on the window's edge, so its inner half covers the first pixel. The
    // clip to the 1 px inset keeps the fill from painting over it.
    g.reduceClipRegion(bounds);
    g.setColour(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle(bounds.toFloat(), cornerSize);

    auto iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A square as large as the column allows after its margins, but no taller than the window
        // minus its margins, and never negative.
        const auto side =
            juce::jmax(0, juce::jmin(iconColumnWidth - 2 * iconMargin, bounds.getHeight() - 2 * iconMargin));
        drawIcon(g, alert.getAlertType(),
                 juce::Rectangle<int>(bounds.getX() + iconMargin, bounds.getY() + iconMargin, side, side).toFloat());
        iconSpaceUsed = iconColumnWidth;
    }

    // The text where JUCE's own look puts it, right of the icon's column.
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // The text starts 30 px from the top whatever the bounds, and stops short of the button row
    // plus 20 px.
    const juce::Rectangle<int> textBounds(bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                          bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw(g, textBounds.toFloat());
}
} // namespace quorin
