// The editor in the Standalone's own window, JUCE's StandaloneFilterWindow as the Standalone builds it
// (without a sound device: the window is what is under test). That window draws its own title bar
// and holds the editor below it; every size it takes must show the whole editor.

#include "editor/PluginEditor.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/MouseGestures.h"
#include "support/TemporaryDataHome.h"
#include "support/WindowSizeHints.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Size = juce::Point<int>;

Size sizeOf(const juce::Component& c)
{
    return {c.getWidth(), c.getHeight()};
}

class StandaloneWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;

        // A device that does not exist: the window opens without playing through the machine's.
        juce::AudioDeviceManager::AudioDeviceSetup noDevice;
        noDevice.inputDeviceName = noDevice.outputDeviceName = "no device: the test plays nothing";
        window = std::make_unique<juce::StandaloneFilterWindow>("Vornalt 2", juce::Colours::black, nullptr, false,
                                                                juce::String(), &noDevice);
        window->setVisible(true);

        editor = dynamic_cast<Template01AudioProcessorEditor*>(window->getAudioProcessor()->getActiveEditor());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(sizeOf(*editor), Size(525, 547));
        // What the window adds around the editor: its title bar, border and notices.
        frame = sizeOf(*window) - sizeOf(*editor);
    }

    void TearDown() override
    {
        window.reset();
        // The Standalone's window marks the process as a Standalone; the other tests run as none.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    }

    // Whether the editor, and all of the content it scales, lie within the window.
    bool editorShowsAllOfItsContent() const
    {
        auto& content = editor->getEditorComponent();
        const auto editorArea = window->getLocalArea(editor, editor->getLocalBounds());
        const auto contentArea = editor->getLocalArea(&content, content.getLocalBounds().toFloat());
        return window->getLocalBounds().contains(editorArea) &&
               editor->getLocalBounds().toFloat().expanded(0.01f).contains(contentArea);
    }

    test::TemporaryDataHome dataHome;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    Template01AudioProcessorEditor* editor = nullptr;
    Size frame;
};

// The window manager learns how small and how large the window may be: the editor's limits with
// the window's title bar and notices around them. JUCE writes the hints anew (with its position and
// size only) before the window's first paint and whenever it moves or changes size: the limits stay
// in them.
TEST_F(StandaloneWindowTest, TellsTheWindowManagerItsSmallestAndLargestSize)
{
    const auto expectLimitsWithUserBounds = [&](const char* when)
    {
        SCOPED_TRACE(when);
        window->getPeer()->performAnyPendingRepaintsNow();
        std::optional<test::WindowSizeHints> hints;
        EXPECT_TRUE(test::deliverMessagesUntil(
            [&]
            {
                hints = test::windowSizeHints(*window);
                return hints && hints->userSize == sizeOf(*window) && hints->minimum;
            }));
        ASSERT_TRUE(hints.has_value());
        EXPECT_EQ(hints->minimum, Size(525, 547) + frame);
        EXPECT_EQ(hints->maximum, Size(1575, 1641) + frame);
        // What JUCE asks of the window manager stays: where the window goes and its size.
        EXPECT_EQ(hints->userPlace, window->getPosition());
        EXPECT_EQ(hints->userSize, sizeOf(*window));
    };

    expectLimitsWithUserBounds("opened and painted");
    editor->setSize(1050, 1094);
    expectLimitsWithUserBounds("at twice the size");
    window->setTopLeftPosition(window->getX() + 40, window->getY() + 30);
    expectLimitsWithUserBounds("moved");
}

// The window's border (JUCE's, around the editor) resizes the window from its edges and corners. It
// asks the editor's limits through the window and keeps to them: never smaller than the editor at
// 1x nor larger than at 3x. Within them, the editor fits its content into whatever shape it gets.
TEST_F(StandaloneWindowTest, ItsBorderKeepsToTheEditorsLimits)
{
    juce::ResizableBorderComponent* border = nullptr;
    for (auto* child : window->getChildren())
        if (auto* found = dynamic_cast<juce::ResizableBorderComponent*>(child))
            border = found;
    ASSERT_NE(border, nullptr);

    // Where a drag starts, within the border's few pixels (the border covers the whole window).
    enum class Grip
    {
        bottomRight,
        right,
        bottom
    };
    const auto startOf = [&](Grip grip)
    {
        const auto area = border->getLocalBounds().toFloat();
        const auto right = area.getRight() - 2.0f, bottom = area.getBottom() - 2.0f;
        return grip == Grip::bottomRight ? juce::Point<float>(right, bottom)
               : grip == Grip::right     ? juce::Point<float>(right, area.getCentreY())
                                         : juce::Point<float>(area.getCentreX(), bottom);
    };

    struct Case
    {
        const char* what;
        Grip grip;
        juce::Point<float> by;
        Size editorSize;
    };
    const Case cases[] = {
        {"the corner far inward", Grip::bottomRight, {-5000.0f, -5000.0f}, {525, 547}},
        {"the corner far outward", Grip::bottomRight, {5000.0f, 5000.0f}, {1575, 1641}},
        {"the right edge far inward", Grip::right, {-5000.0f, 0.0f}, {525, 1641}},
        {"the bottom edge far inward", Grip::bottom, {0.0f, -5000.0f}, {525, 547}},
        {"the corner off the design ratio", Grip::bottomRight, {375.0f, 120.0f}, {900, 667}},
        {"the bottom edge far outward", Grip::bottom, {0.0f, 5000.0f}, {900, 1641}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto start = startOf(c.grip);
        test::dragMouse(*border, start, {start + c.by});
        test::deliverPendingMessages();

        EXPECT_EQ(sizeOf(*editor), c.editorSize);
        EXPECT_EQ(sizeOf(*window), c.editorSize + frame);
        EXPECT_TRUE(editorShowsAllOfItsContent());
    }
}
// A size the window manager gives the window (a maximised window, a tiling layout) within the limits:
// the editor takes it, whatever its shape, and shows all of its content.
TEST_F(StandaloneWindowTest, ASizeFromTheWindowManagerShowsAllOfTheEditor)
{
    for (const auto& size : {Size(1500, 900), Size(700, 1400)})
    {
        window->setSize(size.x, size.y);
        EXPECT_EQ(sizeOf(*editor), size - frame);
        EXPECT_TRUE(editorShowsAllOfItsContent());
    }
}
} // namespace

namespace
{
// A block as JUCE's Standalone hands it over on a device it opened at 0 Hz: no channels, 512 samples,
// and no preparation before it.
void playBlockWithoutChannels(juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> noChannels(0, 512);
    juce::MidiBuffer midi;
    processor.processBlock(noChannels, midi);
}
} // namespace

// While blocks come to the plug-in unprepared, the window says that the device gives no usable rate,
// over the editor; once the plug-in is prepared and its blocks run, or the device stops, it says
// nothing.
TEST_F(StandaloneWindowTest, SaysWhenTheDeviceGivesNoUsableRate)
{
    auto& processor = *window->getAudioProcessor();
    const auto* notice = editor->getDeviceNotice();
    ASSERT_NE(notice, nullptr);
    // The notice looks a few times a second; a loaded machine may take far longer.
    constexpr int noticeDeadlineMs = 20000;
    EXPECT_FALSE(notice->isVisible());

    playBlockWithoutChannels(processor);
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return notice->isShowing(); }, noticeDeadlineMs));
    EXPECT_EQ(notice->getWidth(), editor->getWidth());
    EXPECT_EQ(notice->getMessage(), quorin::DeviceNotice::noUsableRateMessage);
    EXPECT_EQ(quorin::DeviceNotice::noUsableRateMessage.upToFirstOccurrenceOf(":", false, false),
              "The audio device gives no usable sample rate");

    processor.prepareToPlay(48000.0, 512);
    playBlockWithoutChannels(processor);
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return !notice->isVisible(); }, noticeDeadlineMs));

    processor.releaseResources();
    processor.prepareToPlay(0.0, 512);
    playBlockWithoutChannels(processor);
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return notice->isShowing(); }, noticeDeadlineMs));
    processor.releaseResources();
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return !notice->isVisible(); }, noticeDeadlineMs));
}

namespace
{
// Hands the processor blocks of two silent channels, as a running device does, until stopped.
class RunningDevice
{
public:
    explicit RunningDevice(juce::AudioProcessor& processorToRun)
        : processor(processorToRun)
        , thread([this] { run(); })
    {
    }

    ~RunningDevice() { stop(); }

    // The device goes away: no block comes any more.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> block(2, 512);
        juce::MidiBuffer midi;
        while (running)
        {
            block.clear();
            processor.processBlock(block, midi);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running{true};
    std::thread thread;
};
} // namespace

// A device that stops of itself while it plays, whether it goes quiet (JUCE's ALSA device when it
// is unplugged) or is closed from its own thread (JUCE's JACK device when the server goes): the
// window says that it stopped, until it runs again. A device that the user closes says nothing.
TEST_F(StandaloneWindowTest, SaysWhenTheDeviceStopsOfItself)
{
    auto& processor = *window->getAudioProcessor();
    const auto* notice = editor->getDeviceNotice();
    ASSERT_NE(notice, nullptr);
    constexpr int noticeDeadlineMs = 20000;
    const auto says = [&](const juce::String& message)
    {
        return test::deliverMessagesUntil([&] { return notice->isShowing() && notice->getMessage() == message; },
                                          noticeDeadlineMs);
    };
    const auto saysNothing = [&]
    { return test::deliverMessagesUntil([&] { return !notice->isVisible(); }, noticeDeadlineMs); };

    // Goes quiet.
    processor.prepareToPlay(48000.0, 512);
    {
        RunningDevice device(processor);
        EXPECT_TRUE(saysNothing());
        device.stop();
        EXPECT_TRUE(says(quorin::DeviceNotice::stoppedMessage));
    }
    {
        // Running again, on the same device.
        RunningDevice device(processor);
        EXPECT_TRUE(saysNothing());

        // Closed from its own thread.
        device.stop();
        std::thread([&] { processor.releaseResources(); }).join();
        EXPECT_TRUE(says(quorin::DeviceNotice::stoppedMessage));
    }

    // Chosen again.
    processor.prepareToPlay(48000.0, 512);
    {
        RunningDevice device(processor);
        EXPECT_TRUE(saysNothing());
        // Closed by the user, on the message thread.
        device.stop();
        processor.releaseResources();
    }
    EXPECT_TRUE(saysNothing());
    // Still nothing to say once the quiet limit has passed twice over.
    test::deliverPendingMessages(static_cast<int>(2 * quorin::AudioDeviceWatch::quietLimitMs));
    EXPECT_FALSE(notice->isVisible());
}
