#include "plugin/PresetTestFixture.h"

namespace
{
using namespace preset_test;

// The preset files under a folder as the directory listing gives them, depth first.
void listInReaddirOrder(const std::string& folder, std::vector<std::string>& out)
{
    DIR* directory = opendir(folder.c_str());
    ASSERT_NE(directory, nullptr);
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        if (entry->d_type == DT_REG && name.size() > 3 && name.compare(name.size() - 3, 3, "qvx") == 0)
            out.push_back(path);
        else if (entry->d_type == DT_DIR && name != "." && name != "..")
            listInReaddirOrder(path, out);
    }
    closedir(directory);
}

TEST_F(PresetManagerTest, ScanFindsPresetsInSubFoldersInListingOrder)
{
    for (const char* name :
         {"a.qvx", "b.txt", "More/c.qvx", "More/Deeper/d.qvx", "qvx", "ab", "xqvx", ".hidden.qvx", "Other/e.qvx"})
        writeFile(folder.getChildFile(name), "Vornalt 2\n0\n");
    folder.getChildFile("Empty Folder").createDirectory();
    ASSERT_TRUE(folder.getChildFile("a.qvx").createSymbolicLink(folder.getChildFile("link.qvx"), true));
    ASSERT_TRUE(folder.getChildFile("More").createSymbolicLink(folder.getChildFile("LinkedFolder"), true));

    auto manager = makeManager();

    std::vector<std::string> expected;
    listInReaddirOrder(folder.getFullPathName().toStdString(), expected);
    EXPECT_EQ(manager->list, expected);
    EXPECT_EQ(manager->listSize, 6);
    EXPECT_EQ(expected.size(), 6u);
}

TEST_F(PresetManagerTest, MissingPresetFolderGivesAnEmptyList)
{
    folder.deleteRecursively();
    auto manager = makeManager();
    EXPECT_EQ(manager->listSize, 0);
    EXPECT_TRUE(manager->list.empty());
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(manager->currentPath.empty());

    // The first save creates the preset folder.
    manager->savePresetInternal(folder.getChildFile("First.qvx").getFullPathName().toStdString());
    EXPECT_EQ(manager->listSize, 1);
    EXPECT_EQ(manager->label, "First");
}

TEST_F(PresetLinksTest, LinksToPresetFilesAreListedOnceEachAndSteppedTo)
{
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    writeFile(synced.getChildFile("External.qvx"), "Vornalt 2\n1\nmix\n0.3\n");
    writeFile(root.getChildFile("Elsewhere/Loose.qvx"), "Vornalt 2\n1\nmix\n0.5\n");
    writeFile(root.getChildFile("Elsewhere/Loose.txt"), "Vornalt 2\n1\nmix\n0.9\n");

    makeLink(folder.getChildFile("Ext.qvx"), pathOf(synced.getChildFile("External.qvx")));
    makeLink(folder.getChildFile("Ext Again.qvx"), pathOf(synced.getChildFile("External.qvx")));
    makeLink(folder.getChildFile("Own Again.qvx"), "Own.qvx");
    makeLink(folder.getChildFile("Chain.qvx"), "Ext.qvx");
    makeLink(folder.getChildFile("Loose.qvx"), pathOf(root.getChildFile("Elsewhere/Loose.qvx")));
    makeLink(folder.getChildFile("Text.qvx"), pathOf(root.getChildFile("Elsewhere/Loose.txt")));
    makeLink(folder.getChildFile("Cloud"), pathOf(synced)); // External.qvx by a folder link as well
    auto manager = makeManager();

    std::set<std::string> listedFiles;
    for (const auto& entry : manager->list)
        EXPECT_TRUE(listedFiles.insert(realPathOf(entry)).second) << entry << " lists a preset again";
    EXPECT_EQ(listedFiles, (std::set<std::string>{realPathOf(pathOf(folder.getChildFile("Own.qvx"))),
                                                  realPathOf(pathOf(synced.getChildFile("External.qvx"))),
                                                  realPathOf(pathOf(root.getChildFile("Elsewhere/Loose.qvx")))}));
    EXPECT_NE(std::find(manager->list.begin(), manager->list.end(), pathOf(folder.getChildFile("Own.qvx"))),
              manager->list.end());

    // Saved over by a script, then stepped from: each step moves, and a round visits every preset.
    set("mix", 0.5f);
    ASSERT_TRUE(manager->savePresetInternal(pathOf(folder.getChildFile("Loose.qvx"))));
    std::set<long> loaded;
    for (int press = 0; press < 3; ++press)
    {
        const auto before = manager->currentPath;
        manager->loadNextPreset();
        EXPECT_NE(manager->currentPath, before);
        loaded.insert(std::lround(value("mix") * 10.0f));
    }
    EXPECT_EQ(loaded, (std::set<long>{1, 3, 5}));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetLinksTest, ALinkedHugeFolderIsReadOnlyWithinItsBound)
{
    // The tree's own folders are read whole; each link out of them brings in only so much.
    for (int file = 0; file < 30; ++file)
        writeFile(folder.getChildFile("Own/" + juce::String(file) + ".qvx"), "");
    for (int file = 0; file < 40; ++file)
        writeFile(synced.getChildFile("Deep/Deeper/" + juce::String(file) + ".qvx"), "");
    writeFile(root.getChildFile("Small/Small.qvx"), "");
    makeLink(folder.getChildFile("Huge"), pathOf(synced));
    makeLink(folder.getChildFile("Small"), pathOf(root.getChildFile("Small")));

    const auto isPreset = [](const std::string& name) { return juce::String(name).endsWith(".qvx"); };
    const auto countUnder = [&](const std::vector<std::string>& list, const juce::File& under)
    {
        return std::count_if(list.begin(), list.end(),
                             [&](const std::string& entry) { return entry.rfind(pathOf(under) + "/", 0) == 0; });
    };

    const auto unbounded = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset);
    EXPECT_EQ(unbounded.size(), 71u);

    // Ten entries per link: "Deep", "Deeper" and eight presets of the huge folder; the small one whole.
    const auto perLink = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset, {10, 1000});
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Own")), 30);
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Huge")), 8);
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Small")), 1);

    // And all links together no more than their shared bound.
    const auto shared = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset, {1000, 5});
    EXPECT_EQ(countUnder(shared, folder.getChildFile("Own")), 30);
    EXPECT_LE(countUnder(shared, folder.getChildFile("Huge")) + countUnder(shared, folder.getChildFile("Small")), 5);
}

// The scan lists what it can open, which the test's own resolving of a path may not follow: such an
// entry is itself, and the test goes on.
TEST_F(PresetLinksTest, AnEntryThatCannotBeResolvedIsItsOwnRealPath)
{
    makeLink(folder.getChildFile("Gone.qvx"), pathOf(root.getChildFile("Nowhere/Gone.qvx")));
    makeLink(folder.getChildFile("Round.qvx"), "Round.qvx");

    for (const auto* name : {"Gone.qvx", "Round.qvx"})
    {
        const auto entry = pathOf(folder.getChildFile(name));
        EXPECT_NO_THROW(EXPECT_EQ(realPathOf(entry), entry)) << name;
    }
    EXPECT_EQ(realPathOf(pathOf(folder) + "/../" + folder.getFileName().toStdString()), realPathOf(pathOf(folder)));
}

TEST_F(PresetLinksTest, AWholeFileSystemLinkedInLeavesTheTreeListed)
{
    // A link to "/" holds more than its bound lets in, this very tree among it: a folder the walk
    // through it only began is walked again by the next way in, so that nothing of the tree is lost.
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    for (int file = 0; file < 200; ++file)
        writeFile(synced.getChildFile("Pack " + juce::String(file / 20) + "/" + juce::String(file) + ".qvx"), "");
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    makeLink(folder.getChildFile("Everything"), "/");

    auto manager = makeManager();
    EXPECT_NE(std::find(manager->list.begin(), manager->list.end(), pathOf(folder.getChildFile("Own.qvx"))),
              manager->list.end());
    std::set<std::string> syncedFiles;
    for (const auto& entry : manager->list)
    {
        if (realPathOf(entry).rfind(realPathOf(pathOf(synced)) + "/", 0) == 0)
        {
            EXPECT_TRUE(syncedFiles.insert(realPathOf(entry)).second) << entry << " lists a preset again";
        }
    }
    EXPECT_EQ(syncedFiles.size(), 200u);
}
} // namespace
