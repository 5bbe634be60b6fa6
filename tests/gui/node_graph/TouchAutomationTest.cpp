// What a host in Touch automation hears of the equaliser panel's edits: it writes a parameter only
// while its gesture is open, so every edit must come inside a gesture that stays open long enough,
// and no gesture may nest or stay open.

#include "NodeGraphFixture.h"
#include "support/MessageLoop.h"

#include <functional>
#include <memory>

namespace
{
using namespace quorin::node_graph;
using quorin::HeldGestures;

class TouchAutomationTest : public test::NodeGraphFixture
{
protected:
    // Lets every hold run out and the message loop run until the parameter's last gesture has
    // ended.
    bool ended(const juce::String& id)
    {
        return clock.runOut([&] { return host.of(id).endsWith("end"); });
    }

    // The row's edit box: typed `text`, confirmed with Return (which the editor posts).
    static void typeIntoBox(QuorinEditBoxControl& box, const juce::String& text)
    {
        box.mouseDoubleClick(test::makeMouseEvent(box, {5.0f, 5.0f}, {{}, 2}));
        box.getTextEditor().setText(text, false);
        box.getTextEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return !box.getTextEditor().isVisible(); }));
    }

    // A click is posted: it reaches the parameter a message later.
    void waitForFirstEventOf(const juce::String& id)
    {
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return host.of(id).isNotEmpty(); }));
    }

    test::HostRecorder host{processor};
};

class HeldOneShotEditTest;

struct OneShotEdit
{
    const char* name;
    const char* parameter;
    std::function<void(HeldOneShotEditTest&)> edit;
};

void PrintTo(const OneShotEdit& edit, std::ostream* os)
{
    *os << edit.name;
}

class HeldOneShotEditTest : public TouchAutomationTest, public testing::WithParamInterface<OneShotEdit>
{
public:
    void edit() { GetParam().edit(*this); }

    // For the cases' edits.
    using TouchAutomationTest::clickDot;
    using TouchAutomationTest::doubleClickDot;
    using TouchAutomationTest::host;
    using TouchAutomationTest::hostSets;
    using TouchAutomationTest::selectAndTick;
    using TouchAutomationTest::topBar;
    using TouchAutomationTest::typeInto;
    using TouchAutomationTest::typeIntoBox;
    using TouchAutomationTest::waitForFirstEventOf;
    using TouchAutomationTest::wheelOnDot;
};

// Each edit opens its gesture, sends its value and leaves the gesture open for the host to record,
// then ends it: one begin, one end.
TEST_P(HeldOneShotEditTest, OpensItsGestureHoldsItAndEndsIt)
{
    edit();
    const auto id = juce::String(GetParam().parameter);
    EXPECT_EQ(host.of(id), "begin value") << GetParam().name;

    // An edit of several nodes holds each node's gesture; they end one by one.
    ASSERT_TRUE(clock.runOut([&] { return !host.anyGestureOpen(); })) << GetParam().name << ": " << host.of(id);
    EXPECT_EQ(host.of(id), "begin value end") << GetParam().name;
    EXPECT_EQ(host.gestureFaults(), "") << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    EqualizerPanel, HeldOneShotEditTest,
    testing::Values(OneShotEdit{"wheel over a dot", "filterQual2", [](auto& fixture) { fixture.wheelOnDot(2, 0.2f); }},
                    OneShotEdit{"double-click reset", "filterGain1",
                                [](auto& fixture)
                                {
                                    fixture.hostSets("filterGain1", 6.0f);
                                    fixture.clickDot(1);
                                    fixture.host.clear();
                                    fixture.doubleClickDot(1);
                                }},
                    OneShotEdit{"typed row value", "filterFreq3",
                                [](auto& fixture)
                                {
                                    fixture.selectAndTick({3});
                                    fixture.host.clear();
                                    fixture.typeIntoBox(fixture.topBar().getNodeEditor(3).frequency, "440");
                                }},
                    OneShotEdit{"typed group value", "filterGain4",
                                [](auto& fixture)
                                {
                                    fixture.selectAndTick({1, 4});
                                    fixture.typeInto(fixture.topBar().getGainValue(), "-3");
                                }},
                    OneShotEdit{"group BYPASS click", "^filterBypass1",
                                [](auto& fixture)
                                {
                                    fixture.selectAndTick({1, 4});
                                    fixture.topBar().getBypassButton().triggerClick();
                                    fixture.waitForFirstEventOf("^filterBypass1"); // a click is posted
                                }},
                    OneShotEdit{"row bypass click", "^filterBypass5",
                                [](auto& fixture)
                                {
                                    fixture.selectAndTick({5});
                                    fixture.topBar().getNodeEditor(5).bypass.triggerClick();
                                    fixture.waitForFirstEventOf("^filterBypass5");
                                }},
                    OneShotEdit{"type menu choice", "filterType0",
                                [](auto& fixture)
                                {
                                    fixture.selectAndTick({0});
                                    fixture.topBar().getNodeEditor(0).filterType.setSelectedItemIndex(
                                        0, juce::sendNotificationSync);
                                }}),
    [](const testing::TestParamInfo<OneShotEdit>& testInfo)
    { return juce::String(testInfo.param.name).removeCharacters(" -").toStdString(); });

TEST_F(TouchAutomationTest, AWheelRunIsOneGestureAndTheNextRunASecondOne)
{
    hostSets("filterQual2", 1.0f);
    host.clear();
    for (int notch = 0; notch < 3; ++notch)
    {
        wheelOnDot(2, 0.2f); // each notch takes a step
        clock.pass(HeldGestures::wheelRunHoldMs - 1);
    }
    EXPECT_EQ(host.of("filterQual2"), "begin value value value");

    ASSERT_TRUE(ended("filterQual2"));
    wheelOnDot(2, 0.2f);
    ASSERT_TRUE(ended("filterQual2"));
    // The remainder of the first run's travel makes the fourth notch take two steps.
    EXPECT_EQ(host.of("filterQual2"), "begin value value value end begin value value end");
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.5f);
}

// A drag on a group label is a drag: one gesture per selected node from press to release, however
// long the mouse rests between moves. Each event goes to the label and then to its listener, as
// JUCE delivers it.
TEST_F(TouchAutomationTest, AGroupLabelDragIsOneGesturePerNodeFromPressToRelease)
{
    selectAndTick({1, 4});
    host.clear();
    auto& label = topBar().getGainValue();
    auto& listener = topBar().getGainDrag();
    const auto at = [&label](float y) { return test::mouseEventOn(label, {10.0f, y}, {10.0f, 8.0f}); };

    label.mouseDown(at(8.0f));
    listener.mouseDown(at(8.0f));
    label.mouseDrag(at(6.0f));
    clock.pass(10 * HeldGestures::oneShotHoldMs);
    label.mouseDrag(at(4.0f));
    EXPECT_EQ(host.of("filterGain1"), "begin value value");
    EXPECT_EQ(host.of("filterGain4"), "begin value value");

    listener.mouseUp(at(4.0f));
    EXPECT_EQ(host.of("filterGain1"), "begin value value end");
    EXPECT_EQ(host.of("filterGain4"), "begin value value end");
    EXPECT_EQ(host.of("filterGain2"), "");
}

// A press on a dot right after its reset: the drag carries on in the reset's gesture instead of
// beginning a second one inside it, and ends it at its release.
TEST_F(TouchAutomationTest, ADragRightAfterAResetNeverNests)
{
    hostSets("filterFreq1", 500.0f);
    hostSets("filterGain1", 6.0f);
    clickDot(1);
    host.clear();

    doubleClickDot(1);
    dragDot(1, {{200.0f, 60.0f}});
    EXPECT_EQ(host.of("filterFreq1"), "begin value value end");
    EXPECT_EQ(host.of("filterGain1"), "begin value value end");

    ASSERT_TRUE(clock.runOut([&] { return !host.anyGestureOpen(); }));
    EXPECT_EQ(host.gestureFaults(), "");
}

// The wheel and the row's box edit the same quality: a value typed while the wheel's gesture is
// open goes into it.
TEST_F(TouchAutomationTest, DifferentControlsOfOneParameterShareItsGesture)
{
    selectAndTick({2});
    wheelOnDot(2, 0.2f);
    typeIntoBox(topBar().getNodeEditor(2).quality, "3");
    EXPECT_EQ(host.of("filterQual2"), "begin value value");
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 3.0f);

    ASSERT_TRUE(ended("filterQual2"));
    EXPECT_EQ(host.of("filterQual2"), "begin value value end");
    EXPECT_EQ(host.gestureFaults(), "");
}

// The editor closes the panel, then its gestures.
TEST_F(TouchAutomationTest, ClosingThePanelEndsEveryPendingGestureAtOnce)
{
    auto anothersGestures = std::make_unique<HeldGestures>(clock);
    auto another = std::make_unique<NodeGraph>(processor, processor.state, spectrumSource, *anothersGestures);
    another->setBounds(0, 0, panelWidth, panelHeight);
    settle();
    auto& dotTwo = *another->getEqualizer().mHandles[2];
    const auto centre = dotTwo.getLocalBounds().getCentre().toFloat();

    dotTwo.mouseWheelMove(test::makeMouseEvent(dotTwo, centre), test::wheelTurn(0.2f));
    dotTwo.mouseDown(test::mouseEventOn(dotTwo, centre, centre)); // and a drag left pressed
    EXPECT_EQ(host.of("filterQual2"), "begin value");
    EXPECT_EQ(host.of("filterFreq2"), "begin");

    another.reset();
    anothersGestures.reset();
    EXPECT_EQ(host.of("filterQual2"), "begin value end");
    EXPECT_EQ(host.of("filterFreq2"), "begin end");
    clock.pass(10 * HeldGestures::wheelRunHoldMs);
    EXPECT_EQ(host.gestureFaults(), "");
}
} // namespace
