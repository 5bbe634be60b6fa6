#include "gui/HeldGestures.h"
#include "gui/HeldGestureAttachments.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinTabSlider.h"
#include "support/HostRecorder.h"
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

// Ends come from message-thread timers: the tests run the message loop until they arrive.
class HeldGesturesTest : public testing::Test
{
protected:
    juce::RangedAudioParameter& parameter(const juce::String& id) { return *processor.state.getParameter(id); }

    bool endsWithinTwoSeconds(const juce::String& id)
    {
        return test::deliverMessagesUntil([&] { return host.of(id).endsWith("end"); });
    }

    test::TestProcessor processor{test::makePluginParameterLayout()};
    test::HostRecorder host{processor};
    std::unique_ptr<HeldGestures> gestures = std::make_unique<HeldGestures>();
};

TEST_F(HeldGesturesTest, AOneShotEditKeepsItsGestureOpenForAMomentThenEndsIt)
{
    gestures->setHeld(parameter("wow"), 0.3f);
    EXPECT_EQ(host.of("wow"), "begin value");

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(endsWithinTwoSeconds("wow"));
    EXPECT_GE(juce::Time::getMillisecondCounter() - start, static_cast<juce::uint32>(HeldGestures::oneShotHoldMs));
    EXPECT_EQ(host.of("wow"), "begin value end");
}

TEST_F(HeldGesturesTest, EditsWithinTheHoldAreOneGestureAndALaterEditASecondOne)
{
    gestures->setHeld(parameter("wow"), 0.3f, HeldGestures::wheelRunHoldMs);
    test::deliverPendingMessages(HeldGestures::wheelRunHoldMs / 3);
    gestures->setHeld(parameter("wow"), 0.4f, HeldGestures::wheelRunHoldMs);
    EXPECT_EQ(host.of("wow"), "begin value value");

    ASSERT_TRUE(endsWithinTwoSeconds("wow"));
    gestures->setHeld(parameter("wow"), 0.5f);
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return host.of("wow") == "begin value value end begin value end"; }))
        << host.of("wow");
}

TEST_F(HeldGesturesTest, ADragTakesAPendingHoldOverAndEndsItAtItsRelease)
{
    auto& gesture = gestures->of(parameter("wow"));
    gestures->setHeld(parameter("wow"), 0.3f);
    gesture.beginDrag();
    parameter("wow").setValueNotifyingHost(0.6f);

    // The hold has long run out; the drag keeps the gesture open until its release.
    test::deliverPendingMessages(HeldGestures::oneShotHoldMs + 100);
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

    test::deliverPendingMessages(HeldGestures::oneShotHoldMs + 100);
    EXPECT_EQ(host.of("wow"), "begin value end");
}

TEST_F(HeldGesturesTest, ClosingTheEditorEndsWhatIsStillOpen)
{
    gestures->setHeld(parameter("wow"), 0.3f);
    gestures->of(parameter("downtime")).beginDrag();
    gestures.reset();

    EXPECT_EQ(host.of("wow"), "begin value end");
    EXPECT_EQ(host.of("downtime"), "begin end");
    test::deliverPendingMessages(HeldGestures::oneShotHoldMs + 100);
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
    test::deliverPendingMessages(30);
    knob.mouseWheelMove(test::makeMouseEvent(knob, {30.0f, 30.0f}), test::wheelTurn(0.2f));
    EXPECT_EQ(host.of("downtime"), "begin value value");
    ASSERT_TRUE(endsWithinTwoSeconds("downtime"));

    host.clear();
    knob.mouseDoubleClick(test::makeMouseEvent(knob, {30.0f, 30.0f}, {{}, 2}));
    EXPECT_EQ(host.of("downtime"), "begin value");
    ASSERT_TRUE(endsWithinTwoSeconds("downtime"));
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
    test::deliverPendingMessages(5);
    box.setSelectedItemIndex(4, juce::sendNotificationSync);
    EXPECT_EQ(host.of("detune"), "begin value");
    EXPECT_EQ(host.of("filterType0"), "begin value");
    EXPECT_EQ(parameter("filterType0").getValue(), 1.0f);

    ASSERT_TRUE(endsWithinTwoSeconds("detune"));
    ASSERT_TRUE(endsWithinTwoSeconds("filterType0"));
    EXPECT_EQ(host.gestureFaults(), "");
}

// A momentary switch is on while held: press and release are one gesture, ended a moment after
// the release, so a host in Touch mode records how long it was held.
TEST_F(HeldGesturesTest, AMomentarySwitchPressAndReleaseAreOneGesture)
{
    afw::gui::MomentaryButton<juce::TextButton> button;
    button.setBounds(0, 0, 40, 20);
    quorin::HeldButtonAttachment attachment(*gestures, processor.state, "detune", button);
    host.clear();

    button.mouseDown(test::mouseEventOn(button, {5.0f, 5.0f}, {5.0f, 5.0f}));
    test::deliverPendingMessages(HeldGestures::oneShotHoldMs / 4);
    button.mouseUp(test::mouseEventOn(button, {5.0f, 5.0f}, {5.0f, 5.0f}, {}));
    EXPECT_EQ(host.of("detune"), "begin value value");
    ASSERT_TRUE(endsWithinTwoSeconds("detune"));
    EXPECT_EQ(host.of("detune"), "begin value value end");
}
} // namespace
