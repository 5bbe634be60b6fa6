#include "plugin/InvisibleCharacters.h"
#include "plugin/PresetTestFixture.h"

#include "support/MessageLoop.h"
#include "support/WindowSizeHints.h"
#include "support/WindowStacking.h"

namespace
{
using namespace preset_test;

TEST_F(PresetManagerTest, NamesFromTheSaveDialogStayInThePresetFolderOrAreRefused)
{
    ASSERT_TRUE(folder.getChildFile("Factory").createDirectory());
    const auto factory = folder.getChildFile("Factory");
    const auto longest = std::string(255 - 4, 'n');
    auto manager = makeManager();

    struct Case
    {
        juce::File shown;
        juce::String typed;
        std::optional<juce::File> expected;
        juce::String refusalStart = {};
    };
    const juce::String pathRefusal = "A preset name cannot contain";
    const juce::String blankRefusal = "A preset name cannot be blank";
    const juce::String hiddenRefusal = "A preset name cannot start with \".\"";
    const juce::String controlRefusal = "A preset name cannot contain control characters";
    const Case cases[] = {
        {folder, "Warm", folder.getChildFile("Warm.qvx")},
        {folder, "Warm.qvx", folder.getChildFile("Warm.qvx")},
        {folder, "Warm.txt", folder.getChildFile("Warm.txt.qvx")},
        {folder, "a..b", folder.getChildFile("a..b.qvx")},
        {folder, longest, folder.getChildFile(longest + ".qvx")},
        // Spaces and invisible characters around the name go.
        {folder, " Warm .", folder.getChildFile("Warm ..qvx")},
        {folder, "Warm .qvx", folder.getChildFile("Warm.qvx")},
        {folder, juce::CharPointer_UTF8("\xe2\x80\x8b Warm Tape\xc2\xa0.qvx\xe3\x80\x80"),
         folder.getChildFile("Warm Tape.qvx")},
        {folder, " ~evil", std::nullopt, pathRefusal},
        {factory, "Bright", factory.getChildFile("Bright.qvx")},
        {folder, "~evil", std::nullopt, pathRefusal},
        {folder, "~", std::nullopt, pathRefusal},
        {folder, "./~evil", std::nullopt, pathRefusal},
        {folder, "../Warm.qvx", std::nullopt, pathRefusal},
        {folder, "..", std::nullopt, pathRefusal},
        {folder, "Factory/Bright", std::nullopt, pathRefusal},
        {folder, "/etc/passwd", std::nullopt, pathRefusal},
        {folder, "", std::nullopt, "Type a name"},
        {folder, ".qvx", std::nullopt, blankRefusal},
        {folder, " ", std::nullopt, blankRefusal},
        {folder, " \t .qvx", std::nullopt, blankRefusal},
        {folder, juce::CharPointer_UTF8("e\xcc\x81"), folder.getChildFile(juce::CharPointer_UTF8("e\xcc\x81.qvx"))},
        {folder,
         "a\x01"
         "b",
         std::nullopt, controlRefusal},
        {folder,
         "a\x7f"
         "b",
         std::nullopt, controlRefusal},
        {folder,
         juce::CharPointer_UTF8("a\xc2\x85"
                                "b"),
         std::nullopt, controlRefusal}, // next line, C1
        {folder, juce::CharPointer_UTF8("Warm\xc2\xa0Tape"),
         folder.getChildFile(juce::CharPointer_UTF8("Warm\xc2\xa0Tape.qvx"))},
        {folder, juce::CharPointer_UTF8("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84"),
         folder.getChildFile(juce::CharPointer_UTF8("\xe6\x9a\x96\xe3\x81\x8b\xe3\x81\x84.qvx"))},
        {folder, "Factory/../Warm", std::nullopt, pathRefusal},
        {folder, "./../Vornalt 2/Warm", std::nullopt, pathRefusal},
        {folder, ".hidden", std::nullopt, hiddenRefusal},
        {folder, ".x.qvx", std::nullopt, hiddenRefusal},
        {folder, "...", std::nullopt, hiddenRefusal},
        {folder, "Factory", std::nullopt, "\"Factory\" is a folder"},
        {folder, std::string(300, 'n'), std::nullopt, "The name is too long"},
        {folder, longest + "x", std::nullopt, "The name is too long"},
        {root, "Warm", std::nullopt, "Presets are saved in the preset folder"},
        {folder.getParentDirectory(), "Warm", std::nullopt, "Presets are saved in the preset folder"},
    };

    for (const auto& [shown, typed, expected, refusalStart] : cases)
    {
        // What JUCE's file browser reports for a typed name, and the name as typed.
        const auto target = manager->resolveSaveTarget(shown, shown.getChildFile(typed), typed);
        if (expected)
        {
            EXPECT_EQ(target.file, *expected) << typed;
            EXPECT_TRUE(target.refusal.isEmpty()) << typed << ": " << target.refusal;
        }
        else
        {
            EXPECT_EQ(target.file, juce::File()) << typed;
            EXPECT_TRUE(target.refusal.startsWith(refusalStart)) << typed << ": " << target.refusal;
        }
    }

    // A name of what shows nothing is blank, with the extension typed or not, alone or together.
    juce::StringArray blankNames;
    juce::String everything;
    for (const auto& character : showingNothing)
    {
        blankNames.addArray({textOf(character.code), textOf(character.code) + ".qvx"});
        everything += textOf(character.code);
    }
    for (const auto& mark : combiningMarks)
        blankNames.addArray({textOf(mark.code), " " + textOf(mark.code) + textOf(combiningMarks[1].code)});
    blankNames.add(everything);
    for (const auto& typed : blankNames)
    {
        const auto target = manager->resolveSaveTarget(folder, folder.getChildFile(typed), typed);
        EXPECT_EQ(target.file, juce::File()) << typed;
        EXPECT_TRUE(target.refusal.startsWith(blankRefusal)) << typed << ": " << target.refusal;
    }

    EXPECT_TRUE(manager->resolveSaveTarget(folder, juce::File()).refusal.startsWith("Type a name"));
}

TEST_F(PresetDialogTest, SaveDialogStartsWithANewNameInThePresetFolder)
{
    writeFile(folder.getChildFile("New Preset.qvx"), "Vornalt 2\n0\n");
    auto manager = makeManager();
    manager->save();

    auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->getRoot(), folder);
    EXPECT_EQ(browser->getSelectedFile(0).getFullPathName(),
              folder.getChildFile("New Preset(2).qvx").getFullPathName());
    openDialog()->exitModalState(0);
    runMessageLoop();
}

TEST_F(PresetDialogTest, ReplacingAPresetIsAskedAboutTheFileThatIsWritten)
{
    const std::string oldPreset = "Vornalt 2\n1\nmix\n0.75\n";
    writeFile(folder.getChildFile("Warm.qvx"), oldPreset);
    set("mix", 0.25f);
    auto manager = makeManager();
    manager->save();

    // Typed without the extension, the name still stands for Warm.qvx.
    confirm("Warm");
    auto* question = test::openMessageBox();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->getDescription().contains("\"Warm.qvx\" already exists")) << question->getDescription();
    test::saveSnapshot(question->createComponentSnapshot(question->getLocalBounds()), "preset-replace-question");

    // Declined: the old preset stays and the browser is back for another name.
    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_NE(test::findDescendant<juce::FileBrowserComponent>(*openDialog()), nullptr);
    EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
    EXPECT_EQ(manager->label, "Default");

    confirm("Warm.qvx");
    ASSERT_NE(test::openMessageBox(), nullptr);
    ASSERT_TRUE(test::pressDialogButton("Replace"));
    runMessageLoop();

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_NE(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
    EXPECT_EQ(manager->label, "Warm");
    EXPECT_EQ(manager->currentPath, folder.getChildFile("Warm.qvx").getFullPathName().toStdString());
}

TEST_F(PresetDialogTest, ClosingTheEditorWhileTheDialogAsksWritesNothing)
{
    const std::string oldPreset = "Vornalt 2\n1\nmix\n0.75\n";
    writeFile(folder.getChildFile("Warm.qvx"), oldPreset);
    auto manager = makeManager();
    manager->save();
    confirm("Warm");
    ASSERT_NE(test::openMessageBox(), nullptr);

    manager.reset();
    runMessageLoop();

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
}

TEST_F(PresetDialogTest, NamesThatLeaveThePresetFolderAreRefusedWhileTheDialogStaysOpen)
{
    const std::string outsidePreset = "Vornalt 2\n1\nmix\n0.75\n";
    writeFile(folder.getParentDirectory().getChildFile("Warm.qvx"), outsidePreset);
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    auto manager = makeManager();
    manager->save();

    for (const auto& typed :
         juce::StringArray{"~evil", "../Warm.qvx", "Sub/Name", root.getChildFile("Absolute").getFullPathName(),
                           juce::String::repeatedString("n", 300)})
    {
        confirm(typed);
        auto* refusal = test::openMessageBox();
        ASSERT_NE(refusal, nullptr) << typed;
        EXPECT_TRUE(refusal->getDescription().startsWith("Preset not saved")) << refusal->getDescription();
        if (typed == "~evil")
            test::saveSnapshot(refusal->createComponentSnapshot(refusal->getLocalBounds()), "preset-name-refused");

        ASSERT_TRUE(test::pressDialogButton("OK"));
        runMessageLoop();
        ASSERT_NE(openDialog(), nullptr) << typed;
        EXPECT_NE(test::findDescendant<juce::FileBrowserComponent>(*openDialog()), nullptr) << typed;
    }

    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(readFile(folder.getParentDirectory().getChildFile("Warm.qvx")), outsidePreset);
    EXPECT_FALSE(workingFolder.getChildFile("~evil.qvx").exists());
    EXPECT_FALSE(workingFolder.getChildFile("~evil").exists());
    EXPECT_FALSE(root.getChildFile("Absolute.qvx").exists());
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(manager->currentPath.empty());
}

TEST_F(PresetDialogTest, AFailedSaveIsReportedAndChangesNothing)
{
    // The dialog shows a sub-folder that goes away before the name is confirmed.
    const auto factory = folder.getChildFile("Factory");
    ASSERT_TRUE(factory.createDirectory());
    auto manager = makeManager();
    manager->save();
    auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
    ASSERT_NE(browser, nullptr);
    browser->setRoot(factory);
    ASSERT_TRUE(factory.deleteRecursively());
    confirm("Gone");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(manager->currentPath.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].startsWith("Could not save \"Gone.qvx\".")) << problems[0];
}

TEST_F(PresetDialogTest, TheFirstSaveMakesThePresetFolder)
{
    ASSERT_TRUE(folder.deleteRecursively());
    auto manager = makeManager();
    manager->save();
    confirm("First");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(folder.getChildFile("First.qvx").existsAsFile());
    EXPECT_EQ(manager->label, "First");
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetDialogTest, CancelledSaveWritesNothing)
{
    auto manager = makeManager();
    manager->save();
    openDialog()->exitModalState(0);
    runMessageLoop();

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(manager->label, "Default");
}

TEST_F(PresetDialogTest, LoadDialogReadsTheChosenFile)
{
    writeFile(folder.getChildFile("Chosen.qvx"), "Vornalt 2\n1\nmix\n0.25\n");
    auto manager = makeManager();
    manager->load();
    EXPECT_FALSE(manager->loadDialogActive);
    confirm("Chosen.qvx");

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_EQ(manager->label, "Chosen");
    EXPECT_EQ(manager->currentPath, folder.getChildFile("Chosen.qvx").getFullPathName().toStdString());
}

TEST_F(PresetDialogTest, ClosingTheEditorWithADialogOpenReadsAndWritesNothing)
{
    set("mix", 0.9f);
    writeFile(folder.getChildFile("Chosen.qvx"), "Vornalt 2\n1\nmix\n0.25\n");

    auto manager = makeManager();
    manager->save();
    manager.reset();
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);

    manager = makeManager();
    manager->load();
    manager.reset();
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);

    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(PresetDialogTest, SavesIntoAFolderReachedThroughALink)
{
    const auto synced = root.getChildFile("Sync/presets");
    ASSERT_TRUE(synced.createDirectory());
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    auto manager = makeManager();
    manager->save();

    auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
    ASSERT_NE(browser, nullptr);
    browser->setRoot(folder.getChildFile("Cloud"));
    confirm("From The Dialog");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(synced.getChildFile("From The Dialog.qvx").existsAsFile());
    EXPECT_EQ(manager->label, "From The Dialog");
    EXPECT_EQ(manager->currentPath, pathOf(folder.getChildFile("Cloud/From The Dialog.qvx")));
    EXPECT_TRUE(problems.empty());
}

// A name that only looks like one already there ("Warm " beside "Warm") is that name: the dialog
// asks to replace it, and no second preset that looks the same is made.
TEST_F(PresetDialogTest, SpacesAndInvisibleCharactersAroundANameAreTrimmedAndTheReplaceQuestionAsked)
{
    const std::string oldPreset = "Vornalt 2\n1\nmix\n0.75\n";
    writeFile(folder.getChildFile("Warm.qvx"), oldPreset);
    auto manager = makeManager();
    manager->save();

    // Typed, or pasted (a line copied with its end: the one-line name box makes it a space).
    const std::pair<juce::String, bool> names[] = {
        {"Warm ", false},
        {" Warm", false},
        {juce::CharPointer_UTF8("Warm\xc2\xa0"), false},     // no-break space
        {juce::CharPointer_UTF8("Warm\xe2\x80\x8b"), false}, // zero-width space
        {" Warm .qvx", false},
        {"Warm\n", true},
    };
    for (const auto& [name, pasted] : names)
    {
        const auto shown = juce::String(name).replace("\n", "\\n");
        // A paste puts the text in the name box as the box makes it.
        auto typed = name;
        if (pasted)
        {
            auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
            ASSERT_NE(browser, nullptr);
            auto* nameBox = test::findDescendant<juce::TextEditor>(*browser);
            ASSERT_NE(nameBox, nullptr);
            nameBox->setText({}, false);
            nameBox->insertTextAtCaret(name);
            typed = nameBox->getText();
            ASSERT_EQ(typed, "Warm ");
        }
        confirm(typed);

        auto* question = test::openMessageBox();
        ASSERT_NE(question, nullptr) << shown;
        EXPECT_EQ(question->getName(), "Replace preset?") << shown;
        EXPECT_TRUE(question->getDescription().contains("\"Warm.qvx\" already exists"))
            << shown << ": " << question->getDescription();
        if (&name != &names[std::size(names) - 1].first)
        {
            ASSERT_TRUE(test::pressDialogButton("Cancel"));
            runMessageLoop();
            ASSERT_NE(test::findDescendant<juce::FileBrowserComponent>(*openDialog()), nullptr) << shown;
        }
    }

    // The last one replaced: Warm.qvx holds the new preset, and no other file was made.
    ASSERT_TRUE(test::pressDialogButton("Replace"));
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFilesAndDirectories, false),
              juce::Array<juce::File>{folder.getChildFile("Warm.qvx")});
    EXPECT_NE(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
    EXPECT_EQ(manager->currentPath, folder.getChildFile("Warm.qvx").getFullPathName().toStdString());
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetDialogTest, NamesThatMakeAHiddenOrBlankPresetAreRefusedWhileTheDialogStaysOpen)
{
    auto manager = makeManager();
    manager->save();

    // One name of each kind the dialog refuses; which names are of which kind the save target's
    // test covers.
    const std::pair<juce::String, juce::String> cases[] = {
        {" " + textOf(0x200B) + ".qvx", "A preset name cannot be blank."},
        {".hidden", "A preset name cannot start with \".\""},
        {"a\x01"
         "b",
         "A preset name cannot contain control characters."},
        {"Cloud/../x", "A preset name cannot contain \"/\" or \"..\""},
    };
    for (const auto& [typed, reason] : cases)
    {
        const auto refusal = confirmRefusedName(typed);
        EXPECT_TRUE(refusal.startsWith("Preset not saved. " + reason)) << "\"" << typed << "\": " << refusal;
    }

    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(problems.empty());
}

// A preset pack unpacked from an archive, or a synced folder, may hold links to anything.
class PresetFileLinksTest : public PresetDialogTest
{
protected:
    void SetUp() override
    {
        PresetDialogTest::SetUp();
        home = root.getChildFile("home");
        writeFile(home.getChildFile(".profile"), profileText);
        writeFile(home.getChildFile("notes.txt"), profileText);
        ASSERT_EQ(::mkfifo(pathOf(home.getChildFile("pipe.qvx")).c_str(), 0600), 0);
        ASSERT_TRUE(home.getChildFile("Folder.qvx").createDirectory());
        writeFile(home.getChildFile("Other/External.qvx"), "Vornalt 2\n1\nmix\n0.3\n");
    }

    static constexpr const char* profileText = "export PATH=$HOME/bin:$PATH\n";
    juce::File home;
};

TEST_F(PresetFileLinksTest, ALinkThatLeadsToNoPresetFileIsNeitherSavedOverNorListed)
{
    struct Case
    {
        const char* name;
        std::string leadsTo;
        juce::File leadsToFile;
    };
    const Case cases[] = {
        {"Init", "../../../home/.profile", home.getChildFile(".profile")},
        {"Notes", pathOf(home.getChildFile("notes.txt")), home.getChildFile("notes.txt")},
        {"Pipe", pathOf(home.getChildFile("pipe.qvx")), home.getChildFile("pipe.qvx")},
    };
    for (const auto& [name, leadsTo, leadsToFile] : cases)
        makeLink(folder.getChildFile(juce::String(name) + ".qvx"), leadsTo);
    auto manager = makeManager();
    EXPECT_EQ(manager->list, std::vector<std::string>{});
    set("mix", 0.25f);

    // Through the dialog: refused before any question, naming where the link leads, and the dialog
    // stays open for another name.
    manager->save();
    for (const auto& [name, leadsTo, leadsToFile] : cases)
    {
        const auto refusal = confirmRefusedName(name);
        EXPECT_TRUE(
            refusal.contains("It is a link to \"" + leadsToFile.getFullPathName() + "\", which is not a preset"))
            << name << ": " << refusal;
    }
    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();

    // Asked directly, as a script or a posted save does.
    for (const auto& [name, leadsTo, leadsToFile] : cases)
    {
        problems.clear();
        const auto link = folder.getChildFile(juce::String(name) + ".qvx");
        EXPECT_FALSE(manager->savePresetInternal(pathOf(link))) << name;
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0], "Could not save \"" + juce::String(name) + ".qvx\". It is a link to \"" +
                                   leadsToFile.getFullPathName() + "\", which is not a preset file.");
        EXPECT_TRUE(isLink(link)) << name;
    }

    EXPECT_EQ(readFile(home.getChildFile(".profile")), profileText);
    EXPECT_EQ(readFile(home.getChildFile("notes.txt")), profileText);
    EXPECT_EQ(leftoverSaveFiles(home) + leftoverSaveFiles(folder), 0);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(manager->currentPath.empty());
}

TEST_F(PresetFileLinksTest, ReplacingALinkedPresetNamesItsFileAndLeavesItSteppable)
{
    const auto external = home.getChildFile("Other/External.qvx");
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    makeLink(folder.getChildFile("Ext.qvx"), pathOf(external));
    auto manager = makeManager();
    set("mix", 0.7f);

    manager->save();
    confirm("Ext");
    auto* question = test::openMessageBox();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->getDescription().contains("\"Ext.qvx\" already exists")) << question->getDescription();
    EXPECT_TRUE(question->getDescription().contains("saving replaces \"" + external.getFullPathName() + "\""))
        << question->getDescription();
    ASSERT_TRUE(test::pressDialogButton("Replace"));
    runMessageLoop();

    EXPECT_TRUE(isLink(folder.getChildFile("Ext.qvx")));
    EXPECT_NE(readFile(external).find("\nmix\n0.7\n"), std::string::npos);
    EXPECT_EQ(manager->currentPath, pathOf(folder.getChildFile("Ext.qvx")));

    // Next and previous go on from the linked preset, to the other one and back.
    manager->loadNextPreset();
    EXPECT_FLOAT_EQ(value("mix"), 0.1f);
    EXPECT_EQ(manager->label, "Own");
    manager->loadPreviousPreset();
    EXPECT_FLOAT_EQ(value("mix"), 0.7f);
    EXPECT_EQ(manager->label, "Ext");
    EXPECT_TRUE(problems.empty());
}
// The icon of a message box (the only strongly coloured thing above its buttons) lies whole inside
// the box, clear of its edges, in the column left of the text.
void expectIconInsideTheBox(juce::AlertWindow& message)
{
    const auto image = message.createComponentSnapshot(message.getLocalBounds());
    auto buttonsTop = message.getHeight();
    for (auto* child : message.getChildren())
        if (dynamic_cast<juce::Button*>(child) != nullptr)
            buttonsTop = std::min(buttonsTop, child->getY());
    juce::Rectangle<int> icon;
    for (int y = 0; y < juce::jmin(buttonsTop, image.getHeight()); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            const auto channels = {pixel.getRed(), pixel.getGreen(), pixel.getBlue()};
            if (std::max(channels) - std::min(channels) > 40)
                icon = icon.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : icon.getUnion({x, y, 1, 1});
        }
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_TRUE(image.getBounds().reduced(4).contains(icon))
        << icon.toString() << " in " << image.getBounds().toString();
    EXPECT_LE(icon.getRight(), 80) << icon.toString();
}

// Whether the dialog's name box (the browser's own text box) has the keyboard focus.
bool nameBoxHasFocus(juce::Component& dialog)
{
    std::function<juce::FileBrowserComponent*(juce::Component&)> findBrowser =
        [&](juce::Component& parent) -> juce::FileBrowserComponent*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*>(child))
                return browser;
            if (auto* inner = findBrowser(*child))
                return inner;
        }
        return nullptr;
    };
    if (auto* browser = findBrowser(dialog))
        for (auto* child : browser->getChildren())
            if (auto* nameBox = dynamic_cast<juce::TextEditor*>(child))
                return nameBox->hasKeyboardFocus(false);
    return false;
}

// Each message of the save dialog, a refusal and the question before a preset is replaced, is a
// window of its own: it belongs to the dialog (so that a window manager keeps it above) and lies
// above it while it is up, and goes as soon as it is answered, the dialog staying for another name.
TEST_F(PresetDialogTest, AMessageStaysAboveItsDialogAndGoesWhenAnswered)
{
    writeFile(folder.getChildFile("Warm.qvx"), "Vornalt 2\n1\nmix\n0.75\n");
    auto manager = makeManager();
    manager->save();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const auto dialogWindow = test::xWindowOf(*dialog);
    ASSERT_NE(dialogWindow, 0u);

    const std::pair<juce::String, juce::String> cases[] = {
        {juce::CharPointer_UTF8("\xc2\xa0"), "OK"}, // a blank name refused
        {"Warm", "Cancel"},                         // not replaced after all
    };
    for (const auto& [typed, answer] : cases)
    {
        SCOPED_TRACE(answer.toStdString());
        confirm(typed);
        auto* message = test::openMessageBox();
        ASSERT_NE(message, nullptr);
        const auto messageWindow = test::xWindowOf(*message);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return test::isViewable(messageWindow); }));
        EXPECT_EQ(test::transientForOf(messageWindow), dialogWindow);
        EXPECT_TRUE(test::isStackedAbove(messageWindow, dialogWindow));
        expectIconInsideTheBox(*message);

        // Answered as the user clicks its button (a click moving the display's pointer would
        // disturb the other windows' tests).
        ASSERT_TRUE(test::pressDialogButton(answer));
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !test::isViewable(messageWindow); }));
        EXPECT_EQ(openDialog(), dialog);
        EXPECT_TRUE(test::isViewable(dialogWindow));
    }

    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);
}

// Needs the display's keyboard focus: a window of a parallel test could take it.
class PresetDialogWithRealFocus : public PresetDialogTest
{
};

// Back from a refusal, the user goes on typing the name without first clicking into its box.
TEST_F(PresetDialogWithRealFocus, TheNameBoxHasTheFocusAgainOnceAMessageIsAnswered)
{
    auto manager = makeManager();
    manager->save();
    auto* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);

    confirm(juce::CharPointer_UTF8("\xc2\xa0"));
    ASSERT_NE(test::openMessageBox(), nullptr);
    ASSERT_TRUE(test::pressDialogButton("OK"));
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return test::openMessageBox() == nullptr; }));
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return nameBoxHasFocus(*dialog); }));

    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);
}
} // namespace

// After JUCE: the X headers define names such as None and Bool.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace
{
// A host's top-level window, made on a connection of its own, in which a plug-in's window can be
// embedded as the VST3 and LV2 wrappers embed it.
class HostWindow
{
public:
    explicit HostWindow(juce::Point<int> topLeft = {60, 60})
        : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), topLeft.x, topLeft.y, 600, 600, 0, 0, 0);
        XMapRaised(display, window);
        XSync(display, False);
    }

    ~HostWindow()
    {
        if (window != 0)
            XDestroyWindow(display, window);
        if (display != nullptr)
            XCloseDisplay(display);
    }

    test::XWindowId id() const { return window; }

    // Moves the window, as a user drags a host's window: an embedded plug-in window is told nothing.
    void moveTo(juce::Point<int> topLeft)
    {
        XMoveWindow(display, window, topLeft.x, topLeft.y);
        XSync(display, False);
    }

    // A key pressed and released in `target`'s desktop window, as the X server delivers it.
    void pressKey(juce::Component& target, KeySym key)
    {
        for (const auto type : {KeyPress, KeyRelease})
        {
            XEvent event{};
            event.type = type;
            event.xkey.display = display;
            event.xkey.window = test::xWindowOf(target);
            event.xkey.root = DefaultRootWindow(display);
            event.xkey.time = CurrentTime;
            event.xkey.keycode = XKeysymToKeycode(display, key);
            event.xkey.same_screen = True;
            XSendEvent(display, event.xkey.window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
            XSync(display, False);
        }
    }

    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

private:
    ::Display* display = nullptr;
    ::Window window = 0;
};

// The plug-in's window: on its own on the desktop, or embedded in a host's window.
struct PluginWindow
{
    // Below the host's own bar in its window, as hosts show it; on its own at `topLeft`.
    explicit PluginWindow(HostWindow* host, juce::Point<int> topLeft = {0, 34})
    {
        component.setBounds(topLeft.x, topLeft.y, 300, 200);
        component.addToDesktop(0, host != nullptr ? reinterpret_cast<void*>(host->id()) : nullptr);
        component.setVisible(true);
    }

    juce::Component component;
    juce::Component button; // a control inside it, which the editor passes as the owner
};
} // namespace

// The save dialog belongs to the plug-in's window, or to the host's window that holds it: a window
// manager keeps it above that window, so that a click there does not bury it while its name box
// still takes the keys.
TEST_F(PresetDialogTest, TheSaveDialogBelongsToTheWindowThatHoldsThePlugin)
{
    HostWindow host;
    for (auto* holder : {static_cast<HostWindow*>(nullptr), &host})
    {
        SCOPED_TRACE(holder == nullptr ? "a window of its own" : "embedded in a host's window");
        PluginWindow plugin(holder);
        plugin.component.addAndMakeVisible(plugin.button);
        const auto expectedOwner = holder != nullptr ? holder->id() : test::xWindowOf(plugin.component);
        ASSERT_NE(expectedOwner, 0u);

        auto manager = makeManager();
        manager->save(&plugin.button);
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        const auto dialogWindow = test::xWindowOf(*dialog);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return test::isViewable(dialogWindow); }));
        EXPECT_EQ(test::transientForOf(dialogWindow), expectedOwner);
        EXPECT_TRUE(test::isStackedAbove(dialogWindow, expectedOwner));

        ASSERT_TRUE(test::pressDialogButton("Cancel"));
        runMessageLoop();
        EXPECT_EQ(openDialog(), nullptr);
    }
}

// The save dialog opens over the plug-in's window and says so to a window manager (its user-given
// place in WM_NORMAL_HINTS), not in the middle or a corner of the screen. An embedded window learns
// where it lies on the screen only from events that may not have come yet: until the first, JUCE
// takes its host's window to lie in the screen's corner, and a host's window that moved since tells
// it nothing.
TEST_F(PresetDialogTest, TheSaveDialogOpensOverThePluginsWindow)
{
    struct Case
    {
        const char* where;
        bool embedded;
        std::optional<juce::Point<int>> hostMovedTo;
    };
    const Case cases[] = {
        {"a window of its own", false, std::nullopt},
        {"embedded in a host's window", true, std::nullopt},
        {"embedded in a host's window that moved since", true, juce::Point<int>(820, 480)},
    };
    const juce::Point<int> hostWindowAt{400, 300};
    const juce::Point<int> pluginWindowInHost{0, 34};
    for (const auto& [where, embedded, hostMovedTo] : cases)
    {
        SCOPED_TRACE(where);
        HostWindow host(hostWindowAt);
        PluginWindow plugin(embedded ? &host : nullptr,
                            pluginWindowInHost + (embedded ? juce::Point<int>() : hostWindowAt));
        plugin.component.addAndMakeVisible(plugin.button);
        ASSERT_TRUE(plugin.component.isShowing());
        if (hostMovedTo)
            host.moveTo(*hostMovedTo);
        const auto pluginCentre =
            hostMovedTo.value_or(hostWindowAt) + pluginWindowInHost + plugin.component.getLocalBounds().getCentre();

        auto manager = makeManager();
        manager->save(&plugin.button);
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return test::isViewable(test::xWindowOf(*dialog)); }));
        const auto placed = test::screenBoundsOf(test::xWindowOf(*dialog));
        EXPECT_LE(placed.getCentre().getDistanceFrom(pluginCentre), 1) << placed.toString();
        const auto hints = test::windowSizeHints(*dialog);
        ASSERT_TRUE(hints && hints->userPlace);
        EXPECT_EQ(*hints->userPlace, placed.getPosition());

        ASSERT_TRUE(test::pressDialogButton("Cancel"));
        runMessageLoop();
        EXPECT_EQ(openDialog(), nullptr);
    }
}

// Escape closes the save dialog and saves nothing, wherever its keyboard focus is.
TEST_F(PresetDialogWithRealFocus, EscapeClosesTheSaveDialogAndSavesNothing)
{
    HostWindow keys;
    const std::pair<const char*, std::function<juce::Component*(juce::Component&)>> focusCases[] = {
        {"the name box",
         [](juce::Component& dialog) -> juce::Component* { return test::findDescendant<juce::TextEditor>(dialog); }},
        {"the file list",
         [](juce::Component& dialog) -> juce::Component* { return test::findDescendant<juce::ListBox>(dialog); }},
    };
    for (const auto& [where, focusTarget] : focusCases)
    {
        SCOPED_TRACE(where);
        auto manager = makeManager();
        manager->save();
        auto* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return test::isViewable(test::xWindowOf(*dialog)); }));
        auto* focused = focusTarget(*dialog);
        ASSERT_NE(focused, nullptr);
        focused->grabKeyboardFocus();
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return focused->hasKeyboardFocus(true); }));

        test::findDescendant<juce::TextEditor>(*dialog)->setText("Typed", true);
        keys.pressKey(*dialog, XK_Escape);
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return openDialog() == nullptr; }));
        if (openDialog() != nullptr)
            test::pressDialogButton("Cancel");
        runMessageLoop();
        EXPECT_FALSE(folder.getChildFile("Typed.qvx").exists());
    }
}
