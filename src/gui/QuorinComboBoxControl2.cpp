/*
 * Gives the filter-type selector its look through a look-and-feel that the box owns: the box is
 * drawn as its text followed by a chevron, and the popup as centred black items on whitesmoke
 * inside a white frame, all in one font. The box installs that look-and-feel when it is built and
 * detaches it in its destructor. setFont stores the new font in the look-and-feel, then lays the
 * box out again and repaints, because the label and the chevron pick up the font only when they
 * are laid out or drawn.
 */
#include "gui/QuorinComboBoxControl2.h"

namespace
{
const juce::Colour textColour{0xFFECEAFF};
}

QuorinComboBoxControl2::QuorinLookAndFeel::QuorinLookAndFeel()
{
    setColour(juce::PopupMenu::textColourId, textColour);
    setColour(juce::PopupMenu::backgroundColourId, juce::Colours::whitesmoke);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colours::grey);
}

void QuorinComboBoxControl2::QuorinLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    g.setColour(juce::Colours::white);
    g.drawRect(0, 0, width, height, 1);
}

void QuorinComboBoxControl2::QuorinLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                                  bool, bool, bool isHighlighted, bool, bool,
                                                                  const juce::String& text, const juce::String&,
                                                                  const juce::Drawable*, const juce::Colour*)
{
    // Items are always drawn black on whatever background, whatever colour the text colour ids
    // hold; only a highlighted row gets a light grey fill.
    if (isHighlighted)
    {
        g.setColour(juce::Colours::lightgrey);
        g.fillRect(area);
    }

    g.setFont(mFont);
    g.setColour(juce::Colours::black);
    g.drawText(text, area, juce::Justification::centred, false);
}

juce::Font QuorinComboBoxControl2::QuorinLookAndFeel::getPopupMenuFont()
{
    return mFont;
}

void QuorinComboBoxControl2::QuorinLookAndFeel::drawComboBox(juce::Graphics& g, int, int height, bool, int, int, int,
                                                             int, juce::ComboBox& box)
{
    // The chevron follows the text, 7.5 px after its end once the label's 5 px border is counted.
    const auto textWidth = getComboBoxFont(box).getStringWidthFloat(box.getText());
    // The height is halved in integers before the 1.75 offset, so a 21 px box gives y = 8.25 and
    // the 3.5 px tall chevron spans 8.25 to 11.75.
    const auto y = static_cast<float>(height / 2) - 1.75f;
    // A text 40 px wide puts the chevron from x = 52.5 to 59.5.
    const auto x = textWidth + 16.0f - 3.5f;

    juce::Path chevron;
    chevron.startNewSubPath(x, y);
    chevron.lineTo(x + 3.5f, y + 3.5f);
    chevron.lineTo(x + 7.0f, y);

    g.setColour(textColour);
    g.strokePath(chevron, juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

juce::Font QuorinComboBoxControl2::QuorinLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return mFont;
}

void QuorinComboBoxControl2::QuorinLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label's width is the box's width, minus half its height, plus 5; a 120 by 20 box gives a
    // label 115 wide.
    label.setBounds(0, 0, box.getWidth() - box.getHeight() / 2 + 5, box.getHeight());
    label.setJustificationType(juce::Justification::centredLeft);
    label.setFont(mFont);
}

//==============================================================================
QuorinComboBoxControl2::QuorinComboBoxControl2(quorin::HeldGestures& gestures,
                                               juce::AudioProcessorValueTreeState& state,
                                               const juce::String& parameterId)
    : juce::ComboBox()
    , mParameterId(parameterId)
    , mAttachment(gestures, state, parameterId, *this)
{
    setLookAndFeel(&mLookAndFeel);

    setColour(juce::ComboBox::backgroundColourId, juce::Colours::whitesmoke);
    setColour(juce::ComboBox::outlineColourId, juce::Colours::lightgrey);
    setColour(juce::ComboBox::textColourId, textColour);
    setColour(juce::ComboBox::arrowColourId, textColour);
}

QuorinComboBoxControl2::~QuorinComboBoxControl2()
{
    // Detaching here means the box keeps no pointer to its look-and-feel member once that member
    // is destroyed after this body.
    setLookAndFeel(nullptr);
}

void QuorinComboBoxControl2::setFont(const juce::Font& font)
{
    mLookAndFeel.setFont(font);
    // resized() makes positionComboBoxText run again, which hands the new font to the label.
    resized();
    repaint();
}
