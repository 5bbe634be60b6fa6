/*
 * Drives a parameter-bound edit box the way a user would: the fixture builds each box on a test
 * processor's parameter state, with held gestures on a manual clock, and the tests double click,
 * type, press keys, drop focus and drag, then read the parameter back in its own units. The editor
 * tells of keys and focus loss through the message loop, so the helpers deliver pending messages
 * before anything is checked. A host recorder logs the gesture and value calls the host sees, and
 * the manual clock lets a test step past the hold that keeps a typed value's gesture open.
 */
#include "gui/node_graph/QuorinEditBoxControl.h"
#include "support/ComponentImages.h"
#include "support/HostRecorder.h"
#include "support/ManualGestureClock.h"
#include "support/MessageLoop.h"
#include "support/MouseGestures.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{

class QuorinEditBoxControlTest : public testing::Test
{
protected:
    // Converts the normalised 0..1 value back into the parameter's range, so expectations read in
    // Hz, dB or plain numbers, as with 440 for filterFreq3.
    float valueOf(const juce::String& id)
    {
        return processor.state.getParameter(id)->convertFrom0to1(processor.state.getParameter(id)->getValue());
    }

    void setValue(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    std::unique_ptr<QuorinEditBoxControl> makeBox(const juce::String& id)
    {
        auto box = std::make_unique<QuorinEditBoxControl>(gestures, processor.state, id);
        // The clicks at (5, 5) and the drags from (10, 8) or (10, 10) fall inside these 30 by 17
        // pixels.
        box->setBounds(0, 0, 30, 17);
        return box;
    }

    static void doubleClick(QuorinEditBoxControl& box)
    {
        // Calls the handler directly, with no window and no real mouse, so the test needs no
        // desktop.
        box.mouseDoubleClick(test::makeMouseEvent(box, {5.0f, 5.0f}, {{}, 2, false, {5.0f, 5.0f}}));
    }

    static void type(QuorinEditBoxControl& box, const juce::String& text)
    {
        // Text goes in at the caret; after a double click the whole shown value is highlighted, so
        // typing replaces it rather than appending.
        box.getTextEditor().insertTextAtCaret(text);
    }

    // The editor tells its listeners of keys asynchronously.
    static void press(QuorinEditBoxControl& box, int keyCode)
    {
        box.getTextEditor().keyPressed(juce::KeyPress(keyCode));
        // Lets the editor's queued key notice reach the box before the caller checks the parameter
        // or visibility.
        test::deliverPendingMessages(5);
    }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    test::ManualGestureClock clock;
    // On the manual clock the hold that ends a typed value's gesture runs out only when a test
    // passes time.
    quorin::HeldGestures gestures{clock};
};
} // namespace

TEST_F(QuorinEditBoxControlTest, TypedFrequencyReplacesTheShownValue)
{
    setValue("filterFreq3", 1200.0f);
    auto box = makeBox("filterFreq3");
    auto& editor = box->getTextEditor();
    EXPECT_FALSE(editor.isVisible());

    doubleClick(*box);
    ASSERT_TRUE(editor.isVisible());
    // The editor opens with one decimal, and the highlight from 0 to 6 covers all six characters
    // of "1200.0".
    EXPECT_EQ(editor.getText(), "1200.0");
    EXPECT_EQ(editor.getHighlightedRegion(), juce::Range<int>(0, 6));

    type(*box, "440");
    press(*box, juce::KeyPress::returnKey);
    EXPECT_NEAR(valueOf("filterFreq3"), 440.0f, 1.0e-3f);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(QuorinEditBoxControlTest, TypedNumbersAreTakenInTheParametersUnitsAndLimitedToItsRange)
{
    struct Case
    {
        const char* id;
        float before;
        const char* shownInEditor;
        const char* typed;
        float after;
    };
    // Text with no number reads as zero and is then limited: "", "-" and "-5" on filterFreq0 all
    // give its minimum of 20, "." on filterGain1 gives 0, 99999 is cut to 24, and filterQual2 runs
    // from 0.2 to 5. The last row shows -0.25 rounded to "-0.3" in the editor.
    const Case cases[] = {
        {"filterFreq0", 500.0f, "500.0", "", 20.0f},
        {"filterFreq0", 500.0f, "500.0", "-", 20.0f},
        {"filterFreq0", 500.0f, "500.0", "-5", 20.0f},
        {"filterGain1", 5.0f, "5.0", ".", 0.0f},
        {"filterGain1", 5.0f, "5.0", "99999", 24.0f},
        {"filterGain1", 5.0f, "5.0", "-3.25", -3.25f},
        {"filterQual2", 1.0f, "1.0", "", 0.2f},
        {"filterQual2", 1.0f, "1.0", "7", 5.0f},
        {"pull4", 1.0f, "1.0", "0.5", 0.5f},
        {"pull4", 1.0f, "1.0", "50", 1.0f},
        {"pull4", 0.5f, "0.5", "-", 0.0f},
        {"filterGain3", -0.25f, "-0.3", "1", 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " typed '" + c.typed + "'");
        // The value is set before the box is made, so the editor opens on the before value.
        setValue(c.id, c.before);
        auto box = makeBox(c.id);
        doubleClick(*box);
        EXPECT_EQ(box->getTextEditor().getText(), c.shownInEditor);
        type(*box, c.typed);
        press(*box, juce::KeyPress::returnKey);
        EXPECT_NEAR(valueOf(c.id), c.after, 1.0e-3f);
    }
}

TEST_F(QuorinEditBoxControlTest, AdmitsSixCharactersOfDigitsSignAndPointOnly)
{
    auto box = makeBox("filterGain0");
    doubleClick(*box);
    // Of "1x2+3a.4-567" only digits, the minus and the point are kept, giving "123.4-567", and
    // input stops at six characters; the plus is dropped here.
    type(*box, "1x2+3a.4-567");
    EXPECT_EQ(box->getTextEditor().getText(), "123.4-");
}

// Escape cancels the typing: the box closes, the value stays as it was, the host hears nothing, and
// the box opens again on the same value.
TEST_F(QuorinEditBoxControlTest, EscapeClosesTheEditorAndLeavesTheParameterAsItWas)
{
    setValue("filterFreq2", 350.0f);
    auto box = makeBox("filterFreq2");
    // The recorder starts after the value is set, so it logs only what the box itself sends.
    test::HostRecorder host(processor);

    doubleClick(*box);
    type(*box, "7");
    press(*box, juce::KeyPress::escapeKey);
    EXPECT_FALSE(box->getTextEditor().isVisible());

    // The hidden editor's loss of focus, which follows, commits nothing either.
    box->getTextEditor().focusLost(juce::Component::focusChangedDirectly);
    test::deliverPendingMessages();
    EXPECT_FLOAT_EQ(valueOf("filterFreq2"), 350.0f);
    // An empty record means the host saw neither a gesture nor a value for this parameter.
    EXPECT_EQ(host.of("filterFreq2"), "");

    doubleClick(*box);
    EXPECT_TRUE(box->getTextEditor().isVisible());
    // The box reopens on the unchanged value, not on the cancelled "7".
    EXPECT_EQ(box->getTextEditor().getText(), "350.0");
}

TEST_F(QuorinEditBoxControlTest, LosingFocusCommitsLikeReturnAndOnlyOnce)
{
    setValue("filterGain2", 3.0f);
    auto box = makeBox("filterGain2");
    test::HostRecorder host(processor);

    doubleClick(*box);
    type(*box, "-12");
    // Focus lost by a click elsewhere stands for the user leaving the box without pressing return.
    box->getTextEditor().focusLost(juce::Component::focusChangedByMouseClick);
    test::deliverPendingMessages(); // the editor tells of its focus loss asynchronously
    EXPECT_FLOAT_EQ(valueOf("filterGain2"), -12.0f);
    EXPECT_FALSE(box->getTextEditor().isVisible());

    // A typed value keeps its gesture open for a moment, so that a host recording only while a
    // control is touched sees it, and then ends it.
    EXPECT_EQ(host.of("filterGain2"), "begin value");
    // The clock is run until the hold ends, and the recorder must then show the single closing
    // end.
    EXPECT_TRUE(clock.runOut([&] { return host.of("filterGain2") == "begin value end"; })) << host.of("filterGain2");
}

TEST_F(QuorinEditBoxControlTest, ADragWhileATypedValueIsHeldTakesItsGestureOver)
{
    setValue("filterQual1", 1.0f);
    auto box = makeBox("filterQual1");
    test::HostRecorder host(processor);

    doubleClick(*box);
    type(*box, "2");
    press(*box, juce::KeyPress::returnKey);
    // The gesture is still held after return: begun and given a value, but not ended.
    ASSERT_EQ(host.of("filterQual1"), "begin value");

    // Pressed before the typed value's gesture ended: the drag goes on in the same gesture and
    // ends it at its release, however long the hold had left.
    test::dragMouse(*box, {10.0f, 10.0f}, {{10.0f, 0.0f}});
    // The drag adds its value and the end inside the held gesture, with no second begin.
    EXPECT_EQ(host.of("filterQual1"), "begin value value end");
    // Ten holds later nothing more arrives and the recorder reports no unmatched gesture.
    clock.pass(10 * quorin::HeldGestures::oneShotHoldMs);
    EXPECT_EQ(host.gestureFaults(), "");
    EXPECT_EQ(host.of("filterQual1"), "begin value value end");
}

TEST_F(QuorinEditBoxControlTest, ADisabledRowIgnoresDoubleClicks)
{
    juce::Component row;
    auto box = makeBox("filterFreq1");
    row.addAndMakeVisible(*box);
    // Disabling the parent disables the box too, since JUCE checks the parents for enablement.
    row.setEnabled(false);
    doubleClick(*box);
    EXPECT_FALSE(box->getTextEditor().isVisible());
}

TEST_F(QuorinEditBoxControlTest, DrawsItsValueTextUntilTypingStarts)
{
    setValue("filterGain0", -6.0f);
    auto box = makeBox("filterGain0");
    box->setTextValueSuffix(" db");
    box->setTextColour(juce::Colours::white);
    // The suffix follows the value with one decimal.
    EXPECT_EQ(box->getTextFromValue(box->getValue()), "-6.0 db");

    const auto countInk = [&box] { return test::countDrawnPixels(test::paintToImage(*box), box->getLocalBounds()); };

    // More than ten inked pixels shows the value text is painted.
    EXPECT_GT(countInk(), 10);
    doubleClick(*box);
    box->getTextEditor().setVisible(false); // the value text alone, without the editor over it
    // With the editor opened the box stops painting its value text, so hiding the editor leaves an
    // empty box.
    EXPECT_EQ(countInk(), 0);
}

TEST_F(QuorinEditBoxControlTest, DraggingAHundredAndTwelvePixelsCoversTheWholeRange)
{
    setValue("filterGain5", -24.0f);
    auto box = makeBox("filterGain5");
    const juce::Point<float> start(10.0f, 8.0f);
    // Gain spans -24 to +24 dB, 48 dB over 112 pixels; dragging up raises the value, so 112 pixels
    // up takes it from -24 to 24.
    test::dragMouse(*box, start, {start.translated(0.0f, -56.0f), start.translated(0.0f, -112.0f)});
    EXPECT_NEAR(valueOf("filterGain5"), 24.0f, 0.01f);

    // Dragging 56 pixels down, half the travel, brings 24 back to 0, the middle of the range.
    test::dragMouse(*box, start, {start.translated(0.0f, 56.0f)});
    EXPECT_NEAR(valueOf("filterGain5"), 0.0f, 0.01f);
}
