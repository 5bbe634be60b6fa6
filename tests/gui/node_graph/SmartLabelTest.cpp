#include "gui/node_graph/SmartLabel.h"
#include "support/ComponentImages.h"
#include "support/MouseGestures.h"
#include "support/PluginParameterLayout.h"

#include <gtest/gtest.h>

namespace
{
using quorin::node_graph::SmartLabel;

// A label with a recorder of the numbers it hands on.
struct LabelFixture
{
    LabelFixture(const juce::String& suffix, float dragScale)
        : label(suffix, dragScale)
    {
        label.setBounds(0, 0, 30, 17);
        label.onValueChange = [this](float number) { handedOn.push_back(number); };
    }

    void press(float y) { label.mouseDown(test::makeMouseEvent(label, {5.0f, y}, {test::leftButtonHeld()})); }
    void dragTo(float y) { label.mouseDrag(test::makeMouseEvent(label, {5.0f, y}, {test::leftButtonHeld()})); }

    void doubleClick()
    {
        label.mouseDoubleClick(test::makeMouseEvent(label, {5.0f, 5.0f}, {{}, 2, false, {5.0f, 5.0f}}));
    }

    // The editor tells the label of keys asynchronously.
    void press(int keyCode)
    {
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->keyPressed(juce::KeyPress(keyCode));
        test::deliverPendingMessages(5);
    }

    // Typed text without the change message: a label without keyboard focus (no window here) takes
    // any change of its editor's text as a confirmation.
    void typeSilently(const juce::String& text) { label.getCurrentTextEditor()->setText(text, false); }

    SmartLabel label;
    std::vector<float> handedOn;
};
} // namespace

TEST(SmartLabelTest, StartsEmpty)
{
    SmartLabel label(" oct", 3.5f);
    EXPECT_EQ(label.getText(), "");
    EXPECT_EQ(label.getValue(), 0.0f);
    EXPECT_EQ(label.getDragValue(), 0.0f);
}

TEST(SmartLabelTest, ShowsOneDecimalAndTheUnit)
{
    struct Case
    {
        const char* suffix;
        float value;
        const char* shown;
    };
    for (const auto& c : {Case{" oct", 0.25f, "0.3  oct"}, Case{"", 1.2f, "1.2 "}, Case{" db", -0.04f, "-0.0  db"},
                          Case{" %", 12.0f, "12.0  %"}})
    {
        SmartLabel label(c.suffix, 2.0f);
        label.setValue(c.value);
        EXPECT_EQ(label.getText(), c.shown);
        EXPECT_EQ(label.getValue(), c.value);
    }
}

TEST(SmartLabelTest, DragStepsTakeTheSquareOfTheDragUnitInPixels)
{
    LabelFixture fixture(" %", 5.0f); // drag unit 0.5: 0.25 px per step
    fixture.label.setValue(1.0f);
    fixture.press(10.0f);
    fixture.dragTo(9.0f);
    EXPECT_NEAR(fixture.label.getDragValue(), 1.04f, 1.0e-5f);
    fixture.dragTo(10.0f);
    EXPECT_NEAR(fixture.label.getDragValue(), 1.0f, 1.0e-5f);
    fixture.dragTo(12.0f);
    EXPECT_NEAR(fixture.label.getDragValue(), 0.92f, 1.0e-5f);
    EXPECT_EQ(fixture.handedOn.size(), 3u);
    EXPECT_NEAR(fixture.handedOn.back(), 0.92f, 1.0e-5f);

    // The label shows only what its owner passes back.
    EXPECT_EQ(fixture.label.getText(), "1.0  %");
}

TEST(SmartLabelTest, SlowDragsCarryTheirRemainder)
{
    LabelFixture fixture("", 15.0f); // drag unit 1.5: 2.25 px per step
    fixture.press(20.0f);
    fixture.dragTo(19.0f);
    fixture.dragTo(18.0f);
    EXPECT_EQ(fixture.label.getDragValue(), 0.0f);
    fixture.dragTo(17.0f);
    EXPECT_NEAR(fixture.label.getDragValue(), 0.01f, 1.0e-6f);

    // Every drag event hands a number on, also one without a step.
    ASSERT_EQ(fixture.handedOn.size(), 3u);
    EXPECT_EQ(fixture.handedOn[0], 0.0f);

    // The remainder (about 0.5 of 1.5) counts towards the next drag, which starts at the shown value.
    fixture.label.setValue(1.3f);
    fixture.press(20.0f);
    EXPECT_EQ(fixture.label.getDragValue(), 1.3f);
    fixture.dragTo(19.0f); // 0.5 + 0.67 is not a step yet...
    fixture.dragTo(18.5f); // ... 0.5 + 1.0 is
    EXPECT_NEAR(fixture.label.getDragValue(), 1.31f, 1.0e-5f);
}

TEST(SmartLabelTest, DoubleClickOpensTheEditorWithTheBareNumberSelected)
{
    LabelFixture fixture(" oct", 3.5f);
    fixture.label.setValue(0.25f);
    EXPECT_FALSE(fixture.label.isEditableOnDoubleClick());
    fixture.doubleClick();

    auto* editor = fixture.label.getCurrentTextEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText(), "0.3");
    EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(0, 3));

    // Six characters at most, of digits, signs and the point.
    editor->insertTextAtCaret("x+1.2345678");
    EXPECT_EQ(editor->getText(), "+1.234");

    // While the editor is open the owner's updates wait.
    fixture.label.setValue(5.0f);
    EXPECT_EQ(editor->getText(), "+1.234");
    EXPECT_EQ(fixture.label.getValue(), 0.25f);

    fixture.press(juce::KeyPress::returnKey);
    ASSERT_EQ(fixture.handedOn.size(), 1u);
    EXPECT_NEAR(fixture.handedOn[0], 1.234f, 1.0e-6f);
    EXPECT_EQ(fixture.label.getText(), "+1.234"); // the typed text, without unit, until the next update

    fixture.label.setValue(5.0f);
    EXPECT_EQ(fixture.label.getText(), "5.0  oct");
}

TEST(SmartLabelTest, ConfirmingWithoutTypingHandsOnTheShownNumber)
{
    LabelFixture fixture(" oct", 3.5f);
    fixture.label.setValue(0.25f);
    fixture.doubleClick();
    fixture.press(juce::KeyPress::returnKey);
    ASSERT_EQ(fixture.handedOn.size(), 1u);
    EXPECT_NEAR(fixture.handedOn[0], 0.3f, 1.0e-6f);
}

TEST(SmartLabelTest, EscapeClosesTheEditorWithoutHandingOn)
{
    LabelFixture fixture(" db", 2.0f);
    fixture.label.setValue(-2.0f);
    fixture.doubleClick();
    fixture.typeSilently("7");
    fixture.press(juce::KeyPress::escapeKey);
    EXPECT_EQ(fixture.label.getCurrentTextEditor(), nullptr);
    EXPECT_TRUE(fixture.handedOn.empty());
    EXPECT_EQ(fixture.label.getText(), "-2.0  db");
}

TEST(SmartLabelTest, TextWithoutALeadingNumberReadsAsZero)
{
    for (const auto* typed : {"-", ".", "+"})
    {
        LabelFixture fixture(" db", 2.0f);
        fixture.label.setValue(3.0f);
        fixture.doubleClick();
        fixture.typeSilently(typed);
        fixture.press(juce::KeyPress::returnKey);
        ASSERT_EQ(fixture.handedOn.size(), 1u) << typed;
        EXPECT_EQ(fixture.handedOn[0], 0.0f) << typed;
    }
}
