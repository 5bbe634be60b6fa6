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
    explicit HostWindow(juce::AudioPluginInstance& plugin)
        : editor(plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        addAndMakeVisible(*editor);
        setSize(editor->getWidth(), editor->getHeight());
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
