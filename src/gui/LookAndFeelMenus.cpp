/*
 * Draws the editor's popup menus and its combo box. Menu items, section headers and the ideal-size
 * measurement all use the 12 px book face from getPopupMenuFont, so the text that is measured is
 * the text that is drawn. The combo box reuses the mid-bar cell background and puts both its
 * chevron and its label in one caption row, 2 px from the top and at most 11 px high. drawComboBox
 * and positionComboBoxText each work out that row on their own, so a change to one must be made to
 * the other.
 */
#include "gui/LookAndFeelDefinitions.h"

namespace quorin
{
void QuorinGeneralLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(juce::Colours::white);
}

void QuorinGeneralLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                 bool, bool isHighlighted, bool, bool, const juce::String& text,
                                                 const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        auto line = area.reduced(5, 0);
        // Drops the line to the vertical middle of the item: for a 9 px item, 9 × 0.5 − 0.5 = 4
        // rows are removed, so the 1 px line lands on row 4 of 0..8.
        line.removeFromTop(juce::roundToInt(static_cast<float>(line.getHeight()) * 0.5f - 0.5f));
        g.setColour(findColour(juce::PopupMenu::textColourId).withAlpha(0.3f));
        g.fillRect(line.removeFromTop(1));
    }

    // The grey is painted before the text, so the label stays on top of it.
    if (isHighlighted)
    {
        g.setColour(juce::Colours::lightgrey);
        g.fillRect(area);
    }

    g.setFont(getPopupMenuFont());
    g.setColour(juce::Colours::black);
    // No ellipsis here, so an item wider than the menu is clipped at its edges; section headers
    // below do get one.
    g.drawText(text, area, juce::Justification::centred, false);
}

void QuorinGeneralLookAndFeel::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g,
                                                                     const juce::Rectangle<int>& area,
                                                                     const juce::String& sectionName,
                                                                     const juce::PopupMenu::Options&)
{
    g.setFont(getPopupMenuFont());
    g.setColour(juce::Colours::black);
    g.drawText(sectionName, area, juce::Justification::centred, true);
}

juce::Font QuorinGeneralLookAndFeel::getPopupMenuFont()
{
    return makeFont(book, 12.0f, 0.0f);
}

void QuorinGeneralLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                         int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    // Items are 14 px high whatever the menu asks for; a section header (measured with -1) is
    // smaller still, before JUCE adds its own margin to it.
    juce::LookAndFeel_V4::getIdealPopupMenuItemSize(text, isSeparator, 14, idealWidth, idealHeight);

    // The shrink truncates toward zero: a 30 × 14 measurement becomes 19 × 11.
    if (standardMenuItemHeight == -1)
    {
        idealWidth = static_cast<int>(static_cast<float>(idealWidth) * 0.66f);
        idealHeight = static_cast<int>(static_cast<float>(idealHeight) * 0.8f);
    }
}

//==============================================================================
void QuorinGeneralLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                            juce::ComboBox& box)
{
    // The whole box is treated as the cell, so its hover and selection shading follow the combo
    // box's own flags, as for any mid-bar cell.
    drawMidBarBackground(g, juce::Rectangle<int>{0, 0, width, height}, box);

    // A chevron in a box at most 10 px wide, 10 px from the right edge, in the caption row.
    const auto rowTop = std::min(height, 2);
    // Every size is clamped, so a box smaller than this layout still gives non-negative sizes and
    // no chevron wider than the box.
    const auto rowHeight = std::min(height - rowTop, 11);
    const auto rightLimit = std::max(width - 10, 0);
    const auto boxWidth = std::min(rightLimit, 10);
    // For a 60 × 30 box: rightLimit 50, boxWidth 10, chevronX 42, chevronWidth 6, chevronTop 2 +
    // (11 − 6) / 2 = 4, so the stroke runs from (43, 6) down to (45, 8) and back up to (47, 6).
    const auto chevronX = rightLimit - boxWidth + 2;
    const auto chevronWidth = std::max(boxWidth - 4, 0);
    const auto chevronTop = rowTop + std::max(rowHeight - 6, 0) / 2;
    const auto cy = static_cast<float>(chevronTop + 3);
    const auto cx = static_cast<float>(chevronX + chevronWidth / 2);

    juce::Path chevron;
    chevron.startNewSubPath(static_cast<float>(chevronX + 1), cy - 1.0f);
    chevron.lineTo(cx, cy + 1.0f);
    chevron.lineTo(static_cast<float>(chevronX + chevronWidth - 1), cy - 1.0f);

    // A disabled box keeps its arrow but dims it to 0.2 alpha.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath(chevron, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font QuorinGeneralLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return makeFont(book, 11.0f, 0.004f);
}

void QuorinGeneralLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Same row as the chevron in drawComboBox. The label spans the full width and is centred, so
    // the chevron sits inside the label's area.
    const auto rowTop = std::min(box.getHeight(), 2);
    label.setBounds(0, rowTop, box.getWidth(), std::min(box.getHeight() - rowTop, 11));
    label.setJustificationType(juce::Justification::centred);
    label.setFont(getComboBoxFont(box));
}
} // namespace quorin
