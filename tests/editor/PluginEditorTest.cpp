#include "editor/PluginEditor.h"
#include "gui/Colours.h"
#include "plugin/PluginProcessor.h"
#include "support/AutomationThread.h"
#include "support/ComponentImages.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/MouseGestures.h"
#include "support/PluginParameterLayout.h"
#include "support/ProcessorDriver.h"
#include "support/TemporaryDataHome.h"
#include "support/WindowPixels.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Editor = Template01AudioProcessorEditor;
using Size = juce::Point<int>;

class PluginEditorTest : public ::testing::Test
{
protected:
    std::unique_ptr<Editor> open()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
        auto* window = dynamic_cast<Editor*>(editor.get());
        EXPECT_NE(window, nullptr);
        editor.release();
        return std::unique_ptr<Editor>(window);
    }

    void storeScale(const juce::var& scale)
    {
        processor.apvts.state.setProperty(Editor::scaleFactorId, scale, nullptr);
    }
    juce::var storedScale() const { return processor.apvts.state[Editor::scaleFactorId]; }

    static Size sizeOf(const juce::Component& c) { return {c.getWidth(), c.getHeight()}; }

    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
};

TEST_F(PluginEditorTest, HostsGetTheProductsOwnWindow)
{
    EXPECT_TRUE(processor.hasEditor());
    auto editor = open();
    ASSERT_NE(editor, nullptr);

    // The content first, the corner grip in front of it, and no corner of JUCE's own.
    ASSERT_EQ(editor->getNumChildComponents(), 2);
    EXPECT_EQ(editor->getChildComponent(0), &editor->getEditorComponent());
    EXPECT_EQ(editor->getChildComponent(1), &editor->getResizeCorner());
    EXPECT_TRUE(editor->getEditorComponent().isVisible());
    EXPECT_TRUE(editor->getResizeCorner().isVisible());
    EXPECT_TRUE(editor->isResizable());
}

TEST_F(PluginEditorTest, OpensAtTheStoredScaleAndStoresWhatItShows)
{
    struct Case
    {
        juce::var stored;
        Size size;
        double storedAfter;
        Size reopened;
    };
    // The stored scale is set by whole pixels of height: height / 547 in single precision. For a few
    // heights (602 the lowest) 547 times that scale falls just short of the height, and the next
    // window is a pixel lower; from then on it holds.
    const Case cases[] = {
        {{}, {525, 547}, 1.0, {525, 547}},
        {1.0, {525, 547}, 1.0, {525, 547}},
        {1.5, {787, 820}, 1.4990859031677246, {787, 820}},
        {2.0, {1050, 1094}, 2.0, {1050, 1094}},
        {3.0, {1575, 1641}, 3.0, {1575, 1641}},
        {1.1005483865737915, {577, 601}, 1.0987203121185303, {576, 601}},
        {1.0987203121185303, {576, 601}, 1.0987203121185303, {576, 601}},
        // A restored session holds the text of the number.
        {"2", {1050, 1094}, 2.0, {1050, 1094}},
        {"1.4990859031677246", {787, 820}, 1.4990859031677246, {787, 820}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toString());
        processor.apvts.state.removeProperty(Editor::scaleFactorId, nullptr);
        if (!c.stored.isVoid())
            storeScale(c.stored);

        auto editor = open();
        EXPECT_EQ(sizeOf(*editor), c.size);
        EXPECT_EQ(static_cast<double>(storedScale()), c.storedAfter);

        editor.reset();
        EXPECT_EQ(sizeOf(*open()), c.reopened);
    }
}

TEST_F(PluginEditorTest, StoredScaleOutsideOneToThreeOrNotANumberIsBroughtIntoRange)
{
    struct Case
    {
        juce::var stored;
        Size size;
        double storedAfter;
    };
    const Case cases[] = {
        {1.0e9, {1575, 1641}, 3.0},
        {4.0, {1575, 1641}, 3.0},
        {std::numeric_limits<double>::infinity(), {1575, 1641}, 3.0},
        {"1e9", {1575, 1641}, 3.0},
        {0.5, {525, 547}, 1.0},
        {0.0, {525, 547}, 1.0},
        {-2.0, {525, 547}, 1.0},
        {-std::numeric_limits<double>::infinity(), {525, 547}, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), {525, 547}, 1.0},
        {"nan", {525, 547}, 1.0},
        {"abc", {525, 547}, 1.0},
        {"2x", {525, 547}, 1.0},
        {"", {525, 547}, 1.0},
        {juce::Array<juce::var>{2.0}, {525, 547}, 1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toString());
        storeScale(c.stored);
        auto editor = open();
        EXPECT_EQ(sizeOf(*editor), c.size);
        EXPECT_EQ(static_cast<double>(storedScale()), c.storedAfter);
        EXPECT_EQ(editor->getEditorComponent().getTransform(),
                  juce::AffineTransform::scale(static_cast<float>(c.storedAfter)));
    }
}

TEST_F(PluginEditorTest, EveryResizeScalesTheContentByTheHeightAndStoresTheScale)
{
    auto editor = open();

    // At the design aspect ratio, as the constrainer keeps the window: the height decides, the
    // content sits in the top-left corner and covers the window.
    struct Case
    {
        Size size;
        double scale;
        juce::Rectangle<int> corner;
    };
    const Case cases[] = {
        {{525, 547}, 1.0, {511, 533, 13, 13}},
        {{787, 820}, 1.4990859031677246, {767, 800, 19, 19}},
        {{600, 625}, 1.1425960063934326, {585, 610, 15, 15}},
        {{800, 834}, 834.0f / 547.0f, {780, 814, 20, 20}},
        {{1050, 1094}, 2.0, {1023, 1067, 26, 26}},
        {{1575, 1641}, 3.0, {1535, 1601, 39, 39}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size.toString());
        editor->setSize(c.size.x, c.size.y);

        EXPECT_EQ(static_cast<double>(storedScale()), c.scale);
        EXPECT_EQ(editor->getResizeCorner().getBounds(), c.corner);
        auto& content = editor->getEditorComponent();
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 525, 547));
        EXPECT_EQ(content.getTransform(), juce::AffineTransform::scale(static_cast<float>(c.scale)));
    }
}

// A host that lets the user drag its window to any size (jalv does): the whole content shows at the
// largest scale from 1 to 3 that fits, centred, and that scale is stored. The corner grip stays at
// the window's bottom-right.
TEST_F(PluginEditorTest, ContentFitsWhateverSizeTheHostGives)
{
    auto editor = open();

    struct Case
    {
        const char* what;
        Size size;
        float scale;
        juce::Point<int> origin;
        juce::Rectangle<int> corner;
    };
    const Case cases[] = {
        {"wider than the ratio", {800, 700}, 700.0f / 547.0f, {64, 0}, {780, 680, 20, 20}},
        {"much wider", {2000, 600}, 600.0f / 547.0f, {712, 0}, {1950, 550, 50, 50}},
        {"taller than the ratio", {600, 1200}, 600.0f / 525.0f, {0, 287}, {585, 1185, 15, 15}},
        {"a pixel narrower than the ratio", {786, 820}, 786.0f / 525.0f, {0, 0}, {766, 800, 19, 19}},
        {"larger than 3x", {2400, 2500}, 3.0f, {412, 429}, {2340, 2440, 60, 60}},
        {"narrower than 1x", {400, 900}, 1.0f, {0, 176}, {390, 890, 10, 10}},
        {"smaller than 1x", {400, 300}, 1.0f, {0, 0}, {390, 290, 10, 10}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        editor->setSize(c.size.x, c.size.y);

        EXPECT_EQ(static_cast<double>(storedScale()), static_cast<double>(c.scale));
        EXPECT_EQ(editor->getResizeCorner().getBounds(), c.corner);
        auto& content = editor->getEditorComponent();
        EXPECT_EQ(content.getBounds(), juce::Rectangle<int>(0, 0, 525, 547));
        EXPECT_EQ(content.getTransform(), juce::AffineTransform::scale(c.scale).translated(c.origin.toFloat()));

        // Within a window of at least the design size, all of the content is inside it.
        if (c.size.x >= 525 && c.size.y >= 547)
        {
            const auto shown = editor->getLocalArea(&content, content.getLocalBounds().toFloat());
            EXPECT_GE(shown.getX(), 0.0f);
            EXPECT_GE(shown.getY(), 0.0f);
            EXPECT_LE(shown.getRight(), static_cast<float>(c.size.x) + 0.01f);
            EXPECT_LE(shown.getBottom(), static_cast<float>(c.size.y) + 0.01f);
        }
    }

    // The next window opens at the stored scale, at the design aspect ratio.
    editor->setSize(800, 700);
    editor.reset();
    EXPECT_EQ(sizeOf(*open()), Size(671, 700));
}

TEST_F(PluginEditorTest, ConstrainerKeepsTheWindowBetweenOneAndThreeTimesTheDesignSize)
{
    auto editor = open();
    auto* limits = editor->getConstrainer();
    ASSERT_NE(limits, nullptr);

    EXPECT_EQ(limits->getMinimumWidth(), 525);
    EXPECT_EQ(limits->getMinimumHeight(), 547);
    EXPECT_EQ(limits->getMaximumWidth(), 1575);
    EXPECT_EQ(limits->getMaximumHeight(), 1641);
    EXPECT_EQ(limits->getFixedAspectRatio(), 0.9597806334495544);

    // Drags of the corner grip, far out, far in and off the aspect ratio.
    auto& corner = editor->getResizeCorner();
    const auto dragCorner = [&](juce::Point<float> by)
    {
        const auto centre = corner.getLocalBounds().toFloat().getCentre();
        test::dragMouse(corner, centre, {centre + by});
    };
    dragCorner({5000.0f, 5000.0f});
    EXPECT_EQ(sizeOf(*editor), Size(1575, 1641));
    dragCorner({-5000.0f, -5000.0f});
    EXPECT_EQ(sizeOf(*editor), Size(525, 547));
    dragCorner({375.0f, 453.0f});
    EXPECT_NEAR(editor->getWidth() / static_cast<double>(editor->getHeight()), 525.0 / 547.0, 1.0 / 547.0);
    EXPECT_NEAR(static_cast<double>(storedScale()), editor->getHeight() / 547.0, 1.0e-6);
}

// A plug-in wrapper passes the size a host sets through the constrainer too (the LV2 wrapper does,
// as jalv's window is dragged to any size): that size is taken as it is, and the content fits.
TEST_F(PluginEditorTest, ASizeTheHostSetsIsTakenAsItIs)
{
    auto editor = open();
    for (const auto& size : {Size(800, 700), Size(2000, 2000), Size(400, 300)})
    {
        editor->setBoundsConstrained({0, 0, size.x, size.y});
        EXPECT_EQ(sizeOf(*editor), size);
    }
    EXPECT_EQ(static_cast<double>(storedScale()), 1.0);

    // The window still tells hosts that ask what it would rather have.
    auto* limits = editor->getConstrainer();
    EXPECT_EQ(limits->getMaximumWidth(), 1575);
    EXPECT_EQ(limits->getFixedAspectRatio(), 0.9597806334495544);
}

TEST_F(PluginEditorTest, ScaleTravelsWithTheSession)
{
    {
        auto editor = open();
        editor->setSize(1050, 1094);
    }
    juce::MemoryBlock session;
    processor.getStateInformation(session);

    Template01AudioProcessor restored;
    restored.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    std::unique_ptr<juce::AudioProcessorEditor> editor(restored.createEditor());
    EXPECT_EQ(sizeOf(*editor), Size(1050, 1094));
}

// As a host does it: the window opened and closed again and again, on the desktop when there is a
// display, while the audio thread processes and a host thread automates every parameter; now and
// then the session is saved or restored with the window open.
TEST_F(PluginEditorTest, OpenedAndClosedTwentyTimesWhileAudioAndAutomationRun)
{
    processor.prepareToPlay(48000.0, 512);
    test::AudioThread audio(processor, 48000.0, 512, false);
    // Automation as a host sends it: a round of every parameter with each block.
    test::AutomationThread automation(processor, 23, std::chrono::milliseconds(10));
    const bool onDesktop = test::hasDisplay();

    juce::MemoryBlock session;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE(cycle);
        auto editor = open();
        if (onDesktop)
            editor->addToDesktop(juce::ComponentPeer::windowIsResizable);
        editor->setVisible(true);
        if (cycle % 2 == 1)
            editor->setBoundsConstrained({0, 0, 525 + 30 * cycle, 547 + 30 * cycle});

        // The user at work meanwhile: another tab, a module switched, a knob turned.
        auto& content = editor->getEditorComponent();
        content.getTabManager().value = cycle % 6;
        content.getMidBar().bypassButtons[3 + cycle % 8]->triggerClick();
        content.getMainTab().mGui.sliders[cycle % 7]->setValue(0.1 * (cycle % 10), juce::sendNotificationSync);

        if (cycle % 5 == 0)
            processor.getStateInformation(session);
        else if (cycle % 5 == 3)
            processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        test::deliverPendingMessages();
    }

    automation.stop();
    EXPECT_GT(automation.roundsDone(), 0);
    EXPECT_EQ(audio.stop(), "");
    processor.releaseResources();
}

TEST(StoredEditorScale, ReadsNumbersAndTheirTextOnly)
{
    struct Case
    {
        juce::var stored;
        float scale;
    };
    const Case cases[] = {
        {2, 2.0f},     {juce::int64(3), 3.0f}, {2.5, 2.5f},      {" 2.5 ", 2.5f}, {"2.5e0", 2.5f}, {"+1.25", 1.25f},
        {"7", 3.0f},   {"-7", 1.0f},           {"2.5abc", 1.0f}, {"abc2", 1.0f},  {{}, 1.0f},      {true, 1.0f},
        {"inf", 3.0f}, {"nan", 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quorin::storedEditorScale(c.stored), c.scale) << c.stored.toString();
}

TEST(EditorArt, EmbeddedImagesHaveTheirSizesAndNoAlpha)
{
    const auto full = juce::ImageCache::getFromMemory(BinaryData::bgFull_png, BinaryData::bgFull_pngSize);
    const auto tab = juce::ImageCache::getFromMemory(BinaryData::bgTabActive_png, BinaryData::bgTabActive_pngSize);

    // Four times the design size; opaque, which also makes it quick to decode.
    EXPECT_EQ(full.getBounds(), juce::Rectangle<int>(0, 0, 2100, 2188));
    EXPECT_EQ(tab.getBounds(), juce::Rectangle<int>(0, 0, 1976, 616));
    // PNG colour type 2: RGB without alpha.
    for (const char* png : {BinaryData::bgFull_png, BinaryData::bgTabActive_png})
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(png[25])), 2);
}

//==============================================================================
// Snapshots of the whole window, for people to look at: build/snapshots/editor@1x.png and @2x.png.
class PluginEditorSnapshot : public PluginEditorTest
{
protected:
    static juce::Image render(Editor& editor)
    {
        return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    }

    // What the window shows once a new size has stayed put: the background's sharp copy replaces
    // the coarse one that stands in at first.
    static juce::Image renderSettled(Editor& editor)
    {
        render(editor);
        EXPECT_TRUE(
            test::deliverMessagesUntil([&] { return editor.getEditorComponent().getBackgroundArt().isSharp(); }));
        return render(editor);
    }

    static int difference(juce::Colour a, juce::Colour b)
    {
        return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue())});
    }

    // The largest difference of a pixel in `area` of `a` from the pixel `offset` away in `b`.
    static int largestDifference(const juce::Image& a, juce::Rectangle<int> area, const juce::Image& b,
                                 juce::Point<int> offset)
    {
        int largest = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                largest = std::max(largest, difference(a.getPixelAt(x, y), b.getPixelAt(x + offset.x, y + offset.y)));
        return largest;
    }

    // Pixels of `area` that are not the margins' colour.
    static int countOffMargin(const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt(x, y).withAlpha(1.0f) != quorin::colours::window_margin ? 1 : 0;
        return count;
    }
};

TEST_F(PluginEditorSnapshot, WindowAtOneAndTwoTimesTheDesignSize)
{
    auto editor = open();
    const auto single = render(*editor);
    ASSERT_EQ(single.getWidth(), 525);
    ASSERT_EQ(single.getHeight(), 547);
    ASSERT_TRUE(test::saveSnapshot(single, "editor@1x").existsAsFile());

    editor->setSize(1050, 1094);
    const auto twice = renderSettled(*editor);
    ASSERT_EQ(twice.getWidth(), 1050);
    ASSERT_TRUE(test::saveSnapshot(twice, "editor@2x").existsAsFile());

    // The art covers the whole window at either scale: no pixel of the plain fill behind it, and the
    // same picture twice as large.
    const juce::Colour fill(0xFFE8E9EB);
    for (const auto& at : {juce::Point<int>(262, 20), juce::Point<int>(262, 150), juce::Point<int>(100, 430),
                           juce::Point<int>(5, 540), juce::Point<int>(520, 300)})
    {
        SCOPED_TRACE(at.toString());
        EXPECT_GT(difference(single.getPixelAt(at.x, at.y), fill), 100);
        EXPECT_LT(difference(single.getPixelAt(at.x, at.y), twice.getPixelAt(2 * at.x + 1, 2 * at.y + 1)), 24);
    }
}

// A window of another shape than the content's shows the same picture as a window of the content's
// shape at that scale, shifted into the middle, with the margins in their colour around it.
TEST_F(PluginEditorSnapshot, AWindowOfAnotherShapeShowsTheWholeContentBetweenMargins)
{
    struct Case
    {
        const char* name;
        Size reference; // the content's shape at the same scale
        Size window;
        juce::Point<int> origin;
    };
    const Case cases[] = {
        {"editor-wide", {671, 700}, {800, 700}, {64, 0}},
        {"editor-tall", {525, 547}, {525, 800}, {0, 126}},
    };

    auto editor = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both once the size has stayed put: a coarse stand-in in one of them and the sharp copy in
        // the other would differ by far more than any shift.
        editor->setSize(c.reference.x, c.reference.y);
        const auto reference = renderSettled(*editor);
        editor->setSize(c.window.x, c.window.y);
        const auto shown = renderSettled(*editor);
        ASSERT_TRUE(test::saveSnapshot(shown, c.name).existsAsFile());

        // All of it, down to the preset bar's bottom row; the corner grip moved with the window. The
        // edges of a few shapes round a little differently at another position in the window.
        const int edgeRounding = 40;
        auto content = reference.getBounds();
        const auto corner = editor->getResizeCorner().getBounds();
        EXPECT_LE(largestDifference(reference, content.withTrimmedBottom(corner.getHeight() + 2), shown, c.origin),
                  edgeRounding);
        EXPECT_LE(
            largestDifference(reference,
                              content.removeFromBottom(corner.getHeight() + 2).withTrimmedRight(corner.getWidth() + 2),
                              shown, c.origin),
            edgeRounding);

        // Around it the margins' colour; the content's right edge may end within a pixel, which
        // then blends the art's edge with the margin.
        const auto window = shown.getBounds();
        const auto inside = reference.getBounds() + c.origin;
        if (inside.getRight() < window.getRight())
        {
            const auto lastColumn = inside.withLeft(inside.getRight() - 1).withTrimmedBottom(corner.getHeight() + 1);
            EXPECT_LE(largestDifference(shown, lastColumn, shown, {1, 0}), edgeRounding);
        }
        EXPECT_EQ(countOffMargin(shown, window.withRight(inside.getX())), 0);
        EXPECT_EQ(
            countOffMargin(shown, window.withLeft(inside.getRight() + 1).withTrimmedBottom(corner.getHeight() + 1)), 0);
        EXPECT_EQ(countOffMargin(shown, window.withBottom(inside.getY())), 0);
        EXPECT_EQ(countOffMargin(shown, window.withTop(inside.getBottom()).withTrimmedRight(corner.getWidth() + 1)), 0);
    }
}

// The same on the display, in a window that a host resizes without asking the window's limits.
TEST_F(PluginEditorSnapshot, OnTheDisplayAWindowOfAnotherShapeShowsThePresetBarAndTheMargins)
{
    ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
    auto editor = open();
    editor->addToDesktop(0);
    editor->setVisible(true);
    // Away from the top-left corner, where the other tests' windows open.
    editor->setBounds(1100, 300, 800, 700);
    const auto expected = render(*editor);
    const juce::Rectangle<int> presetBar{64, 660, 600, 40};

    // Another test's window may lie over this one for a moment.
    juce::Image shown;
    EXPECT_TRUE(test::deliverMessagesUntil(
        [&]
        {
            editor->toFront(false);
            editor->repaint();
            test::deliverPendingMessages(10);
            shown = test::grabWindow(*editor);
            return shown.getBounds() == expected.getBounds() &&
                   largestDifference(expected, presetBar, shown, {}) <= 2 &&
                   countOffMargin(shown, {0, 0, 64, 700}) == 0;
        }));
    ASSERT_TRUE(test::saveSnapshot(shown, "editor-wide-on-display").existsAsFile());

    EXPECT_LE(largestDifference(expected, presetBar, shown, {}), 2);
    EXPECT_GT(test::brightestIn(shown, presetBar), 0.7f); // the preset's name and the buttons
    EXPECT_EQ(countOffMargin(shown, {0, 0, 64, 700}), 0);
    EXPECT_EQ(countOffMargin(shown, {736, 0, 64, 670}), 0);
}

// A drag of the corner: every new size paints at once over a coarse background, the sharp one
// follows once the size has stayed put for a moment, and the window then looks as one opened at
// that size.
TEST_F(PluginEditorSnapshot, WhileTheSizeChangesACoarseBackgroundStandsInForAMoment)
{
    auto editor = open();
    const auto& art = editor->getEditorComponent().getBackgroundArt();
    render(*editor);
    EXPECT_TRUE(art.isSharp());

    for (const auto& size : {Size(600, 625), Size(700, 729), Size(787, 820)})
    {
        editor->setBoundsConstrained({0, 0, size.x, size.y});
        const auto during = render(*editor);
        EXPECT_FALSE(art.isSharp());
        EXPECT_GT(test::brightestIn(during, during.getBounds().removeFromBottom(30)), 0.7f);
    }

    EXPECT_TRUE(test::deliverMessagesUntil([&] { return art.isSharp(); }));
    const auto settled = render(*editor);
    editor.reset();
    // As the first one by now, with the panels' timers run.
    editor = open();
    test::deliverPendingMessages(250);
    const auto reopened = render(*editor);
    ASSERT_EQ(reopened.getBounds(), settled.getBounds());
    EXPECT_EQ(largestDifference(reopened, reopened.getBounds(), settled, {}), 0);
}
} // namespace
