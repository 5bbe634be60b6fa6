// What a host hears of the change gestures when the user edits parameters through several of the
// editor's controls, mixed and in any order: the equaliser's dots, its top bar's rows, group labels
// and switches, a mid-bar knob, and the window closed in between. A host in Touch automation
// writes a parameter only between a gesture's begin and its end, so for every parameter begins and
// ends must alternate, begin first, every value must come inside a gesture, and once the sequence
// and its holds are over nothing may be left open.
//
// The events are delivered to the controls as JUCE delivers them; the holds run on a clock that
// stands still while the steps run.

#include "editor/VornaltEditorComponent.h"
#include "gui/MomentaryButton.h"
#include "plugin/PluginProcessor.h"
#include "support/HostRecorder.h"
#include "support/ManualGestureClock.h"
#include "support/MessageLoop.h"
#include "support/MouseGestures.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using quorin::HeldGestures;
using quorin::node_graph::QuorinNodeEditor;

// The equaliser nodes the sequences edit. Node C starts away from its defaults, so that a reset
// has something to send.
constexpr int nodeA = 1;
constexpr int nodeB = 2;
constexpr int nodeC = 3;

class EditorGestures;
using Step = void (*)(EditorGestures&);

struct Sequence
{
    const char* name;
    std::vector<Step> steps;
    // Parameters that the sequence must have changed.
    std::vector<const char*> edited;
};

void PrintTo(const Sequence& sequence, std::ostream* os)
{
    *os << sequence.name;
}

class EditorGestures : public testing::TestWithParam<Sequence>
{
public:
    EditorGestures()
    {
        hostSets("filterFreq3", 2000.0f);
        hostSets("filterGain3", 6.0f);
        hostSets("filterQual3", 2.0f);
        hostSets("pull3", 0.5f);
        editor->setSize(quorin::editorDesignWidth, quorin::editorDesignHeight);
        settle();
        host.clear();
    }

    //==========================================================================
    // The equaliser's dots.

    void pressDot(int node)
    {
        press(dot(node));
        settle();
    }

    // Drags the pressed dot on by `distance`; the dot follows its parameters before the next event.
    void moveDot(int node, juce::Point<float> distance)
    {
        moveBy(dot(node), distance);
        settle();
    }

    void releaseDot(int node)
    {
        release(dot(node));
        settle();
    }

    void dragDot(int node)
    {
        pressDot(node);
        moveDot(node, {12.0f, -6.0f});
        moveDot(node, {12.0f, -6.0f});
        releaseDot(node);
    }

    void wheelOnDot(int node)
    {
        auto& target = dot(node);
        target.mouseWheelMove(test::makeMouseEvent(target, centreOf(target)), test::wheelTurn(0.2f));
        settle();
    }

    void resetDot(int node)
    {
        test::doubleClickMouse(dot(node), centreOf(dot(node)));
        settle();
    }

    //==========================================================================
    // The top bar.

    // Selects the nodes; the bar shows their row or their group controls.
    void select(std::initializer_list<int> nodes)
    {
        auto& selection = panel().getParameters().selection;
        selection.reset();
        for (const auto node : nodes)
            selection.set(node, true);
        settle();
        panel().getTopBar().updateGUI();
    }

    QuorinNodeEditor& row(int node) { return panel().getTopBar().getNodeEditor(node); }

    void typeInto(QuorinEditBoxControl& box, const juce::String& text)
    {
        test::doubleClickMouse(box, centreOf(box));
        ASSERT_TRUE(box.getTextEditor().isVisible());
        box.getTextEditor().setText(text, false);
        box.getTextEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor posts its Return.
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return !box.getTextEditor().isVisible(); }));
    }

    static void drag(juce::Component& control)
    {
        const auto at = centreOf(control);
        test::dragMouse(control, at, {at.translated(0.0f, -4.0f), at.translated(0.0f, -8.0f)});
    }

    // A press on a knob and a turn, left pressed.
    static void pressAndTurn(juce::Component& knob)
    {
        press(knob);
        moveBy(knob, {0.0f, -8.0f});
    }

    void wheelOn(juce::Component& control)
    {
        control.mouseWheelMove(test::makeMouseEvent(control, centreOf(control)), test::wheelTurn(0.2f));
        settle();
    }

    void chooseType(int node, int index)
    {
        row(node).filterType.setSelectedItemIndex(index, juce::sendNotificationSync);
    }

    // A click on a switch is posted; it has arrived once the host hears of it.
    void click(juce::Button& button)
    {
        const auto heardBefore = host.events.size();
        button.triggerClick();
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return host.events.size() > heardBefore; }));
    }

    juce::Button& groupBypass() { return panel().getTopBar().getBypassButton(); }

    // A press on the group's gain label and a first move, left pressed. Each event goes to the
    // label and then to its listener, as JUCE delivers it.
    void pressGroupGain()
    {
        auto& label = panel().getTopBar().getGainValue();
        label.mouseDown(onGroupGain(8.0f));
        panel().getTopBar().getGainDrag().mouseDown(onGroupGain(8.0f));
        label.mouseDrag(onGroupGain(6.0f));
        settle();
    }

    void dragGroupGain()
    {
        pressGroupGain();
        clock.pass(HeldGestures::oneShotHoldMs); // the mouse rests
        auto& label = panel().getTopBar().getGainValue();
        label.mouseDrag(onGroupGain(4.0f));
        static_cast<juce::Component&>(label).mouseUp(onGroupGain(4.0f));
        panel().getTopBar().getGainDrag().mouseUp(onGroupGain(4.0f));
        settle();
    }

    void typeGroupGain(const juce::String& text)
    {
        auto& label = panel().getTopBar().getGainValue();
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText(text, false);
        label.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return !label.isBeingEdited(); }));
    }

    //==========================================================================
    juce::Slider& wowKnob() { return *editor->getMidBar().sliders[0]; }

    // The mid-bar's DETUNE switch, on only while held.
    juce::Component& detuneSwitch()
    {
        for (auto* button : editor->getMidBar().bypassButtons)
            if (dynamic_cast<afw::gui::HeldPressNotifier*>(button) != nullptr)
                return *button;
        ADD_FAILURE() << "no switch that is on only while held";
        return *editor->getMidBar().bypassButtons.getFirst();
    }

    void pressDetune() { press(detuneSwitch()); }
    void releaseDetune() { release(detuneSwitch()); }

    void closeEditor() { editor.reset(); }

    // Less than any hold: what is held stays open.
    void pause() { clock.pass(HeldGestures::oneShotHoldMs / 2); }

    // Longer than any hold.
    void longPause() { clock.pass(10 * HeldGestures::wheelRunHoldMs); }

    //==========================================================================
    void run()
    {
        for (const auto step : GetParam().steps)
        {
            step(*this);
            if (HasFatalFailure())
                return;
        }
    }

    // Once every hold has run out: empty when every gesture was balanced.
    juce::String faultsWhenAllIsOver()
    {
        clock.runOut([&] { return !host.anyGestureOpen(); });
        return host.gestureFaults();
    }

private:
    static juce::Point<float> centreOf(juce::Component& component)
    {
        return component.getLocalBounds().getCentre().toFloat();
    }

    static void settle() { test::deliverPendingMessages(10); }

    // A press, a move and a release in the middle of a control, each alone, so that other events
    // can come in between.
    static void press(juce::Component& target)
    {
        const auto at = centreOf(target);
        target.mouseDown(test::makeMouseEvent(target, at, {test::leftButtonHeld(), 1, false, at}));
    }

    static void moveBy(juce::Component& target, juce::Point<float> distance)
    {
        const auto at = centreOf(target);
        target.mouseDrag(test::makeMouseEvent(target, at + distance, {test::leftButtonHeld(), 1, true, at}));
    }

    static void release(juce::Component& target)
    {
        const auto at = centreOf(target);
        target.mouseUp(test::makeMouseEvent(target, at, {{}, 1, true, at}));
    }

    quorin::node_graph::NodeGraph& panel() { return editor->getNodeGraph(); }

    juce::MouseEvent onGroupGain(float y)
    {
        return test::mouseEventOn(panel().getTopBar().getGainValue(), {10.0f, y}, {10.0f, 8.0f});
    }

    juce::Component& dot(int node) { return *panel().getEqualizer().mHandles[node]; }

    void hostSets(const juce::String& id, float value)
    {
        auto& parameter = *processor.apvts.getParameter(id);
        parameter.setValueNotifyingHost(parameter.convertTo0to1(value));
    }

    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    test::ManualGestureClock clock;

protected:
    test::HostRecorder host{processor};

private:
    std::unique_ptr<VornaltEditorComponent> editor = std::make_unique<VornaltEditorComponent>(processor, clock);
};

TEST_P(EditorGestures, BeginAndEndStayBalancedForEveryParameter)
{
    run();
    ASSERT_FALSE(HasFatalFailure());

    const auto faults = faultsWhenAllIsOver();
    EXPECT_TRUE(faults.isEmpty()) << faults << "\nheard: " << host.events.joinIntoString(", ");
    for (const auto* id : GetParam().edited)
        EXPECT_TRUE(host.of(id).contains("value")) << id << ": " << host.of(id);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    MixedEdits, EditorGestures,
    testing::Values(
        Sequence{"drag A, wheel run on B, reset C",
                 {[](auto& user) { user.dragDot(nodeA); },
                  [](auto& user) { user.pause(); },
                  [](auto& user) { user.wheelOnDot(nodeB); },
                  [](auto& user) { user.pause(); },
                  [](auto& user) { user.wheelOnDot(nodeB); },
                  [](auto& user) { user.pause(); },
                  [](auto& user) { user.resetDot(nodeC); }},
                 {"filterFreq1", "filterGain1", "filterQual2", "filterFreq3", "filterGain3", "filterQual3", "pull3"}},
        Sequence{"reset C, then drag it at once",
                 {[](auto& user) { user.resetDot(nodeC); },
                  [](auto& user) { user.dragDot(nodeC); }},
                 {"filterFreq3", "filterGain3", "pull3"}},
        Sequence{"typed frequency of C, then its dot dragged during the hold",
                 {[](auto& user) { user.select({nodeC}); },
                  [](auto& user) { user.typeInto(user.row(nodeC).frequency, "500"); },
                  [](auto& user) { user.dragDot(nodeC); }},
                 {"filterFreq3", "filterGain3"}},
        Sequence{"wheel on C's dot, its quality typed, then its quality box dragged",
                 {[](auto& user) { user.select({nodeC}); },
                  [](auto& user) { user.wheelOnDot(nodeC); },
                  [](auto& user) { user.typeInto(user.row(nodeC).quality, "3"); },
                  [](auto& user) { user.drag(user.row(nodeC).quality); }},
                 {"filterQual3"}},
        Sequence{"wheel on C's gain box, then C reset",
                 {[](auto& user) { user.select({nodeC}); },
                  [](auto& user) { user.wheelOn(user.row(nodeC).gain); },
                  [](auto& user) { user.resetDot(nodeC); }},
                 {"filterGain3"}},
        Sequence{"type menu choice, C reset, another choice",
                 {[](auto& user) { user.select({nodeC}); },
                  [](auto& user) { user.chooseType(nodeC, 0); },
                  [](auto& user) { user.resetDot(nodeC); },
                  [](auto& user) { user.chooseType(nodeC, 4); }},
                 {"filterType3", "filterGain3"}},
        Sequence{"group gain dragged, C reset during the hold, group gain typed",
                 {[](auto& user) { user.select({nodeA, nodeC}); },
                  [](auto& user) { user.dragGroupGain(); },
                  [](auto& user) { user.resetDot(nodeC); },
                  [](auto& user) { user.select({nodeA, nodeC}); },
                  [](auto& user) { user.typeGroupGain("-3"); }},
                 {"filterGain1", "filterGain3"}},
        Sequence{"group BYPASS, C's row bypass, C reset",
                 {[](auto& user) { user.select({nodeA, nodeC}); },
                  [](auto& user) { user.click(user.groupBypass()); },
                  [](auto& user) { user.select({nodeC}); },
                  [](auto& user) { user.click(user.row(nodeC).bypass); },
                  [](auto& user) { user.pause(); },
                  [](auto& user) { user.click(user.row(nodeC).bypass); },
                  [](auto& user) { user.resetDot(nodeC); }},
                 {"^filterBypass1", "^filterBypass3"}},
        Sequence{"wheel on C's dot while it is pressed",
                 {[](auto& user) { user.pressDot(nodeC); },
                  [](auto& user) { user.moveDot(nodeC, {5.0f, 5.0f}); },
                  [](auto& user) { user.wheelOnDot(nodeC); },
                  [](auto& user) { user.releaseDot(nodeC); }},
                 {"filterFreq3", "filterQual3"}},
        Sequence{"mid-bar knob dragged, wheel run, reset",
                 {[](auto& user) { user.drag(user.wowKnob()); },
                  [](auto& user) { user.wheelOn(user.wowKnob()); },
                  [](auto& user) { user.pause(); },
                  [](auto& user) { user.wheelOn(user.wowKnob()); },
                  [](auto& user) { test::doubleClickMouse(user.wowKnob(), {20.0f, 20.0f}); }},
                 {"wow"}},
        Sequence{"DETUNE held long",
                 {[](auto& user) { user.pressDetune(); },
                  [](auto& user) { user.longPause(); },
                  [](auto& user) { user.releaseDetune(); }},
                 {"detune"}},
        Sequence{"window closed while C is dragged",
                 {[](auto& user) { user.pressDot(nodeC); },
                  [](auto& user) { user.moveDot(nodeC, {10.0f, 0.0f}); },
                  [](auto& user) { user.closeEditor(); }},
                 {"filterFreq3"}},
        Sequence{"window closed while a wheel run, a reset and a typed value are held",
                 {[](auto& user) { user.wheelOnDot(nodeB); },
                  [](auto& user) { user.resetDot(nodeC); },
                  [](auto& user) { user.select({nodeA}); },
                  [](auto& user) { user.typeInto(user.row(nodeA).gain, "4"); },
                  [](auto& user) { user.closeEditor(); }},
                 {"filterQual2", "filterGain3", "filterGain1"}},
        Sequence{"window closed while a group label, a knob and DETUNE are held",
                 {[](auto& user) { user.select({nodeA, nodeC}); },
                  [](auto& user) { user.pressGroupGain(); },
                  [](auto& user) { user.pressAndTurn(user.wowKnob()); },
                  [](auto& user) { user.pressDetune(); },
                  [](auto& user) { user.longPause(); },
                  [](auto& user) { user.closeEditor(); }},
                 {"filterGain1", "wow", "detune"}}),
    [](const testing::TestParamInfo<Sequence>& testInfo)
    { return juce::String(testInfo.param.name).retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString(); });
// clang-format on
} // namespace
