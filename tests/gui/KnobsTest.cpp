/*
 * Checks the two knob kinds under QuorinGeneralLookAndFeel: the properties each marks itself with,
 * the layout of knob area and text box, the pixels they paint, the text box font, typed entry and
 * mouse dragging. KnobInPanel puts a knob inside a panel that carries the look-and-feel, and every
 * drawing and entry check paints or drives that knob. AmountKnob and TabKnob then bind the knob to
 * a TestProcessor parameter through HeldSliderAttachment and a HeldGestures. They read the result
 * only after delivering pending messages, since Return and Escape reach the label through the
 * message loop. DraggedTabKnob feeds unbound mouse events to measure drag rates.
 */
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/HeldGestureAttachments.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/QuorinSlider.h"
#include "gui/QuorinTabSlider.h"
#include "support/ComponentFlags.h"
#include "support/ComponentImages.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using quorin::QuorinGeneralLookAndFeel;
using test::isColour;
using test::setProperty;
namespace colours = quorin::colours;

// A knob inside a panel that carries the look-and-feel, as the editor builds them.
template<typename Knob>
struct KnobInPanel
{
    // The knob has no look-and-feel of its own, so it picks up the panel's through its parent. The
    // 0..1 range lets the tests use setValue as a proportion of the bar.
    KnobInPanel(int width, int height, const juce::String& name = "WOW")
    {
        // The panel is larger than any knob size used here, so the knob is never clipped by its
        // parent.
        panel.setSize(300, 200);
        panel.addAndMakeVisible(knob);
        panel.setLookAndFeel(&lookAndFeel);
        knob.setName(name);
        knob.setRange(0.0, 1.0);
        knob.setBounds(0, 0, width, height);
    }
    // Detaches the look-and-feel from the panel before the members go. lookAndFeel is declared
    // first, so it is destroyed last, after knob and panel.
    ~KnobInPanel() { panel.setLookAndFeel(nullptr); }

    // Paints the knob on its own, so pixel coordinates in the checks are knob-local, starting at
    // its top-left.
    juce::Image paint() { return test::paintToImage(knob); }

    // Returns the first Label child, or nullptr when the knob has none, as with a mid-bar knob
    // outside entry.
    juce::Label* textBox()
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label;
        return nullptr;
    }

    QuorinGeneralLookAndFeel lookAndFeel;
    juce::Component panel;
    Knob knob;
};

//==============================================================================
TEST(KnobPropertiesTest, EachKindMarksItselfForTheLookAndFeel)
{
    quorin::QuorinSlider midBar;
    // Indexing the properties gives a void var for a missing key, which casts to false. So these
    // checks fail both when the flag is absent and when it is false.
    EXPECT_TRUE(static_cast<bool>(midBar.getProperties()[quorin::sMidBarSliderIdentifier]));
    EXPECT_TRUE(static_cast<bool>(midBar.getProperties()[quorin::sDrawDigitsIdentifier]));
    EXPECT_FALSE(midBar.getProperties().contains(quorin::sTabSliderIdentifier));
    EXPECT_EQ(midBar.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(midBar.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE(midBar.getWantsKeyboardFocus());

    quorin::QuorinTabSlider tab;
    EXPECT_TRUE(static_cast<bool>(tab.getProperties()[quorin::sTabSliderIdentifier]));
    EXPECT_FALSE(tab.getProperties().contains(quorin::sMidBarSliderIdentifier));
    EXPECT_FALSE(tab.getProperties().contains(quorin::sDrawDigitsIdentifier));
    EXPECT_EQ(tab.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(tab.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE(tab.isTextBoxEditable());
}

TEST(KnobLayoutTest, MidBarAndTabKnobsPlaceTheirTextBoxes)
{
    QuorinGeneralLookAndFeel lookAndFeel;

    quorin::QuorinSlider midBar;
    midBar.setSize(85, 42);
    // The mid-bar text box is 51 wide and centred: (85 - 51) / 2 = 17, at full height over the
    // whole knob area.
    auto layout = lookAndFeel.getSliderLayout(midBar);
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 85, 42));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(17, 0, 51, 42));

    quorin::QuorinTabSlider tab;
    tab.setSize(71, 51);
    layout = lookAndFeel.getSliderLayout(tab);
    // The knob area of a 71 x 51 tab is 43 high and the 20 px text box sits at y 31 = 51 - 20. The
    // two overlap on rows 31..42.
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 71, 43));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 31, 71, 20));

    // At 6 px high the knob area shrinks to zero height rather than going negative, and the text
    // box takes all 6 rows.
    tab.setSize(71, 6);
    layout = lookAndFeel.getSliderLayout(tab);
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(0, 0, 71, 0));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 0, 71, 6));

    // A plain slider carries none of the knob properties, so its text box must be placed exactly
    // as LookAndFeel_V4 places it. Its thumb radius is still 0.
    juce::Slider plain(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    plain.setSize(80, 80);
    juce::LookAndFeel_V4 reference;
    EXPECT_EQ(lookAndFeel.getSliderLayout(plain).textBoxBounds, reference.getSliderLayout(plain).textBoxBounds);
    EXPECT_EQ(lookAndFeel.getSliderThumbRadius(plain), 0);
}

//==============================================================================
TEST(MidBarKnobDrawingTest, ValueBarRunsAlongTheBottomFromTheLeft)
{
    KnobInPanel<quorin::QuorinSlider> cell(85, 42);
    const int barRow = 40; // the 5 px strip is rows 37..41, its top half pixel the border

    cell.knob.setValue(0.0);
    auto image = cell.paint();
    // At zero the strip shows its background at both ends. Row 30 lies above the strip, in the
    // cell's top colour.
    EXPECT_TRUE(isColour(image.getPixelAt(1, barRow), colours::slider_bg_slider));
    EXPECT_TRUE(isColour(image.getPixelAt(83, barRow), colours::slider_bg_slider));
    EXPECT_TRUE(isColour(image.getPixelAt(40, 30), colours::slider_bg_top));

    cell.knob.setValue(1.0);
    image = cell.paint();
    // At full value the fill reaches the outermost columns 0 and 84. Row 38 confirms the fill
    // covers more than the border row.
    EXPECT_TRUE(isColour(image.getPixelAt(0, barRow), colours::slider_fill));
    EXPECT_TRUE(isColour(image.getPixelAt(84, barRow), colours::slider_fill));
    EXPECT_TRUE(isColour(image.getPixelAt(40, 38), colours::slider_fill));

    cell.knob.setValue(0.5);
    image = cell.paint();
    // At 0.5 the fill ends near x 42 of 85, so x 40 is filled and x 44 is still strip background.
    EXPECT_TRUE(isColour(image.getPixelAt(40, barRow), colours::slider_fill));
    EXPECT_TRUE(isColour(image.getPixelAt(44, barRow), colours::slider_bg_slider));
}

TEST(MidBarKnobDrawingTest, StripAndBarFollowHoverSelectionAndMute)
{
    // hoveredChild sets the hover property on a child component, not on the knob, to cover hover
    // reported through a child.
    struct Case
    {
        const char* name;
        bool hoveredChild, selected, muted;
        juce::Colour strip, bar, cell;
    };
    // Selected and hovered together take the hovered colours. Muted and hovered keep the disabled
    // bar under a hovered strip.
    const Case cases[] = {
        {"selected", false, true, false, colours::slider_active_bg_slider, colours::slider_fill,
         colours::slider_active_bg_top},
        {"muted", false, false, true, colours::slider_disabled_bg_slider, colours::slider_disabled_fill,
         colours::slider_bg_top},
        {"hovered through a child", true, true, false, colours::slider_hovered_bg_slider, colours::slider_hovered_fill,
         colours::slider_hovered_bg_top_no_subpanel},
        {"muted and hovered", true, false, true, colours::slider_hovered_bg_slider, colours::slider_disabled_fill,
         colours::slider_hovered_bg_top_no_subpanel},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnobInPanel<quorin::QuorinSlider> cell(85, 42);
        juce::Component child;
        cell.knob.addChildComponent(child);
        setProperty(child, quorin::sHoveredIdentifier, c.hoveredChild);
        setProperty(cell.knob, quorin::sSelectedTab, c.selected);
        setProperty(cell.knob, quorin::sMutedIdentifier, c.muted);
        cell.knob.setValue(0.5);

        const auto image = cell.paint();
        // At 0.5, x 20 lies inside the bar and x 70 beyond it on the strip. (5, 30) lies in the
        // cell above the strip.
        EXPECT_TRUE(isColour(image.getPixelAt(20, 40), c.bar));
        EXPECT_TRUE(isColour(image.getPixelAt(70, 40), c.strip));
        EXPECT_TRUE(isColour(image.getPixelAt(5, 30), c.cell));
    }
}

TEST(MidBarKnobDrawingTest, DigitsShowOnlyWhileTheKnobItselfIsHoveredAndNotBeingTyped)
{
    KnobInPanel<quorin::QuorinSlider> cell(85, 42);
    cell.knob.setValue(0.5);
    const juce::Rectangle<int> digitBox{0, 16, 85, 20};
    const auto background = colours::slider_bg_top.getPerceivedBrightness();
    // Digits count as shown when some pixel in the digit box is brighter than the cell background
    // by more than 0.4.
    const auto digitsShown = [&] { return test::brightestIn(cell.paint(), digitBox) > background + 0.4f; };

    EXPECT_FALSE(digitsShown());

    juce::Component child;
    cell.knob.addChildComponent(child);
    setProperty(child, quorin::sHoveredIdentifier, true);
    EXPECT_FALSE(digitsShown()); // hovered through a child: hover colours, no digits

    setProperty(cell.knob, quorin::sHoveredIdentifier, true);
    EXPECT_TRUE(digitsShown());

    // The same flag that entry turns off hides the digits even while the knob itself is hovered.
    setProperty(cell.knob, quorin::sDrawDigitsIdentifier, false);
    EXPECT_FALSE(digitsShown());
}

TEST(MidBarKnobDrawingTest, AKnobLowerThanTheStripIsAllStrip)
{
    // At 4 px the knob is lower than the 5 px strip, so even row 2 must carry the bar, here in the
    // hovered fill.
    KnobInPanel<quorin::QuorinSlider> cell(85, 4);
    setProperty(cell.knob, quorin::sHoveredIdentifier, true);
    cell.knob.setValue(1.0);
    const auto image = cell.paint();
    EXPECT_TRUE(isColour(image.getPixelAt(40, 2), colours::slider_hovered_fill));
}

//==============================================================================
TEST(TabKnobDrawingTest, BarFillsUpToTheThumbInTheFillColourOfTheKnob)
{
    // A void var means "property not set", and the loop below leaves such properties off the knob
    // entirely.
    struct Case
    {
        const char* name;
        juce::var alternative, nodeId;
        juce::Colour fill;
    };
    // Node 9 lies outside the node colours, so the knob falls back to the plain fill. The node 2
    // case still expects the alternative flag to lose to the node colour.
    const Case cases[] = {
        {"plain", {}, {}, colours::dial_fill},
        {"alternative colours", true, {}, colours::dial_special_fill},
        {"resonator comb of node 2", true, 2, juce::Colour(0xFFE02A2A)},
        {"node id out of range", {}, 9, colours::dial_fill},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KnobInPanel<quorin::QuorinTabSlider> tab(71, 51, "RATE");
        if (!c.alternative.isVoid())
            setProperty(tab.knob, quorin::sAlternativeColorsIdentifier, c.alternative);
        if (!c.nodeId.isVoid())
            setProperty(tab.knob, quorin::sNodeIdIdentifier, c.nodeId);

        // The bar of a 71 x 43 knob area is (16, 19, 39, 9).
        tab.knob.setValue(0.0);
        auto image = tab.paint();
        // At zero, x 30 inside the bar shows the label background, so nothing is filled.
        EXPECT_TRUE(isColour(image.getPixelAt(30, 23), colours::dial_label_background));

        tab.knob.setValue(1.0);
        image = tab.paint();
        EXPECT_TRUE(isColour(image.getPixelAt(30, 23), c.fill));
        EXPECT_TRUE(isColour(image.getPixelAt(50, 23), c.fill));

        tab.knob.setValue(0.5);
        image = tab.paint();
        EXPECT_TRUE(isColour(image.getPixelAt(30, 23), c.fill));
        EXPECT_TRUE(isColour(image.getPixelAt(35, 23), juce::Colours::black)); // thumb at 16 + 0.5 * 38
        EXPECT_TRUE(isColour(image.getPixelAt(45, 23), colours::dial_label_background));
    }
}

TEST(TabKnobDrawingTest, GreyedExactlyAtTheGreyoutValueOrWhenDisabled)
{
    KnobInPanel<quorin::QuorinTabSlider> tab(71, 51, "SPEED");
    setProperty(tab.knob, quorin::sSliderGreyoutIdentifier, true);
    setProperty(tab.knob, quorin::sSliderGreyoutValueIdentifier, 0.25);
    // The expected greyed pixel is the label background, then the fill, each at 40 % alpha over
    // transparent. It is compared within a tolerance of 3.
    const auto greyFill = juce::Colours::transparentBlack.overlaidWith(colours::dial_label_background.withAlpha(0.4f))
                              .overlaidWith(colours::dial_fill.withAlpha(0.4f));

    tab.knob.setValue(0.5);
    // 0.5 is not the greyout value, so the bar keeps its full fill colour.
    EXPECT_TRUE(isColour(tab.paint().getPixelAt(21, 23), colours::dial_fill));

    tab.knob.setValue(0.25);
    // Only a value equal to the greyout value greys the bar.
    EXPECT_TRUE(isColour(tab.paint().getPixelAt(21, 23), greyFill, 3));

    tab.knob.setValue(0.5);
    tab.panel.setEnabled(false);
    // Disabling the parent panel disables the knob too, which greys it whatever the value.
    EXPECT_TRUE(isColour(tab.paint().getPixelAt(21, 23), greyFill, 3));

    // A greyed resonator knob keeps its node colour at full strength.
    setProperty(tab.knob, quorin::sNodeIdIdentifier, 4);
    EXPECT_TRUE(isColour(tab.paint().getPixelAt(21, 23), colours::mNodeColours[4][0]));
}

TEST(TabKnobDrawingTest, PlainSliderKeepsJuceDrawing)
{
    // A plain juce::Slider under the same look-and-feel must still be drawn by the JUCE rotary
    // code.
    KnobInPanel<juce::Slider> plain(80, 80);
    plain.knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    plain.knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    plain.knob.setValue(0.5);

    juce::LookAndFeel_V4 reference;
    juce::Image expected(juce::Image::ARGB, 80, 80, true);
    juce::Graphics g(expected);
    // The reference is drawn with the slider's own angles into a separate 80 x 80 image, so one
    // pixel can be compared directly.
    reference.drawRotarySlider(g, 0, 0, 80, 80, 0.5f, plain.knob.getRotaryParameters().startAngleRadians,
                               plain.knob.getRotaryParameters().endAngleRadians, plain.knob);

    const auto image = plain.paint();
    EXPECT_TRUE(isColour(image.getPixelAt(40, 8), expected.getPixelAt(40, 8)));
    // The pixel count guards against both images being empty, where the single-pixel comparison
    // alone would pass.
    EXPECT_GT(test::countDrawnPixels(image, image.getBounds()), 500);
}

//==============================================================================
TEST(TabKnobTextBoxTest, OffTextUsesTheBookFaceAndValuesTheKnobsFace)
{
    KnobInPanel<quorin::QuorinTabSlider> tab(71, 51, "GAIN");
    auto* box = tab.textBox();
    ASSERT_NE(box, nullptr);
    // The box lands where getSliderLayout puts a 71 x 51 tab's text box.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 31, 71, 20));
    EXPECT_EQ(box->findColour(juce::Label::textColourId), colours::dial_value_text);

    const auto small = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::smallFont];
    const auto book = QuorinGeneralLookAndFeel::sFontArray[QuorinGeneralLookAndFeel::book];

    // The off text, with its trailing space, gets the book face at 16 px. Value texts get the
    // small face at 17 px, as the next lines check.
    box->setText("off ", juce::dontSendNotification);
    EXPECT_EQ(box->getFont().getTypefaceStyle(), book.getTypefaceStyle());
    EXPECT_FLOAT_EQ(box->getFont().getHeight(), 16.0f);

    box->setText("-12.0 dB", juce::dontSendNotification);
    EXPECT_EQ(box->getFont().getTypefaceStyle(), small.getTypefaceStyle());
    EXPECT_FLOAT_EQ(box->getFont().getHeight(), 17.0f);

    // "FontType" picks the value face; one outside the seven faces reads as the default.
    setProperty(tab.knob, quorin::sFontIdentifier, QuorinGeneralLookAndFeel::thin);
    // The font property only takes effect after a look-and-feel change, and the text box is looked
    // up again afterwards rather than reusing box.
    tab.knob.sendLookAndFeelChange();
    tab.textBox()->setText("3.0 ms", juce::dontSendNotification);
    EXPECT_EQ(tab.textBox()->getFont().getTypefaceStyle(), "Thin");

    // 42 lies outside the seven faces, so the value text falls back to the small face.
    setProperty(tab.knob, quorin::sFontIdentifier, 42);
    tab.knob.sendLookAndFeelChange();
    tab.textBox()->setText("3.0 ms", juce::dontSendNotification);
    EXPECT_EQ(tab.textBox()->getFont().getTypefaceStyle(), small.getTypefaceStyle());
}

//==============================================================================
// A mid-bar knob bound to the "wow" amount, in percent, as the editor binds it.
struct AmountKnob
{
    AmountKnob()
    {
        cell.knob.setBounds(0, 0, 85, 42);
        // processor and gestures are declared before cell and attachment, so they exist when the
        // attachment binds "wow". The attachment, declared last, is destroyed first.
        attachment = std::make_unique<quorin::HeldSliderAttachment>(gestures, processor.state, "wow", cell.knob);
        // The sync notification pushes 0.5 through the attachment, so knob and parameter start
        // equal.
        cell.knob.setValue(0.5, juce::sendNotificationSync);
    }

    juce::TextEditor* openEntry()
    {
        // A mid-bar knob has no text box until a double-click opens entry. Either lookup below may
        // yield nullptr, which the tests assert against.
        cell.knob.mouseDoubleClick(test::makeMouseEvent(cell.knob, {40.0f, 20.0f}, {{}, 2}));
        auto* box = cell.textBox();
        return box != nullptr ? box->getCurrentTextEditor() : nullptr;
    }

    float parameterValue()
    {
        // Delivers queued messages first, so the read reflects whatever the attachment or the
        // entry posted.
        test::deliverPendingMessages();
        return processor.state.getParameter("wow")->getValue();
    }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::HeldGestures gestures;
    KnobInPanel<quorin::QuorinSlider> cell{85, 42};
    std::unique_ptr<quorin::HeldSliderAttachment> attachment;
};

// The editor posts Return and Escape to the message loop before it tells its label.
void press(juce::TextEditor& editor, int keyCode)
{
    // Without the delivery, the checks that follow a press would still see the box open and the
    // value unchanged.
    editor.keyPressed(juce::KeyPress(keyCode));
    test::deliverPendingMessages();
}

bool drawsDigits(const juce::Component& knob)
{
    // A missing property counts as not drawing digits.
    return static_cast<bool>(knob.getProperties().getWithDefault(quorin::sDrawDigitsIdentifier, false));
}

TEST(MidBarKnobEntryTest, TypedPercentBecomesTheAmountAndTheBoxGoesAway)
{
    AmountKnob amount;
    EXPECT_EQ(amount.cell.textBox(), nullptr);
    EXPECT_TRUE(drawsDigits(amount.cell.knob));

    auto* editor = amount.openEntry();
    ASSERT_NE(editor, nullptr);
    // Opening the entry turns the digits off, so they are not drawn under the editor.
    EXPECT_FALSE(drawsDigits(amount.cell.knob));
    EXPECT_DOUBLE_EQ(amount.cell.knob.getValue(), 0.5); // a double-click never resets the knob
    // The editor's box takes the 51 px width of the mid-bar text box layout.
    EXPECT_EQ(amount.cell.textBox()->getBounds().getWidth(), 51);

    editor->insertTextAtCaret("12.5");
    press(*editor, juce::KeyPress::returnKey);

    EXPECT_EQ(amount.cell.textBox(), nullptr);
    EXPECT_TRUE(drawsDigits(amount.cell.knob));
    // Text is read in percent: 12.5 becomes 0.125 on the 0..1 range, and the same value reaches
    // the parameter.
    EXPECT_FLOAT_EQ(static_cast<float>(amount.cell.knob.getValue()), 0.125f);
    EXPECT_FLOAT_EQ(amount.parameterValue(), 0.125f);
}

TEST(MidBarKnobEntryTest, EntryTakesSixCharactersOfDigitsSignAndPointOnly)
{
    AmountKnob amount;
    auto* editor = amount.openEntry();
    ASSERT_NE(editor, nullptr);

    // Characters outside digits, sign and point are dropped: "4x5" keeps "45", and "abc.25%" adds
    // ".25".
    editor->insertTextAtCaret("4x5");
    EXPECT_EQ(editor->getText(), "45");
    editor->insertTextAtCaret("abc.25%");
    EXPECT_EQ(editor->getText(), "45.25");
    // Only the "9" of "91" fits, because "45.259" already fills the six characters.
    editor->insertTextAtCaret("91");
    EXPECT_EQ(editor->getText(), "45.259");

    press(*editor, juce::KeyPress::returnKey);
    EXPECT_FLOAT_EQ(static_cast<float>(amount.cell.knob.getValue()), 0.4526f); // 45.259 %, on the 0.0001 grid
}

TEST(MidBarKnobEntryTest, TextWithoutANumberOrOutOfRangeLandsOnTheRange)
{
    struct Case
    {
        const char* typed;
        float expected;
    };
    // Empty text, a lone sign and a lone point read as 0. Out-of-range numbers clamp, -20 to 0 and
    // 150 to 1.
    const Case cases[] = {{"", 0.0f}, {"-", 0.0f}, {".", 0.0f}, {"-20", 0.0f}, {"150", 1.0f}, {"100", 1.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        AmountKnob amount;
        auto* editor = amount.openEntry();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed, false);
        press(*editor, juce::KeyPress::returnKey);
        EXPECT_FLOAT_EQ(static_cast<float>(amount.cell.knob.getValue()), c.expected);
        EXPECT_FLOAT_EQ(amount.parameterValue(), c.expected);
    }
}

// Escape leaves the amount as it was, also one finer than the box shows it.
TEST(MidBarKnobEntryTest, EscapeLeavesTheAmountAsItWas)
{
    // 0.3756 is finer than the box shows and 0.0001 is one grid step, so Escape must not round the
    // value through the text.
    for (const auto before : {0.375, 0.3756, 0.0001})
    {
        SCOPED_TRACE(before);
        AmountKnob amount;
        amount.cell.knob.setValue(before, juce::sendNotificationSync);
        const auto knobBefore = amount.cell.knob.getValue();
        const auto parameterBefore = amount.parameterValue();
        auto* editor = amount.openEntry();
        ASSERT_NE(editor, nullptr);

        // Without keyboard focus (no window here) the label would take a posted text change for a
        // loss of focus and commit it, so the text is set without one.
        editor->setText("80", false);
        press(*editor, juce::KeyPress::escapeKey);

        EXPECT_EQ(amount.cell.textBox(), nullptr);
        EXPECT_TRUE(drawsDigits(amount.cell.knob));
        // Exact equality: any rewrite from the box's text would fail for the finer values.
        EXPECT_EQ(amount.cell.knob.getValue(), knobBefore);
        EXPECT_EQ(amount.parameterValue(), parameterBefore);
    }
}

//==============================================================================
// A tab knob bound to a parameter as the editor binds it, with the one space the editor writes after
// a value that carries its unit in its text.
struct TabKnob
{
    explicit TabKnob(const juce::String& parameterId)
        : parameter(*processor.state.getParameter(parameterId))
    {
        // The one space is what a value carrying its unit in its text gets written after it,
        // matching the entered texts "2.50 s " and "1/8 d ".
        cell.knob.setTextValueSuffix(" ");
        attachment = std::make_unique<quorin::HeldSliderAttachment>(gestures, processor.state, parameterId, cell.knob);
    }

    // Return pressed with `text` in the box's editor.
    void enter(const juce::String& text)
    {
        auto* box = cell.textBox();
        ASSERT_NE(box, nullptr);
        // A tab knob always has a text box, so the editor is opened on it directly, with no
        // double-click.
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text, false);
        press(*editor, juce::KeyPress::returnKey);
    }

    float value()
    {
        test::deliverPendingMessages();
        // Returns the value in the parameter's own unit, not normalised, after pending messages
        // are delivered.
        return parameter.convertFrom0to1(parameter.getValue());
    }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    juce::RangedAudioParameter& parameter;
    quorin::HeldGestures gestures;
    KnobInPanel<quorin::QuorinTabSlider> cell{71, 51};
    std::unique_ptr<quorin::HeldSliderAttachment> attachment;
};

// The box takes digits, a sign and a point, read in the parameter's own unit; the text it shows,
// edited in place, keeps the unit shown in it. A text that holds no value leaves the knob alone.
TEST(TabKnobEntryTest, NumbersAreInTheParametersUnitAndAShownUnitIsKept)
{
    struct Case
    {
        const char* id;
        const char* entered;
        float expected;
    };
    // The empty and lone-sign cases expect the value downtime already had, since they enter no
    // value.
    const Case cases[] = {
        {"downtime", "250", 250.0f},  {"downtime", "2.50 s ", 2500.0f},
        {"downtime", "", 2000.0f},    {"downtime", "-", 2000.0f},
        {"downimeSync", "10", 10.0f}, {"downimeSync", "1/8 d ", 11.0f},
        {"resoGain1", "-12", -12.0f}, {"mix", "25", 0.25f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " \"" + c.entered + "\"");
        TabKnob knob(c.id);
        knob.enter(c.entered);
        // The tolerance is relative with a floor: 1e-4 for small values, 0.25 at 2500.
        EXPECT_NEAR(knob.value(), c.expected, 1.0e-4f * std::max(1.0f, std::abs(c.expected)));
    }
}

// Escape closes the box and leaves the value as it was, also one finer than the box shows it.
TEST(TabKnobEntryTest, EscapeLeavesTheValueAsItWas)
{
    for (const auto* id : {"mix", "input", "downtime"})
    {
        SCOPED_TRACE(id);
        TabKnob knob(id);
        // 0.123456 is normalised and finer than the box shows, on each of the three parameters.
        knob.parameter.setValueNotifyingHost(0.123456f);
        const auto before = knob.value();
        auto* box = knob.cell.textBox();
        ASSERT_NE(box, nullptr);
        box->showEditor();
        auto* editor = box->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("7", false);
        press(*editor, juce::KeyPress::escapeKey);

        EXPECT_FALSE(box->isBeingEdited());
        // Exact equality again, so Escape must leave the parameter untouched rather than re-enter
        // the shown text.
        EXPECT_EQ(knob.value(), before);
    }
}

TEST(MidBarKnobEntryTest, DragSweepsTheRangeOverSeventyFourPixels)
{
    AmountKnob amount;
    amount.cell.knob.setValue(0.0, juce::sendNotificationSync);
    juce::Component& knob = amount.cell.knob;

    knob.mouseDown(test::makeMouseEvent(knob, {10.0f, 20.0f}, {juce::ModifierKeys::leftButtonModifier}));
    // The event's mouse-down position stays at (10, 20), so the drag measures 37 px from the
    // press.
    knob.mouseDrag(
        test::makeMouseEvent(knob, {47.0f, 20.0f}, {juce::ModifierKeys::leftButtonModifier, 1, true, {10.0f, 20.0f}}));
    // 37 px move the knob from 0 to 0.5, which means the full range takes 74 px.
    EXPECT_NEAR(amount.cell.knob.getValue(), 0.5, 1.0e-3);
    knob.mouseUp(test::makeMouseEvent(knob, {47.0f, 20.0f}, {{}, 1, true, {10.0f, 20.0f}}));
}

//==============================================================================
struct DraggedTabKnob
{
    // The knob is not bound to any parameter, so only its own 0..1 value moves, starting at 0.2.
    DraggedTabKnob() { tab.knob.setValue(0.2); }

    void press(float x) { component().mouseDown(event(x, false)); }
    void drag(float x, bool shift) { component().mouseDrag(event(x, shift)); }
    void release(float x) { component().mouseUp(event(x, false)); }
    double value() const { return tab.knob.getValue(); }

    juce::Component& component() { return tab.knob; }
    // Every event carries the left button and the press position (10, 25), with Shift added on
    // request.
    juce::MouseEvent event(float x, bool shift)
    {
        const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                             (shift ? juce::ModifierKeys::shiftModifier : 0));
        return test::makeMouseEvent(tab.knob, {x, 25.0f}, {mods, 1, true, {10.0f, 25.0f}});
    }

    KnobInPanel<quorin::QuorinTabSlider> tab{71, 51, "TIME"};
};

TEST(TabKnobDragTest, ShiftMakesTheRestOfTheDragTenTimesFinerWithoutAJump)
{
    DraggedTabKnob knob;
    knob.press(10.0f);

    knob.drag(20.0f, false);
    const auto coarse = knob.value();
    // A plain 10 px drag moves 10/89 of the range.
    EXPECT_NEAR(coarse, 0.2 + 10.0 / 89.0, 1.0e-6);

    knob.drag(20.0f, true); // Shift pressed without moving: no jump
    EXPECT_NEAR(knob.value(), coarse, 1.0e-6);

    knob.drag(30.0f, true);
    const auto fine = knob.value();
    // With Shift, 10 px move 10/897, counted from the value reached when Shift went down.
    EXPECT_NEAR(fine, coarse + 10.0 / 897.0, 1.0e-6);

    knob.drag(30.0f, false); // Shift released: no jump either
    EXPECT_NEAR(knob.value(), fine, 1.0e-6);

    knob.drag(40.0f, false);
    // The coarse rate resumes from the fine value, again 10/89 for 10 px.
    EXPECT_NEAR(knob.value(), fine + 10.0 / 89.0, 1.0e-6);
    knob.release(40.0f);
}

TEST(TabKnobDragTest, ShiftHeldFromThePressDragsFineFromTheStart)
{
    DraggedTabKnob knob;
    knob.press(10.0f);
    knob.drag(10.0f, true);
    knob.drag(100.0f, true);
    // With Shift from the start, all 90 px count at the fine rate: 0.2 + 90/897, about 0.3003.
    EXPECT_NEAR(knob.value(), 0.2 + 90.0 / 897.0, 1.0e-6);
    knob.release(100.0f);
}

TEST(TabKnobDragTest, DraggingInADisabledPanelChangesNothing)
{
    DraggedTabKnob knob;
    // Disabling the panel disables the knob, so none of the mouse events below change its value.
    knob.tab.panel.setEnabled(false);
    knob.press(10.0f);
    knob.drag(60.0f, false);
    knob.drag(70.0f, true);
    EXPECT_DOUBLE_EQ(knob.value(), 0.2);
    knob.release(70.0f);
}
} // namespace
