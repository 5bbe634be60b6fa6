#include "gui/HeldGestures.h"
#include "gui/HeldGestureAttachments.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinTabSlider.h"
#include "support/HostRecorder.h"
#include "support/ManualGestureClock.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/MouseGestures.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using quorin::HeldGestures;

// The holds run on a clock the tests move on themselves; ends come from message-thread timers
// that look at it, so the tests run the message loop until they arrive.
class HeldGesturesTest : public testing::Test
{
protected:
    juce::RangedAudioParameter& parameter(const juce::String& id) { return *processor.state.getParameter(id); }

    // Waits for the end of the parameter's gesture once the clock has reached it.
    bool ends(const juce::String& id)
    {
        return test::deliverMessagesUntil([&] { return host.of(id).endsWith("end"); }, test::heldGestureDeadlineMs);
    }

    void pass(int milliseconds) { clock.pass(milliseconds); }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    test::HostRecorder host{processor};
    test::ManualGestureClock clock;
    std::unique_ptr<HeldGestures> gestures = std::make_unique<HeldGestures>(clock);
};

TEST_F(HeldGesturesTest, AOneShotEditKeepsItsGestureOpenForAMomentThenEndsIt)
{
    gestures->setHeld(parameter("wow"), 0.3f);
    EXPECT_EQ(host.of("wow"), "begin value");

    pass(HeldGestures::oneShotHoldMs - 1);
    EXPECT_EQ(host.of("wow"), "begin value");
    clock.advance(1);
    ASSERT_TRUE(ends("wow"));
    EXPECT_EQ(host.of("wow"), "begin value end");
}

TEST_F(HeldGesturesTest, EditsWithinTheHoldAreOneGestureAndALaterEditASecondOne)
{
    gestures->setHeld(parameter("wow"), 0.3f, HeldGestures::wheelRunHoldMs);
    pass(HeldGestures::wheelRunHoldMs - 1);
    gestures->setHeld(parameter("wow"), 0.4f, HeldGestures::wheelRunHoldMs);
    // The hold runs from the last edit.
    pass(HeldGestures::wheelRunHoldMs - 1);
    EXPECT_EQ(host.of("wow"), "begin value value");

    clock.advance(1);
    ASSERT_TRUE(ends("wow"));
    gestures->setHeld(parameter("wow"), 0.5f);
    clock.advance(HeldGestures::oneShotHoldMs);
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return host.of("wow") == "begin value value end begin value end"; },
                                           test::heldGestureDeadlineMs))
        << host.of("wow");
}

TEST_F(HeldGesturesTest, ADragTakesAPendingHoldOverAndEndsItAtItsRelease)
{
    auto& gesture = gestures->of(parameter("wow"));
    gestures->setHeld(parameter("wow"), 0.3f);
    gesture.beginDrag();
    parameter("wow").setValueNotifyingHost(0.6f);

    // The hold has long run out; the drag keeps the gesture open until its release.
    pass(10 * HeldGestures::oneShotHoldMs);
    EXPECT_EQ(host.of("wow"), "begin value value");
    gesture.endDrag();
    EXPECT_EQ(host.of("wow"), "begin value value end");
}

TEST_F(HeldGesturesTest, AOneShotEditDuringADragGoesIntoTheDragsGesture)
{
    auto& gesture = gestures->of(parameter("wow"));
    gesture.beginDrag();
    gestures->setHeld(parameter("wow"), 0.3f);
    gesture.endDrag();
    EXPECT_EQ(host.of("wow"), "begin value end"); // at the release, not a hold later

    pass(10 * HeldGestures::oneShotHoldMs);
    EXPECT_EQ(host.of("wow"), "begin value end");
}

TEST_F(HeldGesturesTest, ClosingTheEditorEndsWhatIsStillOpen)
{
    gestures->setHeld(parameter("wow"), 0.3f);
    gestures->of(parameter("downtime")).beginDrag();
    gestures.reset();

    EXPECT_EQ(host.of("wow"), "begin value end");
    EXPECT_EQ(host.of("downtime"), "begin end");
    pass(10 * HeldGestures::oneShotHoldMs);
    EXPECT_EQ(host.gestureFaults(), "");
}

//==============================================================================
// The controls' bindings: drags as today, everything else held.

TEST_F(HeldGesturesTest, AKnobDragIsOneGestureFromPressToRelease)
{
    quorin::QuorinTabSlider knob;
    knob.setBounds(0, 0, 71, 51);
    quorin::HeldSliderAttachment attachment(*gestures, processor.state, "downtime", knob);

    test::dragMouse(knob, {30.0f, 30.0f}, {{30.0f, 20.0f}, {30.0f, 10.0f}});
    EXPECT_EQ(host.of("downtime"), "begin value value end");
}

TEST_F(HeldGesturesTest, AKnobsWheelRunTypedValueAndDefaultAreHeld)
{
    quorin::QuorinTabSlider knob;
    knob.setBounds(0, 0, 71, 51);
    quorin::HeldSliderAttachment attachment(*gestures, processor.state, "downtime", knob);

    // Two notches a moment apart: one gesture that outlasts the last one.
    knob.mouseWheelMove(test::makeMouseEvent(knob, {30.0f, 30.0f}), test::wheelTurn(0.2f));
    pass(HeldGestures::wheelRunHoldMs - 1);
    knob.mouseWheelMove(test::makeMouseEvent(knob, {30.0f, 30.0f}), test::wheelTurn(0.2f));
    pass(HeldGestures::wheelRunHoldMs - 1);
    EXPECT_EQ(host.of("downtime"), "begin value value");
    clock.advance(1);
    ASSERT_TRUE(ends("downtime"));

    // A knob cannot tell a wheel step from its other one-shot edits: they all hold as long.
    host.clear();
    knob.mouseDoubleClick(test::makeMouseEvent(knob, {30.0f, 30.0f}, {{}, 2}));
    pass(HeldGestures::wheelRunHoldMs - 1);
    EXPECT_EQ(host.of("downtime"), "begin value");
    clock.advance(1);
    ASSERT_TRUE(ends("downtime"));
    EXPECT_EQ(parameter("downtime").getValue(), parameter("downtime").getDefaultValue());
    EXPECT_EQ(host.gestureFaults(), "");
}

TEST_F(HeldGesturesTest, AKnobTakesItsParametersRangeAndTexts)
{
    quorin::QuorinTabSlider knob;
    quorin::HeldSliderAttachment attachment(*gestures, processor.state, "downtime", knob);
    auto& downtime = parameter("downtime");

    EXPECT_EQ(knob.getMinimum(), downtime.getNormalisableRange().start);
    EXPECT_EQ(knob.getMaximum(), downtime.getNormalisableRange().end);
    EXPECT_EQ(knob.getValue(), downtime.convertFrom0to1(downtime.getValue()));
    EXPECT_EQ(knob.getTextFromValue(knob.getValue()), downtime.getCurrentValueAsText());
    EXPECT_NEAR(knob.valueToProportionOfLength(knob.getValue()), downtime.getValue(), 1e-6);

    // The knob follows the parameter without sending anything back.
    downtime.setValueNotifyingHost(0.25f);
    EXPECT_NEAR(knob.valueToProportionOfLength(knob.getValue()), 0.25, 0.01);
    EXPECT_EQ(host.of("downtime"), "value");
}

TEST_F(HeldGesturesTest, ASwitchClickAndAChoiceAreHeld)
{
    juce::ToggleButton button;
    button.setClickingTogglesState(true);
    quorin::HeldButtonAttachment buttonAttachment(*gestures, processor.state, "detune", button);
    juce::ComboBox box;
    box.addItemList({"LP", "LO SHELF", "PEAK", "HI SHELF", "HP"}, 1);
    quorin::HeldComboBoxAttachment boxAttachment(*gestures, processor.state, "filterType0", box);
    host.clear();

    button.triggerClick();
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return host.of("detune").isNotEmpty(); })); // a click is posted
    box.setSelectedItemIndex(4, juce::sendNotificationSync);
    pass(HeldGestures::oneShotHoldMs - 1);
    EXPECT_EQ(host.of("detune"), "begin value");
    EXPECT_EQ(host.of("filterType0"), "begin value");
    EXPECT_EQ(parameter("filterType0").getValue(), 1.0f);

    clock.advance(1);
    ASSERT_TRUE(ends("detune"));
    ASSERT_TRUE(ends("filterType0"));
    EXPECT_EQ(host.gestureFaults(), "");
}

// A momentary switch is on while held: press and release are one gesture, however long the press,
// ended a moment after the release, so a host in Touch mode records how long it was held (and does
// not play its old automation back while the switch is still held).
TEST_F(HeldGesturesTest, AMomentarySwitchPressAndReleaseAreOneGesture)
{
    afw::gui::MomentaryButton<juce::TextButton> button;
    button.setBounds(0, 0, 40, 20);
    quorin::HeldButtonAttachment attachment(*gestures, processor.state, "detune", button);

    for (const auto heldFor : {HeldGestures::oneShotHoldMs / 4, 10 * HeldGestures::oneShotHoldMs})
    {
        SCOPED_TRACE(heldFor);
        host.clear();
        button.mouseDown(test::mouseEventOn(button, {5.0f, 5.0f}, {5.0f, 5.0f}));
        pass(heldFor);
        EXPECT_EQ(host.of("detune"), "begin value");
        button.mouseUp(test::mouseEventOn(button, {5.0f, 5.0f}, {5.0f, 5.0f}, {}));
        pass(HeldGestures::oneShotHoldMs - 1);
        EXPECT_EQ(host.of("detune"), "begin value value");
        clock.advance(1);
        ASSERT_TRUE(ends("detune"));
        EXPECT_EQ(host.of("detune"), "begin value value end");
    }
}
} // namespace
