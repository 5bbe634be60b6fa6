// The built VST3 plug-in's own window in a real host window, as a host shows it: opened on the
// desktop, resized by the host, closed; two instances at once; opened and closed again and again
// while audio and automation run on other threads. These need a display (xvfb-run) and fail
// without one.

#include "PluginHost.h"
#include "support/AutomationThread.h"
#include "support/Display.h"
#include "support/HostRecorder.h"
#include "support/MessageLoop.h"
#include "support/ProcessorDriver.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/WindowPixels.h"
#include "support/WindowSizeHints.h"
#include "support/WindowStacking.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A host's plug-in window: a frame on the desktop around the plug-in's editor, following its size.
class HostWindow : public juce::Component
{
public:
    explicit HostWindow(juce::AudioPluginInstance& plugin, juce::Point<int> topLeft = {})
        : editor(plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        addAndMakeVisible(*editor);
        setBounds(topLeft.x, topLeft.y, editor->getWidth(), editor->getHeight());
        addToDesktop(juce::ComponentPeer::windowIsResizable);
        setVisible(true);
        test::deliverPendingMessages(50);
    }

    // JUCE 7.0.5's host side answers a resize of the embedded plug-in window with a call posted to
    // itself that outlives the window: let such calls run before the window goes.
    ~HostWindow() override
    {
        test::deliverPendingMessages(60);
        editor.reset();
        test::deliverPendingMessages(10);
    }

    void childBoundsChanged(juce::Component* child) override { setSize(child->getWidth(), child->getHeight()); }

    juce::Point<int> editorSize() const { return {editor->getWidth(), editor->getHeight()}; }

    // The host resizes the plug-in's view; the plug-in may adjust the size it is given.
    void resizeEditor(int width, int height)
    {
        editor->setSize(width, height);
        test::deliverPendingMessages(20);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
        plugin = load();
        ASSERT_NE(plugin, nullptr) << host::bundlePath(host::Format::vst3);
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        return host::loadPlugin(host::Format::vst3, sampleRate, blockSize);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F(HostedEditor, OpensOnTheDesktopFollowsTheHostsResizingAndCloses)
{
    using Size = juce::Point<int>;
    {
        HostWindow window(*plugin);
        ASSERT_NE(window.editor, nullptr);
        EXPECT_TRUE(plugin->hasEditor());
        ASSERT_NE(window.getPeer(), nullptr);
        EXPECT_EQ(window.editorSize(), Size(525, 547));

        window.resizeEditor(1050, 1094);
        EXPECT_EQ(window.editorSize(), Size(1050, 1094));

        // The plug-in holds the host to one to three times its design size, at its aspect ratio.
        window.resizeEditor(3000, 3000);
        EXPECT_LE(window.editorSize().x, 1575);
        EXPECT_LE(window.editorSize().y, 1641);
        window.resizeEditor(100, 100);
        EXPECT_GE(window.editorSize().x, 525);
        EXPECT_GE(window.editorSize().y, 547);

        window.resizeEditor(1050, 1094);
    }
    EXPECT_EQ(plugin->getActiveEditor(), nullptr);

    // The scale stays with the instance: the next window opens at it.
    HostWindow reopened(*plugin);
    ASSERT_NE(reopened.editor, nullptr);
    EXPECT_EQ(reopened.editorSize(), Size(1050, 1094));
}

TEST_F(HostedEditor, TwoInstancesWithTheirWindowsOpenAtOnce)
{
    auto second = load();
    ASSERT_NE(second, nullptr);

    auto first = std::make_unique<HostWindow>(*plugin);
    HostWindow other(*second);
    ASSERT_NE(first->editor, nullptr);
    ASSERT_NE(other.editor, nullptr);

    first->resizeEditor(1050, 1094);
    EXPECT_EQ(first->editorSize(), juce::Point<int>(1050, 1094));
    EXPECT_EQ(other.editorSize(), juce::Point<int>(525, 547));

    // Closing one leaves the other working.
    first.reset();
    other.resizeEditor(787, 820);
    EXPECT_EQ(other.editorSize(), juce::Point<int>(787, 820));
}

TEST_F(HostedEditor, OpenedAndClosedTwentyTimesWhileAudioAndAutomationRun)
{
    plugin->prepareToPlay(sampleRate, blockSize);
    test::AudioThread audio(*plugin, sampleRate, blockSize, false);
    // Automation as a host sends it: a round of every parameter with each block.
    test::AutomationThread automation(*plugin, 23, std::chrono::milliseconds(10));

    juce::MemoryBlock session;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        HostWindow window(*plugin);
        ASSERT_NE(window.editor, nullptr);
        if (cycle % 2 == 1)
            window.resizeEditor(525 + 20 * cycle, 547 + 21 * cycle);

        // Now and then the host saves the session, or restores it, with the window open.
        if (cycle % 5 == 0)
            plugin->getStateInformation(session);
        else if (cycle % 5 == 3)
            plugin->setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        test::deliverPendingMessages(10);
    }

    automation.stop();
    EXPECT_GT(automation.roundsDone(), 0);
    EXPECT_EQ(audio.stop(), "");
    plugin->releaseResources();
}

// Tests that drive the display's own pointer. Other tests share the display and move its pointer
// or open windows where this one clicks, so these run alone (see tests/host/CMakeLists.txt).
class HostedEditorWithRealPointer : public HostedEditor
{
};

// What a host in Touch automation hears when the user turns the wheel over an equaliser dot and
// double-clicks it in the plug-in's own window: such a host writes a parameter only while its
// gesture is open, so each value has to come inside a gesture that stays open for a while. The
// input comes from the X server, as a user's does.
TEST_F(HostedEditorWithRealPointer, WheelAndDoubleClickOnADotComeInsideGesturesThatStayOpen)
{
    test::XTestInput input;
    ASSERT_TRUE(input.isAvailable()) << "the X server has no test extension";
    HostWindow window(*plugin);
    ASSERT_NE(window.editor, nullptr);
    test::HostRecorder recorder(*plugin);
    const juce::String quality = "Filter 2 - Quality";

    // Node 2's dot at its default 350 Hz and 0 dB, in the window at the design size.
    const auto dot = window.getScreenPosition() + juce::Point<int>(219, 162);
    input.moveTo(dot);
    test::deliverPendingMessages(200);

    // Two notches a moment apart are one gesture (the unit tests check that on a clock of their
    // own); a machine too busy to deliver the second within the hold makes two of them.
    for (int notch = 0; notch < 2; ++notch)
    {
        input.click(4);
        test::deliverPendingMessages(60);
    }
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return recorder.of(quality).endsWith("end"); }))
        << recorder.events.joinIntoString(", ");
    EXPECT_TRUE(recorder.of(quality) == "begin value value end" ||
                recorder.of(quality) == "begin value end begin value end")
        << recorder.of(quality);
    const auto wheelHeld = recorder.heldFor(quality);
    EXPECT_GE(wheelHeld, 300);

    recorder.clear();
    input.click(1);
    input.click(1);
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return recorder.of(quality).endsWith("end"); }))
        << recorder.of(quality);
    EXPECT_EQ(recorder.of(quality), "begin value end"); // back to its default
    const auto resetHeld = recorder.heldFor(quality);
    EXPECT_GE(resetHeld, 200);
    test::deliverPendingMessages(400);
    EXPECT_EQ(recorder.gestureFaults(), "");

    std::cout << "wheel run held " << wheelHeld << " ms, reset held " << resetHeld << " ms" << std::endl;
}
} // namespace

namespace
{
// Places in the plug-in's window at its design size.
const juce::Point<int> savePresetButton{508, 531};
const juce::Point<int> nodeOneDot{126, 162};       // node 1 (of 0 to 5) at its default 100 Hz and 0 dB
const juce::Point<int> nodeTwoDot{219, 162};       // node 2 at its default 350 Hz and 0 dB
const juce::Point<int> frequencyValueBox{195, 61}; // the top bar's FREQ value of the selected node
const juce::Rectangle<int> frequencyValueArea{176, 53, 54, 16};

const juce::String saveDialogTitle = "Choose output file location...";

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// The preset folder of a fresh temporary data folder, so that a dialog shows none of the user's.
class TemporaryPresetHome
{
public:
    TemporaryPresetHome() { root.createDirectory(); }
    ~TemporaryPresetHome() { root.deleteRecursively(); }

private:
    const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("vornalt-host-data-home-" + juce::Uuid().toString());
    const test::ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", root.getFullPathName().toStdString()};
};
} // namespace

// The save dialog opens over the plug-in's window, wherever the host's window lies, and states that
// place to the window manager (WM_NORMAL_HINTS), which would otherwise put it where its own rules
// say: a dialog centred on the screen lay beside or behind a plug-in window at the screen's side,
// and one at the screen's corner over the host's menus. At the screen's edge the whole dialog stays
// on the screen. The plug-in's window lies in the host's window, as every host embeds it; the click
// comes from the X server.
TEST_F(HostedEditorWithRealPointer, TheSaveDialogOpensOverThePluginsWindow)
{
    test::XTestInput input;
    ASSERT_TRUE(input.isAvailable()) << "the X server has no test extension";
    const TemporaryPresetHome presetHome;
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;

    const std::pair<const char*, juce::Point<int>> hostWindowPlaces[] = {
        {"near the screen's top left", {140, 90}},
        // The dialog is wider than the plug-in's window: centred over it, it would pass the edge.
        {"in the screen's bottom right corner", screen.getBottomRight() - juce::Point<int>(525, 547)},
    };
    for (const auto& [where, topLeft] : hostWindowPlaces)
    {
        SCOPED_TRACE(where);
        HostWindow window(*plugin, topLeft);
        ASSERT_NE(window.editor, nullptr);
        const auto pluginWindow = window.editor->getScreenBounds();

        input.moveTo(pluginWindow.getPosition() + savePresetButton);
        input.click(1);
        test::XWindowId dialog = 0;
        ASSERT_TRUE(test::deliverMessagesUntil(
            [&]
            {
                dialog = test::findTopLevelWindow(saveDialogTitle);
                return test::isViewable(dialog);
            }));

        const auto placed = test::screenBoundsOf(dialog);
        const auto expected = placed.withCentre(pluginWindow.getCentre()).constrainedWithin(screen);
        EXPECT_LE(std::abs(placed.getX() - expected.getX()), 1)
            << placed.toString() << " for " << pluginWindow.toString();
        EXPECT_LE(std::abs(placed.getY() - expected.getY()), 1)
            << placed.toString() << " for " << pluginWindow.toString();
        const auto hints = test::windowSizeHints(dialog);
        ASSERT_TRUE(hints && hints->userPlace);
        EXPECT_EQ(*hints->userPlace, placed.getPosition());

        input.pressEscape();
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return test::findTopLevelWindow(saveDialogTitle) == 0; }));
    }
}

// A double-click on a value of the top bar opens its text box at the second press, however the hand
// goes on: holding the second press for a while, or moving a few pixels with it, as a hand does
// that is about to type. JUCE counts a double-click only at the second release, only when that
// comes within 0.3 s and the pointer has not moved 4 pixels, so such a double-click opened nothing,
// the typed digits went nowhere and the value stayed (or was dragged). A node's value box and a
// group's value label alike. The clicks and keys come from the X server, spaced by its own clock.
TEST_F(HostedEditorWithRealPointer, ADoubleClickOnATopBarValueOpensItsTextBoxHoweverTheSecondPressGoesOn)
{
    test::XTestInput input;
    ASSERT_TRUE(input.isAvailable()) << "the X server has no test extension";
    HostWindow window(*plugin);
    ASSERT_NE(window.editor, nullptr);
    auto* frequency = host::findParameter(*plugin, host::Format::vst3, "filterFreq2");
    ASSERT_NE(frequency, nullptr);
    const auto origin = window.editor->getScreenPosition();
    const auto box = origin + frequencyValueBox;

    const auto doubleClick = [&](int secondPressHeldMs, int movedWhilePressed)
    {
        input.moveTo(box);
        // Apart from the double-click before, as typing keeps them: within 0.4 s of its second
        // press, this press would be its third.
        input.press(1, 450);
        input.release(1, 60);
        input.press(1, 120);
        if (movedWhilePressed != 0)
            input.moveTo(box + juce::Point<int>(0, movedWhilePressed), 30);
        input.release(1, secondPressHeldMs);
        input.moveTo(box);
    };

    struct Case
    {
        const char* hand;
        bool group; // nodes 1 and 2 selected: the FREQ label shifts both, in octaves
        int secondPressHeldMs;
        int movedWhilePressed; // pixels down, and back after the release
        juce::String typed;
        juce::String node2Frequency;
    };
    const Case cases[] = {
        {"a quick double-click", false, 50, 0, "440", "440 hz"},
        {"the second press held 0.4 s", false, 400, 0, "620", "620 hz"},
        {"the second press moved 6 pixels", false, 60, 6, "880", "880 hz"},
        {"a group's label, the second press held 0.4 s", true, 400, 0, "-1", "440 hz"},
    };

    // Selects a node, or adds it to the selection with Shift, and waits until the top bar, which
    // follows the selection on a timer, shows what it selected.
    const auto select = [&](juce::Point<int> dot, bool addToSelection)
    {
        const auto shownBefore = test::grabScreenArea(frequencyValueArea + origin);
        input.moveTo(origin + dot);
        input.holdShift(addToSelection);
        input.click(1);
        input.holdShift(false);
        return test::deliverMessagesUntil(
            [&] { return !samePixels(test::grabScreenArea(frequencyValueArea + origin), shownBefore); });
    };

    ASSERT_TRUE(select(nodeTwoDot, false));
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.hand);
        if (each.group)
        {
            ASSERT_TRUE(select(nodeOneDot, true));
        }

        doubleClick(each.secondPressHeldMs, each.movedWhilePressed);
        input.type(each.typed + "\n");
        EXPECT_TRUE(
            test::deliverMessagesUntil([&] { return frequency->getCurrentValueAsText() == each.node2Frequency; }))
            << frequency->getCurrentValueAsText();
        // A text box left open takes the next keys for itself.
        input.type("\n");
    }
}
