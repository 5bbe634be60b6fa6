/*
 * Tests the editor's content component and chiefly its preset bar: where its buttons, label and
 * notice sit and how they are drawn, stepping through the preset folder with wrap-round, loads and
 * saves finished later through dialog results, failure notices, and closing the window. Each test
 * gets a fresh processor inside a temporary data home, writes preset files, builds the content
 * with open(), and drives the bar through the collected buttons or the preset manager. Loads and
 * saves started from a dialog result take effect only once test::deliverPendingMessages() runs, so
 * tests check state on both sides of that call. The dialog tests open real file dialogs and need a
 * display.
 */
#include "editor/VornaltEditorComponent.h"
#include "editor/PluginEditor.h"
#include "gui/Colours.h"
#include "plugin/PluginProcessor.h"
#include "support/ComponentImages.h"
#include "support/Display.h"
#include "support/FileDialogs.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/SplitBlockHost.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <utility>

namespace
{
// Writes a preset file that the plugin accepts. The mix value goes on the last line, so a test can
// tell which file was loaded from the parameter alone.
void writePreset(const juce::File& file, float mix)
{
    // Creates the parent first, so nested names such as "Deep/Gamma.qvx" can be written.
    file.getParentDirectory().createDirectory();
    // Binary mode keeps the "\n" line endings untranslated on every platform.
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << "Vornalt 2\n1\nmix\n" << mix << "\n";
}

// The content of an open editor, with the preset bar driven as the user drives it.
class EditorContentTest : public ::testing::Test
{
protected:
    // Builds fresh content over the same processor and collects the preset bar's parts by type.
    // Each button is filed under its own mKind, so buttons[k] is the button of Kind k whatever the
    // child order is.
    void open()
    {
        content = std::make_unique<VornaltEditorComponent>(processor);
        // The expected bounds in the tests depend on this size. For example, the label's band
        // starts at y 516 and is 31 high, so it ends at 547, the bottom edge.
        content->setSize(525, 547);
        for (auto* child : content->getChildren())
        {
            if (auto* button = dynamic_cast<QuorinPresetButton*>(child))
                buttons[static_cast<size_t>(button->mKind)] = button;
            if (auto* found = dynamic_cast<QuorinPresetLabel*>(child))
                label = found;
            if (auto* found = dynamic_cast<QuorinPresetNotice*>(child))
                notice = found;
        }
        // These checks run after the loop, so every child has been seen first. A null slot in
        // buttons means some Kind had no button. A failed ASSERT here returns only from open(),
        // not from the calling test.
        ASSERT_NE(notice, nullptr);
        ASSERT_NE(label, nullptr);
        for (auto* button : buttons)
            ASSERT_NE(button, nullptr);
    }

    // Sends only a mouse-down with no mouse-up, which is enough for the bar to act.
    void press(QuorinPresetButton::Kind kind)
    {
        auto& button = *buttons[static_cast<size_t>(kind)];
        button.mouseDown(test::clickOn(button));
    }

    // Reads the parameter's normalised value, which the tests compare directly with the mix values
    // written into preset files.
    float mix() { return processor.apvts.getParameter("mix")->getValue(); }
    PresetManager& manager() { return content->getPresetManager(); }
    // The text the label shows for entry i of the manager's scanned list.
    juce::String entryName(int entry) { return manager().getLabelText(manager().list[static_cast<size_t>(entry)]); }

    // Members are destroyed in reverse order. So the content goes before the processor it was
    // built on, and the temporary data home outlives both.
    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    std::unique_ptr<VornaltEditorComponent> content;
    // Value-initialised to null, so open() can detect a Kind without a button.
    std::array<QuorinPresetButton*, QuorinPresetButton::numKinds> buttons{};
    QuorinPresetLabel* label = nullptr;
    QuorinPresetNotice* notice = nullptr;
};

TEST_F(EditorContentTest, PresetBarSitsInItsBandAndShowsDefault)
{
    open();
    EXPECT_EQ(label->mText, "Default");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 516, 525, 31));

    // The expected boxes are listed in Kind order: two at the left edge (x 8 and 23) and two at
    // the right (x 480 and 502).
    const juce::Rectangle<int> boxes[] = {{8, 524, 15, 15}, {23, 524, 15, 15}, {480, 525, 15, 15}, {502, 524, 15, 15}};
    for (size_t kind = 0; kind < buttons.size(); ++kind)
    {
        EXPECT_EQ(buttons[kind]->getBounds(), boxes[kind]) << kind;
        EXPECT_TRUE(buttons[kind]->isVisible());
    }

    // The buttons lie in front of the label.
    EXPECT_GT(content->getIndexOfChildComponent(buttons[0]), content->getIndexOfChildComponent(label));
    EXPECT_TRUE(content->getWantsKeyboardFocus());
}

TEST_F(EditorContentTest, ButtonsDrawInThePresetColoursAndLightUpUnderThePointer)
{
    open();
    auto colourOf = [](QuorinPresetButton& button)
    {
        // Snapshots at 8× scale, giving mostOpaqueColourIn many pixels of the drawn shape to
        // choose from.
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, 8.0f);
        return test::mostOpaqueColourIn(image, image.getBounds());
    };

    for (auto* button : buttons)
    {
        EXPECT_EQ(colourOf(*button), juce::Colour(0xFFC1BFB4));
        // Hovering switches the colour. The mouseExit below restores the idle state before the
        // next button is checked.
        button->mouseEnter(test::clickOn(*button));
        EXPECT_EQ(colourOf(*button), juce::Colour(0xFFFFE693));
        button->mouseExit(test::clickOn(*button));
    }
}

TEST_F(EditorContentTest, PreviousAndNextStepThroughThePresetFolderAndWrapRound)
{
    // Three presets, one of them in a sub-folder. The scan order is read from manager().list
    // rather than assumed.
    for (const char* name : {"Alpha.qvx", "Beta.qvx", "Deep/Gamma.qvx"})
        writePreset(dataHome.presetFolder().getChildFile(name), 0.0f);
    open();
    ASSERT_EQ(manager().listSize, 3);

    // Entry i of the scan sets mix to (i + 1) / 10, so the loaded entry can be told.
    for (int entry = 0; entry < 3; ++entry)
        writePreset(juce::File(manager().list[static_cast<size_t>(entry)]), (entry + 1) / 10.0f);
    // Inverts (i + 1) / 10. For example, a mix of 0.3 gives roundToInt(3.0) - 1, which is entry 2.
    auto loadedEntry = [this] { return juce::roundToInt(mix() * 10.0f) - 1; };

    // Starting from Default, the first next loads entry 0. The fourth next goes past the last
    // entry and wraps to 0.
    const int nextSequence[] = {0, 1, 2, 0};
    for (int expected : nextSequence)
    {
        press(QuorinPresetButton::next);
        EXPECT_EQ(loadedEntry(), expected);
        EXPECT_EQ(label->mText, entryName(expected));
    }
    // The current preset is entry 0 here, so the first previous wraps to entry 2.
    const int previousSequence[] = {2, 1, 0, 2};
    for (int expected : previousSequence)
    {
        press(QuorinPresetButton::previous);
        EXPECT_EQ(loadedEntry(), expected);
        EXPECT_EQ(label->mText, entryName(expected));
    }

    // A current preset that the folder no longer holds: nothing is loaded, the label stays.
    manager().currentPath = dataHome.presetFolder().getChildFile("Gone.qvx").getFullPathName().toStdString();
    // A marker value: if either step loaded anything, mix would move away from 0.9.
    processor.apvts.getParameter("mix")->setValueNotifyingHost(0.9f);
    press(QuorinPresetButton::next);
    press(QuorinPresetButton::previous);
    EXPECT_FLOAT_EQ(mix(), 0.9f);
    // Entry 2 is the last preset actually loaded, so the label still shows its name.
    EXPECT_EQ(label->mText, entryName(2));
}

TEST_F(EditorContentTest, AWindowOpenedAgainShowsTheInstancesPresetAndStepsFromIt)
{
    for (const char* name : {"Alpha.qvx", "Factory/Bright.qvx", "Zulu.qvx"})
        writePreset(dataHome.presetFolder().getChildFile(name), 0.0f);
    open();
    ASSERT_EQ(manager().listSize, 3);
    for (int entry = 0; entry < 3; ++entry)
        writePreset(juce::File(manager().list[static_cast<size_t>(entry)]), (entry + 1) / 10.0f);
    // A copy is kept so the indices stay valid after the content is destroyed and rebuilt.
    const auto list = manager().list;
    // Finds Bright's position within the scanned order.
    const auto bright =
        std::find(list.begin(), list.end(),
                  dataHome.presetFolder().getChildFile("Factory/Bright.qvx").getFullPathName().toStdString()) -
        list.begin();
    ASSERT_LT(bright, 3);

    // Loaded through the load dialog's result, then the window closed and opened again.
    manager().handleLoadDialogResult(juce::File(list[static_cast<size_t>(bright)]));
    // The read triggered by the dialog result completes only when pending messages are delivered.
    test::deliverPendingMessages();
    EXPECT_EQ(label->mText, "Bright");
    // The reopened content gets the current preset back from the processor instance, not from the
    // destroyed component.
    content.reset();
    open();
    EXPECT_EQ(label->mText, "Bright");
    EXPECT_EQ(manager().currentPath, list[static_cast<size_t>(bright)]);

    press(QuorinPresetButton::next);
    // For example, if Bright is entry 1, next loads entry 2, whose file sets mix to 0.3.
    EXPECT_FLOAT_EQ(mix(), static_cast<float>((bright + 1) % 3 + 1) / 10.0f);
    const auto stepped = label->mText;
    EXPECT_EQ(stepped, entryName(static_cast<int>((bright + 1) % 3)));

    // The host's session does not hold it: another instance made from it shows "Default".
    juce::MemoryBlock session;
    processor.getStateInformation(session);
    content.reset();
    open();
    EXPECT_EQ(label->mText, stepped);

    // The restored instance shows "Default" with an empty path. So the preset name and path are
    // not part of the saved session.
    Template01AudioProcessor restored;
    restored.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
    VornaltEditorComponent restoredContent(restored);
    EXPECT_EQ(restored.currentPreset.label, "Default");
    EXPECT_TRUE(restoredContent.getPresetManager().currentPath.empty());
}

// A host's points at a block's last samples are heard from the next grid point, in the next block,
// and are the parameters' values until then (a session saved meanwhile stores them). A preset loaded
// from the bar between the two blocks is the user's word over them, as a session the host loads
// is; the host's Bypass, which no preset holds, stays the host's.
TEST_F(EditorContentTest, APresetLoadedBetweenTwoBlocksWinsOverTheHostsPointsCarriedToTheNext)
{
    const auto preset = dataHome.presetFolder().getChildFile("Alpha.qvx");
    writePreset(preset, 0.8f);
    // Both routes run in turn. Each starts from mix 0.5 with a freshly opened content.
    const std::pair<const char*, std::function<void()>> routes[]{
        {"next", [this] { press(QuorinPresetButton::next); }},
        {"the load dialog",
         [this, &preset]
         {
             manager().handleLoadDialogResult(preset);
             test::deliverPendingMessages();
         }},
    };
    for (const auto& [name, load] : routes)
    {
        SCOPED_TRACE(name);
        processor.apvts.getParameter("mix")->setValueNotifyingHost(0.5f);
        open();
        // A host at 48 kHz with 512-sample blocks.
        test::SplitBlockHost host(processor, 48000.0, 512);
        const auto sessionMix = [this]
        {
            juce::MemoryBlock session;
            processor.getStateInformation(session);
            return juce::AudioProcessor::getXmlFromBinary(session.getData(), static_cast<int>(session.getSize()))
                ->getChildByAttribute("id", "mix")
                ->getDoubleAttribute("value");
        };

        // A 500-sample block with points at its last sample: mix goes to 0.1 and Bypass turns on.
        // Those points become the parameter values that a session saved before the next block
        // stores.
        ASSERT_TRUE(host.process(500, {{host.idOf("mix"), 499, 0.1}, {host.bypassId, 499, 1.0}}));
        ASSERT_NEAR(sessionMix(), 0.1, 1.0e-6) << "the host's point is not held";
        // The preset is loaded between the two blocks.
        load();
        EXPECT_NEAR(sessionMix(), 0.8, 1.0e-6) << "a session saved before the next block";
        // Loading the preset must leave the Bypass to be saved as the host set it.
        EXPECT_TRUE(quorin::wrapper::bypassToSave(processor, host.bypassed())) << "the host's Bypass";

        // An empty block. The 0.1 point carried over from the last block must not override the
        // loaded 0.8.
        ASSERT_TRUE(host.process(500, {}));
        EXPECT_NEAR(mix(), 0.8f, 1.0e-6f) << "the parameter after the next block";
        EXPECT_NEAR(sessionMix(), 0.8, 1.0e-6) << "a session saved after the next block";
        EXPECT_TRUE(host.bypassed()) << "the host's Bypass";
    }
}

TEST_F(EditorContentTest, StepsGoOnFromWhereTheCurrentPresetStoodOnceItsFileIsRenamedOrDeleted)
{
    struct Case
    {
        const char* change;
        QuorinPresetButton::Kind button;
    };
    const Case cases[] = {
        {"deleted", QuorinPresetButton::next},
        {"deleted", QuorinPresetButton::previous},
        {"renamed", QuorinPresetButton::next},
        {"renamed", QuorinPresetButton::previous},
    };
    const auto bright = dataHome.presetFolder().getChildFile("Factory/Bright.qvx");
    for (const auto& [change, button] : cases)
    {
        SCOPED_TRACE(std::string(change) + (button == QuorinPresetButton::next ? ", next" : ", previous"));
        // Every case rebuilds the folder from nothing, so the Bright that an earlier case deleted
        // or renamed is back.
        dataHome.presetFolder().deleteRecursively();
        for (const char* name : {"Alpha.qvx", "Factory/Bright.qvx", "Factory/Dim.qvx", "Zulu.qvx"})
            writePreset(dataHome.presetFolder().getChildFile(name), 0.0f);
        content.reset();
        open();
        ASSERT_EQ(manager().listSize, 4);
        // Entry i of the listing sets mix to (i + 1) / 10.
        for (int entry = 0; entry < 4; ++entry)
            writePreset(juce::File(manager().list[static_cast<size_t>(entry)]), (entry + 1) / 10.0f);
        const auto before = manager().list;
        // Bright's index in the listing taken before the change; the neighbours are counted from
        // it.
        const auto stood = static_cast<int>(
            std::find(before.begin(), before.end(), bright.getFullPathName().toStdString()) - before.begin());
        ASSERT_LT(stood, 4);

        // Loaded, then changed in a file manager while the window is closed.
        manager().handleLoadDialogResult(bright);
        test::deliverPendingMessages();
        ASSERT_EQ(label->mText, "Bright");
        // The file changes while no content exists.
        content.reset();
        if (std::string(change) == "deleted")
            ASSERT_TRUE(bright.deleteFile());
        else
            ASSERT_TRUE(bright.moveFileTo(bright.getSiblingFile("Brighter.qvx")));
        open();
        // Right after reopening, the label still names Bright, and no notice shows until a step is
        // taken.
        ASSERT_EQ(label->mText, "Bright");
        EXPECT_FALSE(notice->isVisible());

        const int step = button == QuorinPresetButton::next ? 1 : -1;
        // Adding 4 keeps the value non-negative before the modulo. For example, with stood 0 and
        // previous: (0 - 1 + 4) % 4 = 3, the last entry.
        const int neighbour = (stood + step + 4) % 4;
        press(button);
        // The neighbour is taken from the old listing. The new listing either lacks Bright
        // (deleted) or holds Brighter.qvx in its place (renamed).
        EXPECT_FLOAT_EQ(mix(), (neighbour + 1) / 10.0f);
        EXPECT_EQ(label->mText, juce::String(manager().getLabelText(before[static_cast<size_t>(neighbour)])));
        EXPECT_EQ(manager().currentPath, before[static_cast<size_t>(neighbour)]);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->getMessage(), "\"Bright.qvx\" is no longer in the preset folder.");

        // From there on, stepping goes through the new list as ever.
        const auto& after = manager().list;
        // The step after that is counted from the loaded preset's position in the rescanned list,
        // wrapping with modulo listSize.
        const auto from = std::find(after.begin(), after.end(), manager().currentPath) - after.begin();
        const auto expectedNext = after[static_cast<size_t>((from + step + manager().listSize) % manager().listSize)];
        press(button);
        EXPECT_EQ(manager().currentPath, expectedNext);
    }
}

TEST_F(EditorContentTest, WithoutPresetsSteppingKeepsDefault)
{
    open();
    // An empty folder: both buttons must leave "Default" unchanged.
    ASSERT_EQ(manager().listSize, 0);
    press(QuorinPresetButton::next);
    press(QuorinPresetButton::previous);
    EXPECT_EQ(label->mText, "Default");
}

TEST_F(EditorContentTest, LabelFollowsLoadsAndSavesFinishedLater)
{
    const auto outside = dataHome.root.getChildFile("Elsewhere/Outside.qvx");
    writePreset(outside, 0.25f);
    open();

    // What the load dialog does once the user has chosen: the read follows on the message thread.
    manager().handleLoadDialogResult(outside);
    // Before the pending message runs, neither mix nor the label has changed.
    EXPECT_EQ(label->mText, "Default");
    test::deliverPendingMessages();
    EXPECT_FLOAT_EQ(mix(), 0.25f);
    EXPECT_EQ(label->mText, "Outside");

    // And the save dialog: the preset is written, named and found by the next scan.
    manager().handleSaveDialogResult(dataHome.presetFolder().getChildFile("Kept.qvx"));
    test::deliverPendingMessages();
    EXPECT_TRUE(dataHome.presetFolder().getChildFile("Kept.qvx").existsAsFile());
    EXPECT_EQ(label->mText, "Kept");
    EXPECT_EQ(manager().listSize, 1);

    // The plain read and write steps show their preset at once.
    manager().loadPresetInternal(outside.getFullPathName().toStdString());
    EXPECT_EQ(label->mText, "Outside");
    manager().savePresetInternal(dataHome.presetFolder().getChildFile("Second.qvx").getFullPathName().toStdString());
    EXPECT_EQ(label->mText, "Second");

    // A file that is no preset of ours changes neither the parameters nor the label.
    const auto foreign = dataHome.root.getChildFile("Foreign.qvx");
    // The same layout as a preset but a different first line, which the load rejects with a
    // notice.
    foreign.replaceWithText("Another Product\n1\nmix\n0.75\n");
    manager().handleLoadDialogResult(foreign);
    test::deliverPendingMessages();
    EXPECT_FLOAT_EQ(mix(), 0.25f);
    EXPECT_EQ(label->mText, "Second");
    EXPECT_TRUE(notice->isVisible());
}

TEST_F(EditorContentTest, FailuresShowANoticeWhileTheLabelKeepsTheCurrentPreset)
{
    const auto kept = dataHome.presetFolder().getChildFile("Kept.qvx");
    writePreset(kept, 0.25f);
    const auto foreign = dataHome.root.getChildFile("Foreign.qvx");
    foreign.replaceWithText("Another Product\n1\nmix\n0.75\n");
    open();
    manager().loadPresetInternal(kept.getFullPathName().toStdString());
    EXPECT_FALSE(notice->isVisible());

    // A load that fails, finished later by the dialog.
    manager().handleLoadDialogResult(foreign);
    test::deliverPendingMessages();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->getMessage(), "Could not load \"Foreign.qvx\". It is not a Vornalt 2 preset.");
    EXPECT_EQ(label->mText, "Kept");
    EXPECT_FLOAT_EQ(mix(), 0.25f);

    // A save that fails takes the notice's place.
    manager().savePresetInternal(dataHome.root.getChildFile("Outside.qvx").getFullPathName().toStdString());
    EXPECT_EQ(notice->getMessage(),
              "Could not save \"Outside.qvx\". Presets are saved in the preset folder and its sub-folders.");
    EXPECT_EQ(label->mText, "Kept");
    EXPECT_EQ(manager().currentPath, "");

    // Above the preset bar, over the tab panel, in front of everything there; the label still shows.
    EXPECT_EQ(notice->getBounds(), juce::Rectangle<int>(54, 472, 417, 40));
    // The notice comes after the last button in child order, so it paints in front of the bar's
    // buttons.
    EXPECT_GT(content->getIndexOfChildComponent(notice), content->getIndexOfChildComponent(buttons[3]));
    const auto image = test::paintToImage(*content);
    test::saveSnapshot(image, "preset-notice");
    test::saveSnapshot(content->createComponentSnapshot(content->getLocalBounds(), true, 2.0f), "preset-notice@2x");
    // Samples the notice's top edge at x 254, allowing a tolerance of 60 from the slider-fill
    // colour.
    EXPECT_TRUE(test::isColour(image.getPixelAt(54 + 200, 472), quorin::colours::slider_fill, 60));
    // A small strip near the notice's top left must stay dark. The wider area below it holds the
    // bright message text.
    EXPECT_LT(test::brightestIn(image, {54 + 30, 476, 10, 4}), 0.2f);
    EXPECT_GT(test::brightestIn(image, {54 + 20, 480, 377, 24}), 0.75f);            // the message
    EXPECT_GT(test::brightestIn(image, label->getBounds().reduced(200, 6)), 0.75f); // the label's name

    // A click puts it away.
    notice->mouseDown(test::clickOn(*notice));
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(EditorContentTest, ClosingTheWindowDropsLoadsAndSavesStillUnderWay)
{
    const auto outside = dataHome.root.getChildFile("Outside.qvx");
    writePreset(outside, 0.25f);
    open();
    processor.apvts.getParameter("mix")->setValueNotifyingHost(0.9f);

    // Both a load and a save are queued, and the content is destroyed before they can run.
    manager().handleLoadDialogResult(outside);
    manager().handleSaveDialogResult(dataHome.presetFolder().getChildFile("Late.qvx"));
    content.reset();
    test::deliverPendingMessages();

    // The dropped load left mix at its marker value, and the dropped save wrote no file.
    EXPECT_FLOAT_EQ(mix(), 0.9f);
    EXPECT_FALSE(dataHome.presetFolder().getChildFile("Late.qvx").exists());
}

//==============================================================================
// The real dialogs are windows of their own and need a display.
class EditorDialogTest : public EditorContentTest
{
protected:
    // Fails the test instead of skipping it when no display is available.
    void SetUp() override { ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage; }
};

TEST_F(EditorDialogTest, LabelFollowsASaveConfirmedInTheDialog)
{
    open();
    press(QuorinPresetButton::save);
    ASSERT_NE(test::openDialog(), nullptr);
    EXPECT_EQ(label->mText, "Default");

    // Confirms the name "Confirmed". The file lands as Confirmed.qvx in the preset folder, and the
    // label follows after delivery.
    ASSERT_TRUE(test::confirmOpenFileDialog("Confirmed"));
    test::deliverPendingMessages();
    EXPECT_EQ(test::openDialog(), nullptr);
    EXPECT_TRUE(dataHome.presetFolder().getChildFile("Confirmed.qvx").existsAsFile());
    EXPECT_EQ(label->mText, "Confirmed");

    // Loading another preset through the other dialog: the label follows once the read is done.
    writePreset(dataHome.presetFolder().getChildFile("Loaded.qvx"), 0.25f);
    processor.apvts.getParameter("mix")->setValueNotifyingHost(0.9f);
    press(QuorinPresetButton::load);
    ASSERT_NE(test::openDialog(), nullptr);
    // While the load dialog is open, the label still names the last saved preset.
    EXPECT_EQ(label->mText, "Confirmed");
    ASSERT_TRUE(test::confirmOpenFileDialog("Loaded.qvx"));
    test::deliverPendingMessages();
    EXPECT_FLOAT_EQ(mix(), 0.25f);
    EXPECT_EQ(label->mText, "Loaded");
}

TEST_F(EditorDialogTest, ClosingTheWindowWithADialogOpen)
{
    for (auto kind : {QuorinPresetButton::load, QuorinPresetButton::save})
    {
        SCOPED_TRACE(kind);
        writePreset(dataHome.presetFolder().getChildFile("Chosen.qvx"), 0.25f);
        processor.apvts.getParameter("mix")->setValueNotifyingHost(0.9f);

        // Builds a whole editor window from the processor and finds its content through it, so
        // closing the window also takes the open dialog down.
        auto window = std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditor());
        auto& editorContent = dynamic_cast<Template01AudioProcessorEditor&>(*window).getEditorComponent();
        for (auto* child : editorContent.getChildren())
            if (auto* button = dynamic_cast<QuorinPresetButton*>(child); button != nullptr && button->mKind == kind)
                button->mouseDown(test::clickOn(*button));
        ASSERT_NE(test::openDialog(), nullptr);

        // Closes the window while its dialog is still open.
        window.reset();
        test::deliverPendingMessages();

        EXPECT_EQ(test::openDialog(), nullptr);
        EXPECT_FLOAT_EQ(mix(), 0.9f);
        // Only Chosen.qvx is in the folder and mix is still 0.9, so neither the load nor the save
        // went ahead.
        EXPECT_EQ(dataHome.presetFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
    }
}
} // namespace
