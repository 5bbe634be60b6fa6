/*
 * Tests the editor's switch-like controls: the momentary button and its held attachment, the
 * bypass button's art, the conversion between sync divisions and milliseconds, and the sync switch
 * that swaps the stop time's two knobs. Mouse input is simulated by calling mouseDown and mouseUp
 * directly on the component. Posted messages are delivered by hand, so asynchronous parameter
 * updates land before each check. The StopTimeSync fixture builds the processor, preset manager,
 * switch, sliders and attachments the way the editor wires them, so each HideSync case drives the
 * same callback chain as a user click, automation, a preset load or a session restore.
 */
#include "gui/BypassButton.h"
#include "gui/Colours.h"
#include "gui/HeldGestureAttachments.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinTabSlider.h"
#include "gui/SyncSwitch.h"
#include "parameters/SyncDivisions.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PresetManager.h"
#include "support/ComponentImages.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TemporaryDataHome.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using test::isColour;
namespace colours = quorin::colours;

// Builds a left-button press 5 px in from the component's top-left corner, adding shift only when
// asked, so a test can tell a plain press from a latching one.
juce::MouseEvent pressAt(juce::Component& c, bool shift)
{
    return test::makeMouseEvent(
        c, {5.0f, 5.0f},
        {juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0))});
}

// A press and release of the left button, as the user makes them.
void click(juce::Component& c, bool shift = false)
{
    c.mouseDown(pressAt(c, shift));
    c.mouseUp(test::makeMouseEvent(c, {5.0f, 5.0f}));
}

//==============================================================================
TEST(MomentaryButtonTest, OnWhileHeldAndLatchedByShift)
{
    afw::gui::MomentaryButton<juce::TextButton> button;
    button.setSize(40, 20);
    button.setVisible(true);
    juce::Component& c = button;

    // A plain press turns the button on at once, before any release, and the release turns it off
    // again.
    c.mouseDown(pressAt(c, false));
    EXPECT_TRUE(button.getToggleState());
    c.mouseUp(test::makeMouseEvent(c, {5.0f, 5.0f}));
    EXPECT_FALSE(button.getToggleState());

    // Shift latches it on past the release; the next plain click turns it off.
    click(c, true);
    EXPECT_TRUE(button.getToggleState());
    click(c);
    EXPECT_FALSE(button.getToggleState());

    // The same end states where a click also toggles the button.
    button.setClickingTogglesState(true);
    // Starting from off, a plain click must end off, not toggled on, and a shift click must end
    // on, so the momentary logic still decides the final state.
    click(c);
    EXPECT_FALSE(button.getToggleState());
    click(c, true);
    EXPECT_TRUE(button.getToggleState());
    click(c);
    EXPECT_FALSE(button.getToggleState());
}

TEST(MomentaryButtonTest, AttachedParameterFollowsThePress)
{
    // The plugin's parameter layout is used so that "detune" exists for the attachment to bind to.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    afw::gui::MomentaryButton<juce::TextButton> button;
    button.setSize(40, 20);
    button.setVisible(true);
    quorin::HeldGestures gestures;
    quorin::HeldButtonAttachment attachment(gestures, processor.state, "detune", button);
    auto* parameter = processor.state.getParameter("detune");
    juce::Component& c = button;

    // The value is read with no message delivery in between, so the attachment has to write 1 on
    // the press and 0 on the release synchronously.
    c.mouseDown(pressAt(c, false));
    EXPECT_EQ(parameter->getValue(), 1.0f);
    c.mouseUp(test::makeMouseEvent(c, {5.0f, 5.0f}));
    EXPECT_EQ(parameter->getValue(), 0.0f);
}

//==============================================================================
TEST(BypassButtonTest, LoudspeakerInGreyWhileOffAndGoldWhileOnFillingTheButton)
{
    // A height-to-width ratio of 1 means a square button, which matches the 16 by 16 size set
    // below.
    auto button = quorin::BypassButton::createDrawableButton("Wow");
    EXPECT_FLOAT_EQ(quorin::BypassButton::heightToWidthRatio, 1.0f);
    EXPECT_TRUE(button->getClickingTogglesState());
    button->setSize(16, 16);

    // Alpha is forced to 1 before the comparison, so only the colour of the most opaque pixel
    // counts, not its antialiased coverage.
    const auto off = test::paintToImage(*button);
    EXPECT_TRUE(
        isColour(test::mostOpaqueColourIn(off, off.getBounds()).withAlpha(1.0f), colours::slider_disabled_icon));
    // The art's view box is the button: the loudspeaker starts at its left edge, its waves reach
    // the right edge.
    EXPECT_GT(test::countDrawnPixels(off, {0, 0, 1, 16}), 4);

    button->setToggleState(true, juce::dontSendNotification);
    const auto on = test::paintToImage(*button);
    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(on, on.getBounds()).withAlpha(1.0f), colours::slider_close_icon));
    // Column 15 is the last of the 16, so drawn pixels there show that the waves reach the right
    // edge.
    EXPECT_GT(test::countDrawnPixels(on, {15, 0, 1, 16}), 2);
}

TEST(BypassButtonTest, ViewBoxBoundsSurviveCopies)
{
    // The shape covers only (2, 2, 1, 1), while the content area is 7 by 7, so the drawable's own
    // bounds and its view box differ.
    juce::DrawableComposite source;
    auto shape = std::make_unique<juce::DrawableRectangle>();
    shape->setRectangle(juce::Parallelogram<float>(juce::Rectangle<float>(2.0f, 2.0f, 1.0f, 1.0f)));
    source.addAndMakeVisible(shape.release());
    source.setContentArea({0.0f, 0.0f, 7.0f, 7.0f});

    // Both the wrapper and its copy must report the content area. A copy that fell back to the
    // shape's bounds would give (2, 2, 1, 1), which is what the source itself still reports.
    const quorin::CustomDrawableComposite art(source);
    EXPECT_EQ(art.getDrawableBounds(), juce::Rectangle<float>(0.0f, 0.0f, 7.0f, 7.0f));
    EXPECT_EQ(art.createCopy()->getDrawableBounds(), juce::Rectangle<float>(0.0f, 0.0f, 7.0f, 7.0f));
    EXPECT_EQ(source.getDrawableBounds(), juce::Rectangle<float>(2.0f, 2.0f, 1.0f, 1.0f));
}

//==============================================================================
TEST(SyncConversionTest, DivisionsAndMillisecondsAtOneHundredTwentyBeatsPerMinute)
{
    using namespace quorin::sync_conversion;
    const auto& names = afw::parameters::sync_divisions::names;
    const auto division = [&](const char* name) { return names.indexOf(name); };

    // At 120 beats per minute a quarter note lasts 60000 / 120 = 500 ms. A dotted half is three
    // quarters, 1500 ms. Four bars of four quarters are 16 × 500 = 8000 ms.
    EXPECT_DOUBLE_EQ(millisecondsPerQuarterNote(120.0), 500.0);
    EXPECT_DOUBLE_EQ(divisionToMilliseconds(division("1/4"), 120.0), 500.0);
    EXPECT_DOUBLE_EQ(divisionToMilliseconds(division("1/2 d"), 120.0), 1500.0);
    EXPECT_DOUBLE_EQ(divisionToMilliseconds(division("4 bar"), 120.0), 8000.0);
    // A fractional division index is truncated down, so 1/4 plus 0.9 still gives 500 ms.
    EXPECT_DOUBLE_EQ(divisionToMilliseconds(division("1/4") + 0.9, 120.0), 500.0); // truncated

    EXPECT_EQ(nearestDivision(750.0, 120.0), division("1/4 d"));
    // 1250 ms lies exactly halfway between 1000 ms (1/2) and 1500 ms (1/2 d), and the tie goes to
    // the entry earlier in the list.
    EXPECT_EQ(nearestDivision(1250.0, 120.0), division("1/2")); // between 1/2 and 1/2 d: the earlier
    EXPECT_EQ(nearestDivision(500.0, 120.0), division("1/4"));
    // 1 ms is below every length, so the nearest division is the shortest one in the list.
    EXPECT_EQ(nearestDivision(1.0, 120.0), division("1/64 t"));
    // At 500 ms per quarter a bar is 2000 ms, so 6000 ms is exactly three bars.
    EXPECT_EQ(nearestDivision(6000.0, 120.0), division("3 bars"));
    // The lengths are not in ascending order: 1/16 d (3/8) comes before 1/8 t (1/3).
    EXPECT_EQ(nearestDivision(1000.0 / 3.0 * 0.5, 120.0), division("1/8 t"));
}

//==============================================================================
// The Detune tab's stop time: a sync switch, its free-time knob and its synced knob, bound to their
// parameters and wired as the editor wires them.
struct StopTimeSync
{
    // The sliders exist before their attachments, and the switch is bound last. The knobs'
    // visibility is then set once by hand, so the pair matches the switch before any click
    // happens.
    StopTimeSync()
    {
        syncSwitch.setSize(20, 20);
        syncSwitch.setVisible(true);
        freeTime = std::make_unique<quorin::QuorinTabSlider>();
        synced = std::make_unique<quorin::QuorinTabSlider>();
        freeTimeAttachment = std::make_unique<SliderAttachment>(gestures, state(), "downtime", *freeTime);
        syncedAttachment = std::make_unique<SliderAttachment>(gestures, state(), "downimeSync", *synced);
        switchAttachment = std::make_unique<ButtonAttachment>(gestures, state(), "detuneStopSync", syncSwitch);
        // The lambda receives the state and the preset manager. The tests below show that it
        // converts times only when the switch is clicked, a tempo is known and the load dialog is
        // not active.
        syncSwitch.onClick = quorin::createHideSyncLambda(syncSwitch, freeTime.get(), synced.get(), &state(), &presets);
        freeTime->setVisible(!syncSwitch.getToggleState());
        synced->setVisible(syncSwitch.getToggleState());
    }

    using SliderAttachment = quorin::HeldSliderAttachment;
    using ButtonAttachment = quorin::HeldButtonAttachment;

    // Every attachment, the preset manager and the lambda share this one parameter tree.
    juce::AudioProcessorValueTreeState& state() { return processor.apvts; }

    // Converts the plain value with the parameter's own range, then delivers pending messages so
    // the attachments and the switch have reacted before the next step.
    void setParameter(const juce::String& id, float plainValue)
    {
        auto* parameter = state().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(plainValue));
        test::deliverPendingMessages();
    }

    // Messages are delivered first, so a conversion queued by an earlier step has written its
    // parameter before the value is read back in plain units.
    float parameter(const juce::String& id)
    {
        test::deliverPendingMessages();
        auto* parameter = state().getParameter(id);
        return parameter->convertFrom0to1(parameter->getValue());
    }

    void userClick()
    {
        click(syncSwitch);
        test::deliverPendingMessages();
    }

    // Each check also requires the other knob to be hidden, so a state with both knobs visible, or
    // neither, fails both.
    bool showsSyncedKnob() const { return synced->isVisible() && !freeTime->isVisible(); }
    bool showsFreeTimeKnob() const { return freeTime->isVisible() && !synced->isVisible(); }

    // Division parameters hold an index into the names list, so a case names its division and this
    // turns the name into the plain value.
    static int division(const char* name) { return afw::parameters::sync_divisions::names.indexOf(name); }

    // A folder of its own for the presets (ctest runs cases in parallel processes), removed afterwards.
    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    // Declared after dataHome and processor because members are built in declaration order and
    // this needs both.
    PresetManager presets{processor.apvts, dataHome.root, "Vornalt 2", "qvx"};
    // All three attachments share these gestures.
    quorin::HeldGestures gestures;
    quorin::SyncSwitchButton syncSwitch;
    std::unique_ptr<quorin::QuorinTabSlider> freeTime, synced;
    std::unique_ptr<SliderAttachment> freeTimeAttachment, syncedAttachment;
    std::unique_ptr<ButtonAttachment> switchAttachment;
};

TEST(HideSyncTest, TurningTheSwitchOffGivesTheFreeTimeTheDivisionsLength)
{
    struct Case
    {
        const char* division;
        float milliseconds;
    };
    // 4 bars are 8000 ms, beyond the 6000 ms the stop time can take.
    const Case cases[] = {{"1/4", 500.0f}, {"1/2 d", 1500.0f}, {"4 bar", 6000.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.division);
        StopTimeSync sync;
        // Setting bpm directly on the processor stands in for the host's tempo.
        sync.processor.bpm = 120.0;
        // The switch is turned on first so the synced knob is the one shown; the division is set
        // after that.
        sync.setParameter("detuneStopSync", 1.0f);
        sync.setParameter("downimeSync", static_cast<float>(StopTimeSync::division(c.division)));
        ASSERT_TRUE(sync.showsSyncedKnob());

        // The click turns the switch off, and the lambda writes the division's length at 120 bpm
        // into "downtime". The 4-bar case expects the top of the stop time's range.
        sync.userClick();
        EXPECT_TRUE(sync.showsFreeTimeKnob());
        EXPECT_EQ(sync.parameter("detuneStopSync"), 0.0f);
        // Half a millisecond of tolerance absorbs the round trip through the normalised value.
        EXPECT_NEAR(sync.parameter("downtime"), c.milliseconds, 0.5f);
    }
}

TEST(HideSyncTest, TurningTheSwitchOnPicksTheNearestDivision)
{
    struct Case
    {
        float milliseconds;
        const char* division;
    };
    // At 120 bpm, 750 ms is a dotted quarter, 1250 ms is the 1/2 versus 1/2 d tie that resolves to
    // 1/2, and 500 ms is a quarter.
    const Case cases[] = {{750.0f, "1/4 d"}, {1250.0f, "1/2"}, {500.0f, "1/4"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.milliseconds);
        StopTimeSync sync;
        sync.processor.bpm = 120.0;
        sync.setParameter("downtime", c.milliseconds);

        sync.userClick();
        EXPECT_TRUE(sync.showsSyncedKnob());
        EXPECT_EQ(sync.parameter("downimeSync"), static_cast<float>(StopTimeSync::division(c.division)));
        // Turning sync on must leave the free time itself unchanged.
        EXPECT_NEAR(sync.parameter("downtime"), c.milliseconds, 0.5f);
    }
}

TEST(HideSyncTest, KeyboardAndAccessibilityClicksConvertAsWell)
{
    StopTimeSync sync;
    sync.processor.bpm = 120.0;
    sync.setParameter("downtime", 750.0f);

    sync.syncSwitch.triggerClick(); // what Return, Space and an accessibility press do
    test::deliverPendingMessages();
    EXPECT_TRUE(sync.showsSyncedKnob());
    // 750 ms maps to 1/4 d just as it does for a mouse click, which shows the conversion hangs on
    // onClick rather than on mouse events.
    EXPECT_EQ(sync.parameter("downimeSync"), static_cast<float>(StopTimeSync::division("1/4 d")));
}

TEST(HideSyncTest, WithoutAHostTempoOrWhileTheLoadDialogStartsOnlyTheKnobsSwap)
{
    StopTimeSync sync;
    sync.setParameter("downtime", 750.0f);
    // Records the division the default state holds, to show that a click without a tempo leaves it
    // alone.
    const auto division = sync.parameter("downimeSync");

    sync.userClick(); // no tempo yet
    EXPECT_TRUE(sync.showsSyncedKnob());
    EXPECT_EQ(sync.parameter("downimeSync"), division);

    sync.processor.bpm = 120.0;
    // Now a tempo is known, but the load dialog is marked active. Turning the switch off must only
    // swap the knobs, so 750 ms stays as it was.
    sync.presets.loadDialogActive = true;
    sync.userClick();
    EXPECT_TRUE(sync.showsFreeTimeKnob());
    EXPECT_NEAR(sync.parameter("downtime"), 750.0f, 0.5f);
}

TEST(HideSyncTest, AutomationOfTheSwitchOnlySwapsTheKnobs)
{
    StopTimeSync sync;
    sync.processor.bpm = 120.0;
    sync.setParameter("downtime", 750.0f);
    sync.setParameter("downimeSync", static_cast<float>(StopTimeSync::division("1/16")));

    // This moves the parameter rather than the button. The attachment moves the switch, and its
    // callback swaps the knobs without converting: 1/16 at 120 bpm would be 125 ms, not 750.
    sync.setParameter("detuneStopSync", 1.0f);
    EXPECT_TRUE(sync.showsSyncedKnob());
    sync.setParameter("detuneStopSync", 0.0f);
    EXPECT_TRUE(sync.showsFreeTimeKnob());

    EXPECT_NEAR(sync.parameter("downtime"), 750.0f, 0.5f);
    EXPECT_EQ(sync.parameter("downimeSync"), static_cast<float>(StopTimeSync::division("1/16")));
}

TEST(HideSyncTest, APresetKeepsTheTimesItStores)
{
    StopTimeSync sync;
    sync.processor.bpm = 120.0;
    const auto file = sync.dataHome.root.getChildFile("Slow stop.qvx");

    // A preset with the switch on and times that do not match each other at this tempo.
    sync.setParameter("detuneStopSync", 1.0f);
    sync.setParameter("downtime", 4321.0f);
    sync.setParameter("downimeSync", static_cast<float>(StopTimeSync::division("1/32")));
    // Saves into the temporary folder created for this fixture.
    sync.presets.savePresetInternal(file.getFullPathName().toStdString());

    sync.setParameter("detuneStopSync", 0.0f);
    sync.setParameter("downtime", 100.0f);
    sync.setParameter("downimeSync", static_cast<float>(StopTimeSync::division("2 bars")));

    // Loading sends every parameter to its default and then to the file's value, switching the
    // sync switch on the way.
    sync.presets.loadPresetInternal(file.getFullPathName().toStdString());
    test::deliverPendingMessages();

    // The switch passes through off and back on during the load, and neither step converted one
    // time into the other: 1/32 at 120 bpm would be 62.5 ms, far from 4321.
    EXPECT_TRUE(sync.showsSyncedKnob());
    EXPECT_NEAR(sync.parameter("downtime"), 4321.0f, 0.5f);
    EXPECT_EQ(sync.parameter("downimeSync"), static_cast<float>(StopTimeSync::division("1/32")));
}

TEST(HideSyncTest, ARestoredSessionKeepsTheTimesItStores)
{
    StopTimeSync sync;
    sync.processor.bpm = 120.0;
    sync.setParameter("detuneStopSync", 1.0f);
    sync.setParameter("downtime", 2345.0f);
    sync.setParameter("downimeSync", static_cast<float>(StopTimeSync::division("1/8 t")));
    juce::MemoryBlock session;
    // Captures the switch on, 2345 ms and 1/8 t, so the values changed below have something to be
    // restored to.
    sync.processor.getStateInformation(session);

    sync.setParameter("detuneStopSync", 0.0f);
    sync.setParameter("downtime", 10.0f);
    sync.setParameter("downimeSync", 0.0f);

    // Restoring drives the switch from off back to on through its attachment, and the checks
    // confirm that neither time was converted on the way.
    sync.processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    test::deliverPendingMessages();

    EXPECT_TRUE(sync.showsSyncedKnob());
    EXPECT_NEAR(sync.parameter("downtime"), 2345.0f, 0.5f);
    EXPECT_EQ(sync.parameter("downimeSync"), static_cast<float>(StopTimeSync::division("1/8 t")));
}

TEST(HideSyncTest, AutomationFromAnotherThreadReachesTheSwitchOnlyOnTheMessageThread)
{
    StopTimeSync sync;
    sync.processor.bpm = 120.0;
    std::atomic<bool> callbackOffMessageThread{false};
    // Wraps the real callback to record whether it ever runs off the message thread, while still
    // letting it swap the knobs.
    auto hideSync = sync.syncSwitch.onClick;
    sync.syncSwitch.onClick = [&]
    {
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            callbackOffMessageThread = true;
        hideSync();
    };

    // The thread is joined before the checks, so any work done synchronously on it has finished by
    // then.
    std::thread automation([&] { sync.state().getParameter("detuneStopSync")->setValueNotifyingHost(1.0f); });
    automation.join();

    // Nothing of the editor moved on the automation's thread.
    EXPECT_FALSE(sync.syncSwitch.getToggleState());
    EXPECT_TRUE(sync.showsFreeTimeKnob());

    // Returns true once the posted update reaches the switch on the message thread and turns it
    // on.
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return sync.syncSwitch.getToggleState(); }));
    EXPECT_TRUE(sync.showsSyncedKnob());
    EXPECT_FALSE(callbackOffMessageThread);
}
} // namespace
