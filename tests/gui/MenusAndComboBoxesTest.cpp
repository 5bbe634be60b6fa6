/*
 * Tests popup menu and combo box drawing on the general look-and-feel, and on
 * QuorinComboBoxControl2, which binds a combo box to the "filterType0" choice parameter of a test
 * processor. Popup tests call the drawing methods straight into blank images and check pixels and
 * sizes. Combo tests paint the chevron with drawComboBox and check its stroke, its dimming and
 * where the text label goes. The last tests drive the parameter in both directions and from
 * another thread. There they deliver queued messages until the box catches up.
 */
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/QuorinComboBoxControl2.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/ComponentImages.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using quorin::QuorinGeneralLookAndFeel;
using test::isColour;

// Cleared to transparent, so any pixel a drawing call leaves alone reads as alpha 0.
juce::Image blankImage(int width, int height)
{
    return juce::Image(juce::Image::ARGB, width, height, true);
}

// Arguments follow JUCE's drawPopupMenuItem order: separator, active, highlighted, ticked,
// has-submenu, text, shortcut, icon, text colour.
TEST(PopupMenuDrawingTest, ItemsAreBlackOnWhiteWithALightGreyHighlightAndNoTick)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    auto image = blankImage(80, 60);
    juce::Graphics g(image);

    lookAndFeel.drawPopupMenuBackground(g, 80, 60);
    EXPECT_TRUE(isColour(image.getPixelAt(1, 1), juce::Colours::white));

    // A ticked item draws no tick: its row keeps nothing but the centred text.
    lookAndFeel.drawPopupMenuItem(g, {0, 0, 80, 14}, false, true, false, true, false, "x2", {}, nullptr, nullptr);
    EXPECT_TRUE(isColour(image.getPixelAt(4, 7), juce::Colours::white));
    // The darkest pixel in the middle band must be dark, which shows the text is drawn there.
    EXPECT_LT(test::darkestIn(image, {30, 0, 20, 14}), 0.3f);
    EXPECT_TRUE(isColour(image.getPixelAt(76, 7), juce::Colours::white));

    // The same call with highlighted set fills the row with light grey.
    lookAndFeel.drawPopupMenuItem(g, {0, 20, 80, 14}, false, true, true, false, false, "x4", {}, nullptr, nullptr);
    EXPECT_TRUE(isColour(image.getPixelAt(4, 27), juce::Colours::lightgrey));
}

TEST(PopupMenuDrawingTest, SeparatorIsAFaintLineHalfwayDownInsetFiveEachSide)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    auto image = blankImage(60, 10);
    juce::Graphics g(image);

    lookAndFeel.drawPopupMenuItem(g, {0, 0, 60, 10}, true, false, false, false, false, {}, {}, nullptr, nullptr);

    // The row at about half the height, where the separator is expected.
    const auto lineY = juce::roundToInt(10 * 0.5f - 0.5f);
    const auto expected = lookAndFeel.findColour(juce::PopupMenu::textColourId).withAlpha(0.3f);
    EXPECT_TRUE(isColour(image.getPixelAt(30, lineY), expected));
    // Column 4 is inside the 5-pixel inset and column 55 is the first column past the right inset,
    // so both stay empty.
    EXPECT_EQ(image.getPixelAt(4, lineY).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(55, lineY).getAlpha(), 0);
    // The row below is empty, so the line is one pixel thick.
    EXPECT_EQ(image.getPixelAt(30, lineY + 1).getAlpha(), 0);
}

TEST(PopupMenuDrawingTest, ItemsAreFourteenHighAndTheHeaderSmaller)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    int width = 0, height = 0;

    // A separator asks for 50 by 1 whatever the standard height (22) passed in.
    lookAndFeel.getIdealPopupMenuItemSize({}, true, 22, width, height);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 1);

    lookAndFeel.getIdealPopupMenuItemSize("x8", false, 22, width, height);
    // A normal item is 14 high, ignoring the standard height of 22.
    EXPECT_EQ(height, 14);
    auto itemFont = lookAndFeel.getPopupMenuFont();
    itemFont.setHeight(14.0f / 1.3f);
    // The width is the text measured at 14 / 1.3 px plus 28.
    EXPECT_EQ(width, itemFont.getStringWidth("x8") + 28);

    // JUCE measures a section header with -1 and then adds half the height: 11 + 5 = 16.
    lookAndFeel.getIdealPopupMenuItemSize("oversampling", false, -1, width, height);
    // A standard height of -1 marks a section header. It gets 11 px of height and 0.66 of the
    // normal width.
    EXPECT_EQ(height, 11);
    EXPECT_EQ(width, static_cast<int>(static_cast<float>(itemFont.getStringWidth("oversampling") + 28) * 0.66f));
    EXPECT_EQ(height + height / 2, 16);
}

TEST(PopupMenuDrawingTest, MenuFontIsTheBookFaceAtTwelve)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    const auto font = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ(font.getTypefaceStyle(),
              QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book].getTypefaceStyle());
    EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);
}

//==============================================================================
struct GeneralComboBox
{
    // White arrow colour gives the chevron the largest contrast against the background, which the
    // brightness checks rely on.
    GeneralComboBox(int width, int height)
    {
        box.setLookAndFeel(&lookAndFeel);
        box.setSize(width, height);
        box.setColour(juce::ComboBox::arrowColourId, juce::Colours::white);
    }
    ~GeneralComboBox() { box.setLookAndFeel(nullptr); }

    // Calls drawComboBox directly with an empty button area. No text is drawn, only the background
    // and the chevron.
    juce::Image paintChevronLayer()
    {
        auto image = blankImage(box.getWidth(), box.getHeight());
        juce::Graphics g(image);
        lookAndFeel.drawComboBox(g, box.getWidth(), box.getHeight(), false, 0, 0, 0, 0, box);
        return image;
    }

    // Declared before box, so box is destroyed first and never outlives the look-and-feel it
    // points at.
    QuorinGeneralLookAndFeel lookAndFeel;
    juce::ComboBox box;
};

TEST(ComboBoxDrawingTest, ChevronRunsThroughItsThreePointsOnAMidBarCell)
{
    // On a 30 by 20 box, the chevron's points sit around the horizontal centre, column 15.
    GeneralComboBox combo(30, 20);
    const auto image = combo.paintChevronLayer();
    const auto background = quorin::colours::slider_bg_top;

    EXPECT_TRUE(isColour(image.getPixelAt(2, 17), background));
    // The stroke through (13, 6), (15, 8), (17, 6) covers the pixels on its diagonals.
    for (const auto p :
         {juce::Point<int>{13, 6}, juce::Point<int>{14, 7}, juce::Point<int>{15, 7}, juce::Point<int>{16, 6}})
        EXPECT_GT(image.getPixelAt(p.x, p.y).getPerceivedBrightness(), background.getPerceivedBrightness() + 0.2f)
            << p.toString();
    // Pixels just off the stroke — below, above and past its end — must stay the background
    // colour.
    for (const auto p : {juce::Point<int>{12, 9}, juce::Point<int>{15, 4}, juce::Point<int>{18, 6}})
        EXPECT_TRUE(isColour(image.getPixelAt(p.x, p.y), background)) << p.toString();
}

TEST(ComboBoxDrawingTest, DisabledSelectorDrawsItsChevronFainter)
{
    GeneralComboBox combo(30, 20);
    juce::Component panel;
    panel.addAndMakeVisible(combo.box);
    const auto background = quorin::colours::slider_bg_top.getPerceivedBrightness();

    // Brightness above the background inside the chevron's 7 by 4 box is measured once enabled and
    // once after the parent is disabled.
    const auto enabled = test::brightestIn(combo.paintChevronLayer(), {12, 5, 7, 4}) - background;
    panel.setEnabled(false);
    const auto disabled = test::brightestIn(combo.paintChevronLayer(), {12, 5, 7, 4}) - background;

    EXPECT_GT(disabled, 0.0f);
    // Disabled, the chevron's brightness above the background should shrink to about 0.2 / 0.9 of
    // the enabled value (about 0.22), within 0.06.
    EXPECT_NEAR(disabled / enabled, 0.2f / 0.9f, 0.06f);
}

TEST(ComboBoxDrawingTest, TextSitsCentredInTheCaptionRowEvenWhenTheBoxIsTiny)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;

    box.setSize(85, 42);
    lookAndFeel.positionComboBoxText(box, label);
    // On an 85 by 42 box, the label takes the caption row: 11 high, starting 2 down, full width.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 2, 85, 11));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 11.0f);

    box.setSize(30, 1);
    lookAndFeel.positionComboBoxText(box, label);
    // A box only 1 px high gives a zero-height label at y = 1, not a negative height.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 1, 30, 0));

    auto image = blankImage(30, 1);
    juce::Graphics g(image);
    // Only has to draw on a 1-pixel-high box. No pixel is checked.
    lookAndFeel.drawComboBox(g, 30, 1, false, 0, 0, 0, 0, box);
}

//==============================================================================
struct FilterTypeSelector
{
    // Item ids start at 1, the first id JUCE's ComboBox accepts, so item index i has id i + 1.
    FilterTypeSelector()
    {
        selector.setFont(QuorinGeneralLookAndFeel::makeFont(QuorinGeneralLookAndFeel::book, 11.0f, 0.0f));
        selector.addItemList(quorin::node_graph::NodeDescriptor::sFilterTypes, 1);
        selector.setSize(70, 16);
    }

    // Order matters: the selector's initializer uses both processor and gestures, so they must be
    // declared and built before it.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::HeldGestures gestures;
    QuorinComboBoxControl2 selector{gestures, processor.state, "filterType0"};
};

TEST(QuorinComboBoxControl2Test, ChevronFollowsTheTextSevenAndAHalfPixelsAfterIt)
{
    FilterTypeSelector row;
    auto& lookAndFeel = row.selector.getQuorinLookAndFeel();

    for (const auto* text : {"LP", "HI SHELF"})
    {
        SCOPED_TRACE(text);
        row.selector.setText(text, juce::dontSendNotification);
        auto image = blankImage(70, 16);
        juce::Graphics g(image);
        lookAndFeel.drawComboBox(g, 70, 16, false, 0, 0, 0, 0, row.selector);

        // drawComboBox draws no text, so any drawn pixel belongs to the chevron. Its left edge is
        // expected at the text width plus 12.5, within 1 px.
        const auto textWidth = lookAndFeel.getFont().getStringWidthFloat(text);
        int leftmost = -1;
        for (int x = 0; x < 70 && leftmost < 0; ++x)
            if (test::countDrawnPixels(image, {x, 0, 1, 16}) > 0)
                leftmost = x;

        EXPECT_NEAR(static_cast<float>(leftmost), textWidth + 12.5f, 1.0f);
        EXPECT_TRUE(
            isColour(test::mostOpaqueColourIn(image, image.getBounds()).withAlpha(1.0f), juce::Colour(0xFFECEAFF)));
    }
}

TEST(QuorinComboBoxControl2Test, PopupIsLightGreyInAWhiteFrame)
{
    FilterTypeSelector row;
    auto& lookAndFeel = row.selector.getQuorinLookAndFeel();
    auto image = blankImage(60, 40);
    juce::Graphics g(image);

    lookAndFeel.drawPopupMenuBackground(g, 60, 40);
    // Column 0 is the white frame, and column 5 is already the whitesmoke fill.
    EXPECT_TRUE(isColour(image.getPixelAt(0, 20), juce::Colours::white));
    EXPECT_TRUE(isColour(image.getPixelAt(5, 20), juce::Colours::whitesmoke));

    lookAndFeel.drawPopupMenuItem(g, {1, 1, 58, 14}, false, true, true, false, false, "PEAK", {}, nullptr, nullptr);
    EXPECT_TRUE(isColour(image.getPixelAt(3, 8), juce::Colours::lightgrey));
}

TEST(QuorinComboBoxControl2Test, LabelLeavesRoomForTheChevronAndUsesTheChosenFont)
{
    FilterTypeSelector row;
    juce::Label label;
    row.selector.getQuorinLookAndFeel().positionComboBoxText(row.selector, label);

    // Width 70 - 16 / 2 + 5 = 67 and full height. Columns past 67 are left for the chevron.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 0, 70 - 16 / 2 + 5, 16));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 11.0f);
}

TEST(QuorinComboBoxControl2Test, FollowsAndWritesItsChoiceParameter)
{
    FilterTypeSelector row;
    auto* parameter = row.processor.state.getParameter("filterType0");

    // sendNotificationSync passes the change through the listener chain before the call returns,
    // so the parameter holds index 3 immediately.
    row.selector.setSelectedItemIndex(3, juce::sendNotificationSync);
    EXPECT_EQ(juce::roundToInt(parameter->convertFrom0to1(parameter->getValue())), 3);

    parameter->setValueNotifyingHost(parameter->convertTo0to1(1.0f));
    // Setting the parameter back to 1 updates the box's text to item 1 of sFilterTypes.
    EXPECT_EQ(row.selector.getText(), "LO SHELF");
}
TEST(QuorinComboBoxControl2Test, AutomationFromAnotherThreadReachesTheBoxOnlyOnTheMessageThread)
{
    FilterTypeSelector row;
    row.selector.setSelectedItemIndex(2, juce::dontSendNotification);
    auto* parameter = row.processor.state.getParameter("filterType0");

    // The change from the worker thread must not touch the box directly. The index stays 2 until
    // messages run.
    std::thread automation([&] { parameter->setValueNotifyingHost(parameter->convertTo0to1(4.0f)); });
    automation.join();
    EXPECT_EQ(row.selector.getSelectedItemIndex(), 2);

    // deliverMessagesUntil runs the message loop until the condition holds, which is when the
    // queued update reaches the box.
    test::deliverMessagesUntil([&] { return row.selector.getSelectedItemIndex() == 4; });
    EXPECT_EQ(row.selector.getSelectedItemIndex(), 4);
}
} // namespace
