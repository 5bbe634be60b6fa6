// The Standalone's window on a screen smaller than the editor at 3x, on an X server of the test's own
// with a window manager's work area stated on it (panels above and below): the window opens inside
// the work area, whatever scale it was left at, and a drag of the editor's grip, made with the X
// server's own pointer, stops where the window reaches the work area's edge. The window and the
// pointer live in a child task, the one client of that server; the test judges what it reports.

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/ChildTaskProcess.h"
#include "support/MessageLoop.h"
#include "support/PrivateXServer.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryDataHome.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using Editor = Template01AudioProcessorEditor;

// What the window showed at one moment, in screen coordinates.
struct Geometry
{
    juce::Rectangle<int> window;
    juce::Point<int> editor;
    double storedScale = 0.0;
    juce::Rectangle<int> grip;
};

// The moments the child task reports, in order.
const char* const opened = "opened";
const char* const draggedToTheRightEdge = "dragged-to-the-screen's-right-edge";
const char* const draggedInward = "dragged-inward";
const char* const draggedToTheCorner = "dragged-to-the-screen's-bottom-right-corner";

juce::String describe(const char* moment, const juce::StandaloneFilterWindow& window, Editor& editor,
                      const juce::AudioProcessor& processor)
{
    const auto area = window.getScreenBounds();
    const auto grip = editor.getResizeCorner().getScreenBounds();
    const double storedScale =
        dynamic_cast<const Template01AudioProcessor&>(processor).apvts.state.getProperty(Editor::scaleFactorId);
    return juce::StringArray{moment,
                             juce::String(area.getX()),
                             juce::String(area.getY()),
                             juce::String(area.getWidth()),
                             juce::String(area.getHeight()),
                             juce::String(editor.getWidth()),
                             juce::String(editor.getHeight()),
                             juce::String(storedScale, 9),
                             juce::String(grip.getX()),
                             juce::String(grip.getY()),
                             juce::String(grip.getWidth()),
                             juce::String(grip.getHeight())}
               .joinIntoString(" ") +
           "\n";
}

std::map<std::string, Geometry> readReport(const std::string& report)
{
    std::map<std::string, Geometry> moments;
    for (const auto& line : juce::StringArray::fromLines(juce::String(report)))
    {
        // A moment's name and eleven numbers; anything else is what kept the task from that moment.
        const auto words = juce::StringArray::fromTokens(line, " ", "");
        const auto isNumber = [](const juce::String& word)
        { return word.isNotEmpty() && word.containsOnly("-.0123456789"); };
        if (words.size() != 12 || !std::all_of(words.begin() + 1, words.end(), isNumber))
            continue;
        const auto number = [&](int index) { return words[index].getIntValue(); };
        moments[words[0].toStdString()] = {{number(1), number(2), number(3), number(4)},
                                           {number(5), number(6)},
                                           words[7].getDoubleValue(),
                                           {number(8), number(9), number(10), number(11)}};
    }
    return moments;
}

// A session of the Standalone (its settings' saved plug-in state) in which the window was left at
// `scale`.
juce::String savedStateWithScale(double scale)
{
    Template01AudioProcessor processor;
    processor.apvts.state.setProperty(Editor::scaleFactorId, scale, nullptr);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state.toBase64Encoding();
}

// Delivers messages until `condition` holds, for at most 20 s, wiggling the pointer off `at` by a
// pixel and straight back every half second while it does not. JUCE reads the X server's events
// when its connection has news; an event that a round trip made elsewhere (a repaint's) has already
// drawn off the connection waits in the client's queue until another arrives. A hand never holds
// that still. The wiggle reaches the window only where the window sees the pointer: anywhere while
// a button is held, over the window once it is let go.
template<typename Condition>
bool deliverMessagesWigglingUntil(test::XTestInput& pointer, juce::Point<int> at, Condition condition)
{
    for (int wiggle = 0; wiggle < 40; ++wiggle)
    {
        if (test::deliverMessagesUntil(condition, 500))
            return true;
        pointer.moveTo(at - juce::Point<int>(1, 0));
        pointer.moveTo(at);
    }
    return condition();
}

// Presses the X server's pointer on the grip, moves it to `to` and lets go, each step once the
// window has taken the one before. Tells what kept it from doing so; empty when it did.
std::string dragGrip(test::XTestInput& pointer, juce::Component& grip, juce::Point<int> to)
{
    const auto from = grip.getScreenBounds().getCentre();
    if (!juce::Desktop::getInstance().getDisplays().getTotalBounds(false).contains(from))
        return "the grip is off the screen, where no pointer reaches it";

    // The window may not be mapped yet: until it is, the pointer's moves reach no window.
    if (!test::deliverMessagesUntil(
            [&]
            {
                pointer.moveTo(from);
                return grip.isMouseOver();
            },
            20000))
        return "the pointer never came over the grip";

    pointer.press(1);
    if (!deliverMessagesWigglingUntil(pointer, from, [&] { return grip.isMouseButtonDown(); }))
        return "the grip never saw the button pressed";
    pointer.moveTo(to);
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const bool arrived =
        deliverMessagesWigglingUntil(pointer, to, [&] { return mouse.getScreenPosition().roundToInt() == to; });
    pointer.release(1);
    // The release comes first, wherever the pointer goes after it.
    const auto overTheWindow = grip.getTopLevelComponent()->getScreenBounds().getCentre();
    const bool released =
        deliverMessagesWigglingUntil(pointer, overTheWindow, [&] { return !grip.isMouseButtonDown(); });
    return !arrived ? "the window never saw the pointer arrive" : !released ? "the grip never saw the release" : "";
}

// Opens the Standalone's window with the plug-in state that the first argument names the scale of,
// as the Standalone opens at its start, and drags the grip: to the screen's right edge, then inward,
// then to the screen's bottom-right corner.
std::string openTheStandaloneWindowAndDragItsGrip(const std::vector<std::string>& arguments)
{
    auto settings = std::make_unique<juce::PropertySet>();
    settings->setValue("filterState", savedStateWithScale(juce::String(arguments.at(0)).getDoubleValue()));
    // A device that does not exist: the window opens without playing through the machine's.
    juce::AudioDeviceManager::AudioDeviceSetup noDevice;
    noDevice.inputDeviceName = noDevice.outputDeviceName = "no device: the test plays nothing";
    juce::StandaloneFilterWindow window("Vornalt 2", juce::Colours::black, settings.release(), true, juce::String(),
                                        &noDevice);
    window.setVisible(true);

    auto& processor = *window.getAudioProcessor();
    auto* editor = dynamic_cast<Editor*>(processor.getActiveEditor());
    if (editor == nullptr)
        return "no editor in the window";
    std::string report = describe(opened, window, *editor, processor).toStdString();

    test::XTestInput pointer;
    if (!pointer.isAvailable())
        return report + "the X server has no test extension";
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    auto& grip = editor->getResizeCorner();
    const auto dragTo = [&](const char* moment, juce::Point<int> to)
    {
        const auto failure = dragGrip(pointer, grip, to);
        report += failure.empty() ? describe(moment, window, *editor, processor).toStdString()
                                  : std::string(moment) + ": " + failure + "\n";
    };
    dragTo(draggedToTheRightEdge, {screen.getRight() - 1, grip.getScreenBounds().getCentreY()});
    dragTo(draggedInward, grip.getScreenBounds().getCentre() - juce::Point<int>(200, 200));
    dragTo(draggedToTheCorner, screen.getBottomRight() - juce::Point<int>(1, 1));
    return report;
}

const test::ChildTask standaloneWindowWithItsGripDragged{
    "standalone-window-with-its-grip-dragged", test::ChildTaskUser::asStarted, openTheStandaloneWindowAndDragItsGrip};

// The editor keeps the design aspect ratio to within a pixel, and the scale it stores is the one it
// shows, within 1x..3x.
void expectTheDesignRatioAndItsScale(const Geometry& shown)
{
    const double ratio = static_cast<double>(Editor::designWidth) / Editor::designHeight;
    EXPECT_NEAR(shown.editor.x, shown.editor.y * ratio, 1.0);
    EXPECT_GE(shown.storedScale, 1.0);
    EXPECT_LE(shown.storedScale, 3.0);
    EXPECT_NEAR(shown.storedScale,
                std::max(1.0f, static_cast<float>(shown.editor.y) / static_cast<float>(Editor::designHeight)), 1e-6);
}

// Whether the window reaches the work area's right or bottom edge: a drag towards them stopped there.
bool reachesTheRightOrBottomEdge(const Geometry& shown, juce::Rectangle<int> workArea)
{
    return shown.window.getRight() == workArea.getRight() || shown.window.getBottom() == workArea.getBottom();
}

const juce::Point<int> screenSize{1280, 800};

// Panels above (24 pixels) and below (32) the desktop, as many desktops have.
const juce::Rectangle<int> workAreaBetweenPanels{0, 24, 1280, 744};
} // namespace

// Within the work area: the window opens at the scale it was left at where that fits (1x), or at the
// largest that fits (3x, as left on a larger screen), and a drag of the grip outward stops at the
// work area's edge, while the grip stays on the screen to drag it back.
TEST(StandaloneWindowOnASmallScreen, OpensAndIsDraggedWithinTheWorkArea)
{
    const test::TemporaryDataHome dataHome;
    test::PrivateXServer server(screenSize);
    ASSERT_TRUE(server.isRunning()) << server.failure();
    server.stateWorkArea(workAreaBetweenPanels);

    for (const double storedScale : {1.0, 3.0})
    {
        SCOPED_TRACE("left at " + juce::String(storedScale, 1).toStdString() + "x");
        test::ChildTaskOutcome outcome;
        {
            const test::ScopedEnvironmentVariable display("DISPLAY", server.displayName());
            outcome = test::runChildTask(standaloneWindowWithItsGripDragged, {std::to_string(storedScale)});
        }
        ASSERT_EQ(outcome.failure, "") << outcome.report;
        const auto moments = readReport(outcome.report);
        ASSERT_EQ(moments.size(), 4u) << outcome.report;

        for (const auto& [moment, shown] : moments)
        {
            SCOPED_TRACE(moment);
            EXPECT_TRUE(workAreaBetweenPanels.contains(shown.window)) << shown.window.toString();
            EXPECT_TRUE(workAreaBetweenPanels.contains(shown.grip)) << shown.grip.toString();
            expectTheDesignRatioAndItsScale(shown);
        }

        if (storedScale == 1.0)
        {
            EXPECT_EQ(moments.at(opened).editor, juce::Point<int>(525, 547));
        }
        else
        {
            EXPECT_TRUE(reachesTheRightOrBottomEdge(moments.at(opened), workAreaBetweenPanels))
                << moments.at(opened).window.toString();
        }
        EXPECT_TRUE(reachesTheRightOrBottomEdge(moments.at(draggedToTheRightEdge), workAreaBetweenPanels))
            << moments.at(draggedToTheRightEdge).window.toString();
        EXPECT_LT(moments.at(draggedInward).editor.y, moments.at(draggedToTheRightEdge).editor.y);
        EXPECT_TRUE(reachesTheRightOrBottomEdge(moments.at(draggedToTheCorner), workAreaBetweenPanels))
            << moments.at(draggedToTheCorner).window.toString();
    }
}

// A work area smaller than the window at 1x (a large panel on a small screen): the window keeps the
// smallest scale and opens at the work area's top left, where its title bar and options can be
// reached; a drag of the grip leaves it so, as there is no room for more and less is not allowed.
TEST(StandaloneWindowOnASmallScreen, OpensAtTheTopLeftOfAWorkAreaSmallerThanItsSmallestSize)
{
    const test::TemporaryDataHome dataHome;
    test::PrivateXServer server(screenSize);
    ASSERT_TRUE(server.isRunning()) << server.failure();
    const juce::Rectangle<int> smallWorkArea{100, 50, 500, 500};
    server.stateWorkArea(smallWorkArea);

    test::ChildTaskOutcome outcome;
    {
        const test::ScopedEnvironmentVariable display("DISPLAY", server.displayName());
        outcome = test::runChildTask(standaloneWindowWithItsGripDragged, {"3"});
    }
    ASSERT_EQ(outcome.failure, "") << outcome.report;
    const auto moments = readReport(outcome.report);
    ASSERT_EQ(moments.size(), 4u) << outcome.report;
    for (const auto& [moment, shown] : moments)
    {
        SCOPED_TRACE(moment);
        EXPECT_EQ(shown.window.getPosition(), smallWorkArea.getPosition());
        EXPECT_EQ(shown.editor, juce::Point<int>(525, 547));
        expectTheDesignRatioAndItsScale(shown);
    }
}
