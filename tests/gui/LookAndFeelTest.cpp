/*
 * Tests of the general look-and-feel's fonts and button drawing. Most tests build a component, set
 * properties such as the button type, hover, selection, sub-panel or mute flags, paint it to an
 * image with the test helpers, and check chosen pixels against the shared colour palette.
 * StyledButton attaches the look-and-feel when it is built and detaches it when it is destroyed.
 * Each test creates its own look-and-feel before any StyledButton, so the button goes first. Other
 * tests call static helpers such as getFontFromProperty, getTopButtonWidth, drawMidBarText and
 * makeFont directly, with no component painted.
 */
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/OnOffSwitch.h"
#include "gui/SyncSwitch.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using quorin::QuorinGeneralLookAndFeel;
using test::isColour;
namespace colours = quorin::colours;

// A text button drawn by the look-and-feel in the given "ButtonType".
struct StyledButton
{
    // A buttonType below -1 leaves the "ButtonType" property unset, so a test can compare a button
    // that lacks the property with one that has it. -1 itself is written, and the tests use it as
    // an out-of-range style.
    StyledButton(QuorinGeneralLookAndFeel& lookAndFeel, int buttonType, int width, int height,
                 const juce::String& text = "WOW")
        : button(text)
    {
        // Attached before sizing, so the first paint already goes through this look-and-feel.
        button.setLookAndFeel(&lookAndFeel);
        button.setSize(width, height);
        if (buttonType >= -1)
            button.getProperties().set(quorin::sButtonTypeIdentifier, buttonType);
    }

    // JUCE expects no component to still point at a LookAndFeel when that LookAndFeel is deleted.
    // Clearing the pointer here keeps that rule, because the look-and-feel in each test outlives
    // this wrapper.
    ~StyledButton() { button.setLookAndFeel(nullptr); }

    // Each call paints afresh, so a test can change properties or toggle state between calls and
    // compare the two images.
    juce::Image paint() { return test::paintToImage(button); }

    juce::TextButton button;
};

// Falls below the >= -1 check in StyledButton, so the property is never written.
constexpr int noButtonType = -2;

TEST(LookAndFeelFontsTest, EveryFaceComesFromTheEmbeddedFiles)
{
    // Expected style for each slot of sFontArray, in index order. Two slots share "Regular", so
    // the style alone does not tell every face apart.
    const char* const styles[] = {"Regular", "Medium", "Semibold", "Regular", "Light", "Thin", "Hairline"};

    // Walks every slot the array reports, so adding a face without extending styles would index
    // past its end.
    for (int i = 0; i < QuorinGeneralLookAndFeel::FontArray::size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto font = QuorinGeneralLookAndFeel::sFontArray[i];
        // A width above zero shows the face can actually measure glyphs, not just report a name.
        EXPECT_TRUE(font.getTypefaceName().startsWith("Lato"));
        EXPECT_EQ(font.getTypefacePtr()->getStyle(), styles[i]);
        EXPECT_FLOAT_EQ(font.getHeight(), juce::Font().getHeight());
        EXPECT_GT(font.getStringWidthFloat("Wow"), 0.0f);
    }
}

// getFontFromProperty returns its second argument whenever the "FontType" property is missing or
// names no slot.
TEST(LookAndFeelFontsTest, FontTypeOutsideTheArrayReadsAsTheReadersDefault)
{
    juce::Component component;
    const auto bookName = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book].getTypefaceStyle();
    const auto smallName = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::smallFont].getTypefaceStyle();
    const auto thinStyle = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::thin].getTypefaceStyle();

    // Absent: the reader's default.
    EXPECT_EQ(
        QuorinGeneralLookAndFeel::getFontFromProperty(component, QuorinGeneralLookAndFeel::book).getTypefaceStyle(),
        bookName);

    // In range: the face it names.
    component.getProperties().set(quorin::sFontIdentifier, QuorinGeneralLookAndFeel::thin);
    // With an in-range property, the default passed in (0) is ignored.
    EXPECT_EQ(QuorinGeneralLookAndFeel::getFontFromProperty(component, 0).getTypefaceStyle(), thinStyle);

    // Outside 0..6: the reader's default, never a read outside the array.
    for (const int outside : {-1, 7, 1000, std::numeric_limits<int>::min()})
    {
        SCOPED_TRACE(outside);
        component.getProperties().set(quorin::sFontIdentifier, outside);
        EXPECT_EQ(QuorinGeneralLookAndFeel::getFontFromProperty(component, QuorinGeneralLookAndFeel::smallFont)
                      .getTypefaceStyle(),
                  smallName);
    }

    // A top-bar button with a wild "FontType" still measures and draws in the default face.
    QuorinGeneralLookAndFeel lookAndFeel;
    // Style 2 is the top-bar button, whose width depends on the font.
    StyledButton top(lookAndFeel, 2, 80, 20, "BYPASS");
    const auto widthWithDefault = QuorinGeneralLookAndFeel::getTopButtonWidth(top.button);
    top.button.getProperties().set(quorin::sFontIdentifier, 99);
    // Width 99 falls back to the default face, so the measurement matches the one taken before the
    // property was set.
    EXPECT_EQ(QuorinGeneralLookAndFeel::getTopButtonWidth(top.button), widthWithDefault);
    // Only runs the paint path with the bad index. No pixel is checked.
    top.paint();
}

// A hover flag counts only on the cell itself or on a direct child. A grandchild's flag is
// ignored.
TEST(SelectionAndHoverTest, HoverCountsTheComponentAndItsDirectChildrenOnly)
{
    juce::Component cell, child, grandchild;
    cell.addChildComponent(child);
    child.addChildComponent(grandchild);

    EXPECT_FALSE(quorin::isHoveredIncludingChildren(cell));
    EXPECT_FALSE(quorin::isSelected(cell));

    grandchild.getProperties().set(quorin::sHoveredIdentifier, true);
    EXPECT_FALSE(quorin::isHoveredIncludingChildren(cell));

    child.getProperties().set(quorin::sHoveredIdentifier, true);
    EXPECT_TRUE(quorin::isHoveredIncludingChildren(cell));

    child.getProperties().set(quorin::sHoveredIdentifier, false);
    cell.getProperties().set(quorin::sHoveredIdentifier, true);
    EXPECT_TRUE(quorin::isHoveredIncludingChildren(cell));

    // The tab manager writes "selectedTab" through an identifier of its own; the same text finds it.
    cell.getProperties().set(juce::Identifier("selectedTab"), true);
    // juce::Identifier compares by its text, so a separately built Identifier with the same string
    // names the same property that isSelected reads.
    EXPECT_TRUE(quorin::isSelected(cell));
}

//==============================================================================
TEST(ButtonDrawingTest, MidBarCellBackgroundFollowsHoverThenSelection)
{
    // One look-and-feel serves every case. State lives only in each button's properties.
    QuorinGeneralLookAndFeel lookAndFeel;

    struct Case
    {
        const char* name;
        bool hovered, selected, subPanel;
        juce::Colour background;
    };
    // Hover wins over selection. Hover without a sub-panel gets its own colour, and selection
    // alone gets the active colour.
    const Case cases[] = {
        {"idle", false, false, false, colours::slider_bg_top},
        {"selected", false, true, false, colours::slider_active_bg_top},
        {"hovered", true, false, false, colours::slider_hovered_bg_top_no_subpanel},
        {"hovered with sub-panel", true, false, true, colours::slider_hovered_bg_top},
        {"hovered and selected", true, true, true, colours::slider_hovered_bg_top},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No property, style 0 and style 3 must all give the same background, so a missing
        // "ButtonType" behaves like style 0 here.
        for (const int style : {noButtonType, 0, 3})
        {
            SCOPED_TRACE(style);
            StyledButton cell(lookAndFeel, style, 85, 42);
            cell.button.getProperties().set(quorin::sHoveredIdentifier, c.hovered);
            cell.button.getProperties().set(quorin::sSelectedTab, c.selected);
            cell.button.getProperties().set(quorin::sSubPanelIdentifier, c.subPanel);
            // The pixel (10, 36) lies below the caption strip and clear of the corner icons, so it
            // shows only the background.
            EXPECT_TRUE(isColour(cell.paint().getPixelAt(10, 36), c.background));
        }
    }
}

TEST(ButtonDrawingTest, CloseCrossMarksSelectionAndToolIconMarksHoverOverASubPanelCell)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    // Top-right corner of an 85-wide cell: columns 72 to 82 and rows 2 to 12, where the close
    // cross or tool icon sits.
    const juce::Rectangle<int> crossCorner{72, 2, 11, 11};

    const auto iconColour = [&](bool hovered, bool selected, bool subPanel)
    {
        StyledButton cell(lookAndFeel, 0, 85, 42);
        cell.button.getProperties().set(quorin::sHoveredIdentifier, hovered);
        cell.button.getProperties().set(quorin::sSelectedTab, selected);
        cell.button.getProperties().set(quorin::sSubPanelIdentifier, subPanel);
        const auto image = cell.paint();

        // The brightest pixel of the corner is the icon's, if there is one.
        juce::Colour brightest;
        for (int y = crossCorner.getY(); y < crossCorner.getBottom(); ++y)
            for (int x = crossCorner.getX(); x < crossCorner.getRight(); ++x)
                if (image.getPixelAt(x, y).getPerceivedBrightness() > brightest.getPerceivedBrightness())
                    brightest = image.getPixelAt(x, y);
        return brightest;
    };

    // Selection decides the icon even while hovered; the cross is drawn in its own gold.
    EXPECT_GT(iconColour(false, true, false).getPerceivedBrightness(), 0.6f);
    // Selected and hovered over a sub-panel still yields a bright mark, which the comment above
    // attributes to the cross taking precedence.
    EXPECT_GT(iconColour(true, true, true).getPerceivedBrightness(), 0.6f);
    // Hover over a cell with a sub-panel shows the tool icon.
    EXPECT_GT(iconColour(true, false, true).getPerceivedBrightness(), 0.6f);
    // Hover without a sub-panel, or nothing at all: the plain background.
    EXPECT_TRUE(isColour(iconColour(true, false, false), colours::slider_hovered_bg_top_no_subpanel));
    // A sub-panel flag without hover shows no tool icon.
    EXPECT_TRUE(isColour(iconColour(false, false, true), colours::slider_bg_top));
}

TEST(ButtonDrawingTest, MutedCaptionIsDimmer)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    StyledButton cell(lookAndFeel, 0, 85, 42, "SHAKE");
    // Rows 2 to 13 across the full width, where the caption is drawn.
    const juce::Rectangle<int> captionStrip{0, 2, 85, 12};

    const auto active = test::brightestIn(cell.paint(), captionStrip);
    cell.button.getProperties().set(quorin::sMutedIdentifier, true);
    const auto muted = test::brightestIn(cell.paint(), captionStrip);

    // Muting must dim the caption by at least 0.05 in brightness. It must still stay 0.3 above the
    // background, so the caption remains readable.
    EXPECT_GT(active, muted + 0.05f);
    EXPECT_GT(muted, colours::slider_bg_top.getPerceivedBrightness() + 0.3f);
}

TEST(ButtonDrawingTest, DotStylesShowTheToggleState)
{
    QuorinGeneralLookAndFeel lookAndFeel;

    struct Case
    {
        int style, width, height;
        juce::Point<int> dotPixel;
    };
    // Style 1 centres its dot at (7 + (w - 10) / 2, h / 2); style 2 at (w - 9.5, h / 2); style 3 at
    // (w - 24.5, h / 2 + 6).
    const Case cases[] = {{1, 20, 20, {11, 9}}, {2, 80, 20, {70, 9}}, {3, 85, 42, {60, 26}}};

    // Each dotPixel is the pixel at or beside the computed centre. For style 2 at width 80, 80 -
    // 9.5 = 70.5 gives column 70, and 20 / 2 = 10 gives row 9, just above the centre.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.style);
        StyledButton button(lookAndFeel, c.style, c.width, c.height, "BYPASS");
        EXPECT_TRUE(isColour(button.paint().getPixelAt(c.dotPixel.x, c.dotPixel.y), colours::dot_icon_fill));
        button.button.setToggleState(true, juce::dontSendNotification);
        // The same pixel changes from the idle fill to the active colour when the toggle is on,
        // with no other property changed.
        EXPECT_TRUE(isColour(button.paint().getPixelAt(c.dotPixel.x, c.dotPixel.y), colours::dot_icon_active));
    }
}

TEST(ButtonDrawingTest, TopBarButtonInADisabledParentDrawsAtFortyPercent)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    StyledButton top(lookAndFeel, 2, 80, 20, "BYPASS");
    juce::Component parent;
    parent.addAndMakeVisible(top.button);

    const auto enabled = top.paint();
    // Only the parent is disabled. JUCE's isEnabled follows the parent chain, so the dimming must
    // come from that query, not from the button's own flag.
    parent.setEnabled(false);
    const auto disabled = top.paint();

    EXPECT_TRUE(isColour(enabled.getPixelAt(70, 9), colours::dot_icon_fill));
    // The dot at 40 % over its white disc at 40 %.
    const auto dimmedDot = juce::Colours::transparentBlack.overlaidWith(juce::Colours::white.withMultipliedAlpha(0.4f))
                               .overlaidWith(colours::dot_icon_fill.withMultipliedAlpha(0.4f));
    // A tolerance of 3 per channel absorbs rounding from blending two 40 % layers.
    EXPECT_TRUE(isColour(disabled.getPixelAt(70, 9), dimmedDot, 3));

    const juce::Rectangle<int> text{0, 0, 64, 20};
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(enabled, text).withAlpha(1.0f), colours::topbar_text, 3));
    // 40 % of 255 is 102, so an alpha of at most 103 allows one step of rounding.
    EXPECT_LE(test::mostOpaqueColourIn(disabled, text).getAlpha(), 103);
}

TEST(ButtonDrawingTest, TopButtonWidthIsTheTextWidthPlusDotAndMargins)
{
    // getTopButtonWidth is static and needs no look-and-feel attached. It measures with the book
    // face at 11 px and kerning 0.02, rounds up, and adds 16 for the dot and margins.
    juce::TextButton button("BYPASS");
    auto font = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book];
    font.setHeight(11.0f);
    font.setExtraKerningFactor(0.02f);

    EXPECT_EQ(QuorinGeneralLookAndFeel::getTopButtonWidth(button),
              static_cast<int>(std::ceil(font.getStringWidthFloat("BYPASS"))) + 16);

    button.setButtonText("SOLO");
    // A shorter word gives a narrower button, so the width follows the text rather than a fixed
    // minimum.
    EXPECT_LT(QuorinGeneralLookAndFeel::getTopButtonWidth(button), font.getStringWidthFloat("BYPASS") + 16.0f);
}

TEST(ButtonDrawingTest, OnOffSwitchDrawsTheWordOfItsStateInGold)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    // Style 4 is the on/off switch. It draws a caption above the words "on" and "off" separated by
    // a line.
    StyledButton button(lookAndFeel, 4, 120, 40, "FREEZE");
    button.button.setName("FREEZE");
    // xs = 61, so the on word spans columns 38 to 59, the off word 64 to 86, and the separator
    // sits in column 61, all on rows 25 onward.
    const int xs = 120 / 2 + 1;
    const juce::Rectangle<int> onWord{xs - 23, 25, 22, 10}, offWord{xs + 3, 25, 23, 10}, separator{xs, 25, 1, 9};

    const auto off = button.paint();
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(off, onWord).withAlpha(1.0f), quorin::OnOffSwitch::grey));
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(off, offWord).withAlpha(1.0f), quorin::OnOffSwitch::gold));
    // More than 6 of the separator's 9 rows must be drawn, so antialiasing can thin it but not
    // remove it.
    EXPECT_GT(test::countDrawnPixels(off, separator), 6);

    button.button.setToggleState(true, juce::dontSendNotification);
    const auto on = button.paint();
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(on, onWord).withAlpha(1.0f), quorin::OnOffSwitch::gold));
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(on, offWord).withAlpha(1.0f), quorin::OnOffSwitch::grey));

    // The caption in the light face above the words.
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(on, {0, 0, 120, 18}).withAlpha(1.0f), colours::dial_label_text, 3));
}

// Style 5 is the sync switch. The metronome keeps its own size and sits at the top-left.
TEST(ButtonDrawingTest, SyncSwitchDrawsTheMetronomeAtItsNaturalSizeWhateverTheButtonSize)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    const auto bodyPixel = juce::Point<int>{3, 9};

    for (const auto size : {juce::Point<int>{20, 20}, juce::Point<int>{60, 30}})
    {
        StyledButton button(lookAndFeel, 5, size.x, size.y);
        const auto off = button.paint();
        EXPECT_TRUE(isColour(off.getPixelAt(bodyPixel.x, bodyPixel.y), quorin::SyncSwitch::syncIconOff));
        // Nothing is drawn right of column 13 or below row 12 at either button size, so the icon
        // is not stretched to fill the button.
        EXPECT_EQ(test::countDrawnPixels(off, {13, 0, size.x - 13, size.y}), 0);
        EXPECT_EQ(test::countDrawnPixels(off, {0, 12, size.x, size.y - 12}), 0);

        button.button.setToggleState(true, juce::dontSendNotification);
        EXPECT_TRUE(isColour(button.paint().getPixelAt(bodyPixel.x, bodyPixel.y), quorin::SyncSwitch::syncIconOn));
    }
}

// Only styles 0 to 5 draw. -1 and 6 leave the image empty even with selection set, which would
// otherwise draw a cross.
TEST(ButtonDrawingTest, ButtonTypesOutsideTheSixStylesDrawNothing)
{
    QuorinGeneralLookAndFeel lookAndFeel;

    for (const int style : {-1, 6})
    {
        StyledButton button(lookAndFeel, style, 85, 42);
        button.button.getProperties().set(quorin::sSelectedTab, true);
        EXPECT_EQ(test::countDrawnPixels(button.paint(), {0, 0, 85, 42}), 0);
    }
}

TEST(ButtonDrawingTest, CaretIsWhite)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    juce::Component owner;
    // createCaretComponent returns an owned pointer, so the unique_ptr deletes the caret at the
    // end of the test.
    std::unique_ptr<juce::CaretComponent> caret(lookAndFeel.createCaretComponent(&owner));
    EXPECT_EQ(caret->findColour(juce::CaretComponent::caretColourId), juce::Colours::white);
}

// drawMidBarText draws the caption and shrinks the area it is given. Callers lay out the rest of
// the cell in what remains.
TEST(ButtonDrawingTest, MidBarTextTakesItsStripOffTheArea)
{
    juce::Image image(juce::Image::ARGB, 60, 30, true);
    juce::Graphics g(image);
    juce::Component cell;
    juce::Rectangle<float> area{0.0f, 2.0f, 60.0f, 26.0f};

    QuorinGeneralLookAndFeel::drawMidBarText(g, "HISS", area, cell);
    // The top moves from 2 to 13.5, so 11.5 px are taken off. The bottom stays at 28, because 13.5
    // + 14.5 = 28.
    EXPECT_EQ(area, juce::Rectangle<float>(0.0f, 13.5f, 60.0f, 14.5f));

    juce::Rectangle<float> small{0.0f, 0.0f, 60.0f, 4.0f};
    QuorinGeneralLookAndFeel::drawMidBarText(g, "HISS", small, cell);
    // An area only 4 px high, less than the strip, ends up empty rather than with a negative
    // height.
    EXPECT_TRUE(small.isEmpty());
}
} // namespace

namespace
{
// The longest caption here must not run into either corner.
TEST(ButtonDrawingTest, LongCaptionsStayClearOfTheCornerIcons)
{
    QuorinGeneralLookAndFeel lookAndFeel;
    StyledButton cell(lookAndFeel, 0, 85, 42, "RESONATOR");
    const auto image = cell.paint();
    const auto background = colours::slider_bg_top.getPerceivedBrightness();

    // The corners where the bypass button and the close cross sit stay free of caption pixels.
    EXPECT_LT(test::brightestIn(image, {0, 2, 12, 12}), background + 0.05f);
    // Columns 73 to 84 stay near the background brightness, and so do columns 0 to 11. Column 12
    // and column 72 are not checked on either side.
    EXPECT_LT(test::brightestIn(image, {73, 2, 12, 12}), background + 0.05f);
    // The middle band must still hold caption pixels, so the test cannot pass by drawing nothing.
    EXPECT_GT(test::brightestIn(image, {13, 2, 59, 12}), background + 0.5f);
}

TEST(ButtonDrawingTest, RaisedCaptionsKeepTheirTallLettersInside)
{
    // On/off switches draw in the light face, tab knobs in the thin one, both at 17 px.
    for (const int face : {QuorinGeneralLookAndFeel::light, QuorinGeneralLookAndFeel::thin})
    {
        // makeFont takes a face index, a height and a kerning factor, so both faces are measured
        // at 17 px with no kerning.
        const auto font = QuorinGeneralLookAndFeel::makeFont(face, 17.0f, 0.0f);
        juce::GlyphArrangement glyphs;
        // Placing the baseline at the ascent minus captionRaise mimics the raised caption. The
        // outline's top must not rise above -0.5, so ascenders and the "A" stay inside the top
        // edge.
        glyphs.addLineOfText(font, "fdklbhtA", 0.0f, font.getAscent() - QuorinGeneralLookAndFeel::captionRaise);
        juce::Path outline;
        glyphs.createPath(outline);
        EXPECT_GE(outline.getBounds().getY(), -0.5f) << face;
    }
}
} // namespace
