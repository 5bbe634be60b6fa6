// What a save that cannot be done tells the user: the real cause, in the save dialog while it is
// open, or in the notice of a save that failed.

#include "plugin/PresetTestFixture.h"
#include "support/ChildTaskProcess.h"
#include "support/Display.h"
#include "support/FileDialogs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace preset_test;

class PresetMessagesTest : public preset_test::PresetManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
        PresetManagerTest::SetUp();
    }

    static void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }

    // Types `name` into the open save dialog and confirms it. The message box that answers, its text
    // (title and message) and whether it asks a question (two buttons) or refuses (one), then dismissed as the user
    // would; empty when none showed.
    struct Answer
    {
        juce::String text;
        bool asks = false;
    };

    Answer confirm(const juce::String& name)
    {
        if (!test::confirmOpenFileDialog(name))
            return {};
        runMessageLoop();
        auto* box = test::openMessageBox();
        if (box == nullptr)
            return {};

        const Answer answer{box->getDescription(), box->getNumButtons() > 1};
        test::pressDialogButton(answer.asks ? "Cancel" : "OK");
        runMessageLoop();
        return answer;
    }

    void closeDialog()
    {
        if (auto* dialog = test::openDialog())
            dialog->exitModalState(0);
        runMessageLoop();
    }

    juce::String pathText(const juce::File& file) const { return "\"" + file.getFullPathName() + "\""; }
};

TEST_F(PresetMessagesTest, AFolderNamedLikeAPresetIsCalledAFolderAndNeverOfferedForReplacing)
{
    ASSERT_TRUE(folder.getChildFile("Drums.qvx").createDirectory());
    auto manager = makeManager();
    manager->save();

    // Typed without the extension, the name is that of the folder.
    const auto answer = confirm("Drums");
    EXPECT_FALSE(answer.asks);
    EXPECT_TRUE(answer.text.endsWith("\"Drums.qvx\" is a folder. Type a name for the preset.")) << answer.text;
    EXPECT_NE(test::openDialog(), nullptr) << "the dialog stays open for another name";

    // Typed whole, the browser itself takes it for the folder: no question about replacing either.
    EXPECT_FALSE(confirm("Drums.qvx").asks);
    closeDialog();

    // A save that meets the folder (one made after the name was confirmed) says so.
    EXPECT_FALSE(manager->savePresetInternal(pathOf(folder.getChildFile("Drums.qvx"))));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Could not save \"Drums.qvx\". It is a folder.");
    EXPECT_TRUE(folder.getChildFile("Drums.qvx").isDirectory());
}

TEST_F(PresetMessagesTest, LinksThatResolveToNoFileAreRefusedForTheirRealCause)
{
    // A link to itself, a chain one link longer than the system follows, a link to an open pipe of
    // this process (there, but no file), and, for comparison, a link that leads nowhere.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Chain.qvx -> 0.qvx -> 1.qvx -> ... -> 39.qvx -> 40.qvx, a preset file: 41 links.
    const auto chain = root.getChildFile("Chain");
    writeFile(chain.getChildFile("40.qvx"), "Vornalt 2\n0\n");
    for (int step = 0; step < 40; ++step)
        ASSERT_EQ(::symlink(chain.getChildFile(juce::String(step + 1) + ".qvx").getFullPathName().toRawUTF8(),
                            chain.getChildFile(juce::String(step) + ".qvx").getFullPathName().toRawUTF8()),
                  0);

    const auto pipeLink = "/proc/self/fd/" + juce::String(pipeEnds[0]);
    struct Case
    {
        const char* name;
        juce::String leadsTo;
        const char* cause;
    };
    const Case cases[] = {
        {"Loop.qvx", pathText(folder.getChildFile("Loop.qvx")),
         "goes round in a loop of links, or through too many of them"},
        {"Chain.qvx", pathText(chain.getChildFile("0.qvx")),
         "goes round in a loop of links, or through too many of them"},
        {"Pipe.qvx", "\"" + pipeLink + "\"", "is not a preset file"},
        {"Gone.qvx", pathText(root.getChildFile("Gone.qvx")), "is missing"},
    };
    ASSERT_EQ(::symlink("Loop.qvx", folder.getChildFile("Loop.qvx").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink(chain.getChildFile("0.qvx").getFullPathName().toRawUTF8(),
                        folder.getChildFile("Chain.qvx").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::symlink(pipeLink.toRawUTF8(), folder.getChildFile("Pipe.qvx").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::symlink(root.getChildFile("Gone.qvx").getFullPathName().toRawUTF8(),
                        folder.getChildFile("Gone.qvx").getFullPathName().toRawUTF8()),
              0);

    auto manager = makeManager();
    manager->save();
    for (const auto& [name, leadsTo, cause] : cases)
    {
        const auto reason = "It is a link to " + leadsTo + ", which " + cause;
        const auto answer = confirm(name);
        EXPECT_FALSE(answer.asks) << name;
        EXPECT_TRUE(answer.text.endsWith("\"" + juce::String(name) + "\" cannot be replaced. " + reason + "."))
            << answer.text;

        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(pathOf(folder.getChildFile(name))));
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0], "Could not save \"" + juce::String(name) + "\". " + reason + ".");
    }
    closeDialog();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Arguments: the preset folder, then the file to save.
const test::ChildTask saveWithoutRoot{
    "save-preset-without-root", test::ChildTaskUser::withoutRoot,
    [](const std::vector<std::string>& arguments)
    {
        test::TestProcessor processor{preset_test::makeLayout()};
        PresetManager manager(processor.state, juce::File(arguments.at(0)), "Vornalt 2", "qvx");
        juce::String reported;
        manager.onPresetProblem = [&](const juce::String& message) { reported = message; };
        const bool saved = manager.savePresetInternal(arguments.at(1));
        return (saved ? "saved" : reported).toStdString();
    }};

TEST_F(PresetMessagesTest, APresetFolderThatCannotBeMadeIsReportedAsSuch)
{
    // The first save, into a preset folder that is not there yet and whose parent the user may not
    // change.
    const auto presets = folder.getParentDirectory();
    ASSERT_TRUE(folder.deleteRecursively());
    ASSERT_EQ(::chmod(presets.getFullPathName().toRawUTF8(), 0555), 0);

    const auto outcome =
        test::runChildTask(saveWithoutRoot, {pathOf(folder), pathOf(folder.getChildFile("First.qvx"))});
    ASSERT_EQ(::chmod(presets.getFullPathName().toRawUTF8(), 0755), 0);
    if (outcome.rootKept)
        GTEST_SKIP() << outcome.failure;
    ASSERT_EQ(outcome.failure, "");

    EXPECT_EQ(outcome.report, "Could not save \"First.qvx\". " + std::generic_category().message(EACCES) + ".");
    EXPECT_FALSE(folder.exists());
}
} // namespace
