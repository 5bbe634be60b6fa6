#include "plugin/PresetTestFixture.h"

#include "plugin/PresetList.h"

namespace
{
using namespace preset_test;

class PresetSteppingTest : public PresetManagerTest
{
protected:
    // Three presets whose mix value tells them apart: list entry i sets mix to i / 10.
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        for (const char* name : {"One.qvx", "Two.qvx", "Sub/Three.qvx"})
            writeFile(folder.getChildFile(name), "Vornalt 2\n0\n");
        manager = makeManager();
        ASSERT_EQ(manager->listSize, 3);
        for (int i = 0; i < 3; ++i)
            std::ofstream(manager->list[static_cast<size_t>(i)], std::ios::binary) << "Vornalt 2\n1\nmix\n"
                                                                                   << i / 10.0 << "\n";
    }

    int loadedEntry() { return static_cast<int>(std::lround(value("mix") * 10.0f)); }
    std::string entryLabel(int i) { return manager->getLabelText(manager->list[static_cast<size_t>(i)]); }

    std::unique_ptr<PresetManager> manager;
};

TEST_F(PresetSteppingTest, FirstStepStartsAtTheEndsOfTheList)
{
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 0);
    EXPECT_EQ(manager->currentPath, manager->list[0]);
    EXPECT_EQ(manager->label, entryLabel(0));

    manager->currentPath.clear();
    manager->loadPreviousPreset();
    EXPECT_EQ(loadedEntry(), 2);
    EXPECT_EQ(manager->label, entryLabel(2));
}

TEST_F(PresetSteppingTest, NextAndPreviousWrapRound)
{
    const int nextSequence[] = {0, 1, 2, 0, 1};
    for (int expected : nextSequence)
    {
        manager->loadNextPreset();
        EXPECT_EQ(loadedEntry(), expected);
    }

    const int previousSequence[] = {0, 2, 1, 0, 2};
    for (int expected : previousSequence)
    {
        manager->loadPreviousPreset();
        EXPECT_EQ(loadedEntry(), expected);
    }
}

TEST_F(PresetSteppingTest, UnknownCurrentPresetLoadsNothing)
{
    manager->currentPath = folder.getChildFile("Gone.qvx").getFullPathName().toStdString();
    set("mix", 0.9f);

    manager->loadNextPreset();
    manager->loadPreviousPreset();

    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(manager->label, "Default");
}

TEST_F(PresetSteppingTest, CurrentPresetIsFoundByNameAnywhere)
{
    // Same name elsewhere counts as the first entry with that name.
    manager->currentPath = root.getChildFile("Elsewhere/" + entryLabel(1) + ".qvx").getFullPathName().toStdString();
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 2);
}

TEST_F(PresetSteppingTest, SavedPresetBecomesCurrent)
{
    const auto saved = folder.getChildFile("Zed.qvx").getFullPathName().toStdString();
    set("mix", 0.9f);
    manager->savePresetInternal(saved);
    ASSERT_EQ(manager->listSize, 4);

    const auto position = std::find(manager->list.begin(), manager->list.end(), saved) - manager->list.begin();
    manager->loadNextPreset();
    EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>((position + 1) % 4)]);
}

TEST_F(PresetSteppingTest, AnEntryThatCannotBeReadIsReportedAndPassedOver)
{
    const std::vector<std::string> entries = manager->list;
    manager->loadNextPreset();
    ASSERT_EQ(loadedEntry(), 0);

    // Deleted after the scan: reported, passed over, and gone from the list afterwards.
    ASSERT_TRUE(juce::File(entries[1]).deleteFile());
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 2);
    EXPECT_EQ(manager->currentPath, entries[2]);
    EXPECT_EQ(manager->label, manager->getLabelText(entries[2]));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "Could not load \"" + juce::File(entries[1]).getFileName() + "\". " + systemMessage(ENOENT) + ".");
    EXPECT_EQ(manager->list, (std::vector<std::string>{entries[0], entries[2]}));

    // No preset: reported on every round, and passed over.
    writeFile(juce::File(entries[0]), "Something else\n");
    problems.clear();
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 2);
    EXPECT_EQ(manager->currentPath, entries[2]);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(manager->listSize, 2);

    // Nothing readable: the current preset stays what it was.
    writeFile(juce::File(entries[2]), "Something else\n");
    set("mix", 0.9f);
    problems.clear();
    manager->loadPreviousPreset();
    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(manager->currentPath, entries[2]);
    EXPECT_EQ(manager->label, manager->getLabelText(entries[2]));
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(PresetManagerTest, SteppingVisitsEveryPresetOncePerRoundWhateverTheNames)
{
    for (const char* name : {"Warm.qvx", "Factory/Warm.qvx", "Factory/Bright.qvx"})
        writeFile(folder.getChildFile(name), "Vornalt 2\n0\n");
    auto manager = makeManager();
    ASSERT_EQ(manager->listSize, 3);

    // Entry i of the scan sets mix to (i + 1) / 10.
    for (size_t entry = 0; entry < 3; ++entry)
        writeFile(juce::File(manager->list[entry]), "Vornalt 2\n1\nmix\n" + std::to_string((entry + 1) / 10.0) + "\n");
    auto loadedEntry = [this] { return static_cast<int>(std::lround(value("mix") * 10.0f)) - 1; };

    const std::pair<int, std::vector<int>> rounds[] = {{1, {0, 1, 2, 0, 1, 2}}, {-1, {2, 1, 0, 2, 1, 0}}};
    for (const auto& [step, expected] : rounds)
    {
        manager->currentPath.clear();
        std::vector<int> visited;
        for (size_t press = 0; press < expected.size(); ++press)
        {
            step > 0 ? manager->loadNextPreset() : manager->loadPreviousPreset();
            visited.push_back(loadedEntry());
            EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>(std::max(0, visited.back()))]);
        }
        EXPECT_EQ(visited, expected) << "step " << step;
    }
    EXPECT_TRUE(problems.empty());
}

// A preset whose file has left the folder: the step lands on its nearest neighbour in the last
// list that held it that is still listed, in the step's direction, whatever else changed.
TEST(PresetStepping, FromAPresetThatLeftTheListTheStepLandsOnItsNearestRemainingNeighbour)
{
    const std::vector<std::string> last{"A", "B", "C", "D", "E"};
    struct Case
    {
        const char* left;
        std::vector<std::string> list;
        int step;
        const char* landsOn;
    };
    const Case cases[] = {
        {"C", {"A", "B", "D", "E"}, 1, "D"},
        {"C", {"A", "B", "D", "E"}, -1, "B"},
        // Its neighbours gone as well.
        {"C", {"A", "E"}, 1, "E"},
        {"C", {"A", "E"}, -1, "A"},
        // Renamed: its new name listed elsewhere, in a new order.
        {"C", {"E", "C renamed", "D", "A", "B"}, 1, "D"},
        {"C", {"E", "C renamed", "D", "A", "B"}, -1, "B"},
        // At the ends, wrapping round.
        {"E", {"A", "B", "C", "D"}, 1, "A"},
        {"A", {"B", "C", "D", "E"}, -1, "E"},
        // Nothing of the last list left: from the ends.
        {"C", {"X", "Y", "Z"}, 1, "X"},
        {"C", {"X", "Y", "Z"}, -1, "Z"},
    };
    for (const auto& [left, list, step, landsOn] : cases)
    {
        const auto position = quorin::preset_list::positionOfLeftEntry(list, last, left, step);
        ASSERT_TRUE(position.has_value()) << left << " step " << step;
        const auto order = quorin::preset_list::stepOrder(*position, step, static_cast<int>(list.size()));
        EXPECT_EQ(list[static_cast<size_t>(order.front())], landsOn) << left << " step " << step;
    }

    // Nothing is known of a preset the last list never held.
    EXPECT_FALSE(quorin::preset_list::positionOfLeftEntry({"A", "B"}, last, "Q", 1).has_value());
    EXPECT_FALSE(quorin::preset_list::positionOfLeftEntry({"A", "B"}, {}, "C", 1).has_value());
}

// A scan that no longer finds the current preset (a save, a failed step or a window opened again
// rescan the folder) keeps where it stood; previous and next go on from there and say it is gone.
TEST_F(PresetSteppingTest, ARescanAfterTheCurrentPresetsFileWasDeletedKeepsWhereItStood)
{
    const auto entries = manager->list;
    manager->loadNextPreset();
    manager->loadNextPreset();
    ASSERT_EQ(manager->currentPath, entries[1]);

    ASSERT_TRUE(juce::File(entries[1]).deleteFile());
    manager->createList();
    ASSERT_EQ(manager->listSize, 2);
    manager->loadPreviousPreset();
    EXPECT_EQ(loadedEntry(), 0);
    EXPECT_EQ(manager->currentPath, entries[0]);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "\"" + juce::File(entries[1]).getFileName() + "\" is no longer in the preset folder.");

    // Then stepping goes on through the new list, with nothing more to tell.
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 2);
    EXPECT_EQ(problems.size(), 1u);
}

TEST(PresetStepping, EmptyListLoadsNothing)
{
    test::TestProcessor processor{makeLayout()};
    PresetManager manager(processor.state, juce::File("/nonexistent-preset-folder"), product, "qvx");
    manager.loadNextPreset();
    manager.loadPreviousPreset();
    EXPECT_TRUE(manager.currentPath.empty());
    EXPECT_EQ(manager.label, "Default");
}

TEST_F(PresetSteppingTest, APresetLoadedFromTheDialogBecomesTheCurrentEntry)
{
    ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
    auto entryOf = [this](const char* name)
    {
        const auto at = std::find(manager->list.begin(), manager->list.end(), pathOf(folder.getChildFile(name)));
        return static_cast<int>(at - manager->list.begin());
    };

    // Chooses a file in the load dialog, in the folder given.
    auto loadFromDialog = [this](const juce::File& shownFolder, const juce::String& name)
    {
        manager->load();
        auto* browser = test::findDescendant<juce::FileBrowserComponent>(*test::openDialog());
        ASSERT_NE(browser, nullptr);
        browser->setRoot(shownFolder);
        ASSERT_TRUE(test::confirmOpenFileDialog(name));
        runMessageLoop();
        ASSERT_EQ(test::openDialog(), nullptr);
    };

    manager->currentPath = manager->list[static_cast<size_t>(entryOf("One.qvx"))];
    loadFromDialog(folder.getChildFile("Sub"), "Three.qvx");
    const int three = entryOf("Sub/Three.qvx");
    EXPECT_EQ(loadedEntry(), three);
    EXPECT_EQ(manager->label, "Three");
    EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>(three)]);

    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), (three + 1) % 3);
    manager->loadPreviousPreset();
    manager->loadPreviousPreset();
    EXPECT_EQ(loadedEntry(), (three + 2) % 3);

    // From outside the list, even under the name of an entry, stepping starts at the ends.
    writeFile(root.getChildFile("One.qvx"), "Vornalt 2\n1\nmix\n0.9\n");
    for (const auto& [step, expected] : {std::pair<int, int>{1, 0}, {-1, 2}})
    {
        loadFromDialog(root, "One.qvx");
        EXPECT_FLOAT_EQ(value("mix"), 0.9f);
        EXPECT_EQ(manager->label, "One");
        EXPECT_TRUE(manager->currentPath.empty());

        step > 0 ? manager->loadNextPreset() : manager->loadPreviousPreset();
        EXPECT_EQ(loadedEntry(), expected) << "step " << step;
    }
    EXPECT_TRUE(problems.empty());
}
} // namespace
