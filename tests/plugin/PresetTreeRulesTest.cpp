/*
 * Tests how PresetManager treats symbolic links in the preset folder, using the fixture's folder,
 * a separate synced folder and makeLink. When listing presets the manager follows links to
 * folders, but lists each real file only once and under a path inside the preset folder. A save
 * may go through a link to a folder or to a file, but it is refused and reported when the path
 * leaves the tree or the link's target is missing. A preset picked at its real location is mapped
 * back to its entry in the list.
 */
#include "plugin/PresetTestFixture.h"

namespace
{
using namespace preset_test;

TEST_F(PresetLinksTest, FoldersReachedThroughLinksArePartOfTheTreeAndListedOnce)
{
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    writeFile(folder.getChildFile("More/Deep.qvx"), "Vornalt 2\n1\nmix\n0.2\n");
    writeFile(synced.getChildFile("Synced.qvx"), "Vornalt 2\n1\nmix\n0.3\n");
    writeFile(synced.getChildFile("Sub/Nested.qvx"), "Vornalt 2\n1\nmix\n0.4\n");

    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    makeLink(folder.getChildFile("Cloud Again"), "../../../Sync/presets"); // a second way to the same folder
    makeLink(folder.getChildFile("More Again"), "More");                   // a folder the tree holds already
    makeLink(folder.getChildFile("More/Up"), "..");                        // the folder above
    makeLink(synced.getChildFile("Back"), pathOf(folder));                 // from the linked folder back in
    makeLink(synced.getChildFile("Sub/Round"), pathOf(synced));            // round inside the linked folder
    // A link to a folder that does not exist must add no entries and no problems.
    makeLink(folder.getChildFile("Gone"), pathOf(root.getChildFile("Missing")));

    // The list is checked right after construction, with no rescan call.
    auto manager = makeManager();

    // Each preset once, under the preset folder as the user sees it; the tree's own under their own path.
    std::map<std::string, std::string> listedAs;
    for (const auto& entry : manager->list)
    {
        // realPathOf resolves links, so two entries that reach one file collide in the map and
        // fail this check.
        EXPECT_TRUE(listedAs.emplace(realPathOf(entry), entry).second) << entry << " lists a preset again";
        EXPECT_EQ(entry.rfind(pathOf(folder) + "/", 0), 0u) << entry;
    }
    // Four presets in spite of the loops: More Again, More/Up, Back and Sub/Round all lead to
    // folders the tree reaches already.
    EXPECT_EQ(manager->listSize, 4);
    EXPECT_EQ(listedAs[realPathOf(pathOf(folder.getChildFile("Own.qvx")))], pathOf(folder.getChildFile("Own.qvx")));
    EXPECT_EQ(listedAs[realPathOf(pathOf(folder.getChildFile("More/Deep.qvx")))],
              pathOf(folder.getChildFile("More/Deep.qvx")));
    const auto syncedEntry = listedAs[realPathOf(pathOf(synced.getChildFile("Synced.qvx")))];
    // Either Cloud link may be the one listed, so the test takes the folder of whichever was, and
    // requires the nested preset under that same link.
    const auto linkedFolder = syncedEntry.substr(0, syncedEntry.rfind('/'));
    EXPECT_TRUE(linkedFolder == pathOf(folder.getChildFile("Cloud")) ||
                linkedFolder == pathOf(folder.getChildFile("Cloud Again")))
        << syncedEntry;
    EXPECT_EQ(listedAs[realPathOf(pathOf(synced.getChildFile("Sub/Nested.qvx")))], linkedFolder + "/Sub/Nested.qvx");

    // Next steps through all of them, the linked ones included.
    std::set<long> loaded;
    // Each preset sets mix to its own tenth, so mix times ten, rounded, shows which file loaded,
    // and listSize presses must reach all four.
    for (int press = 0; press < manager->listSize; ++press)
    {
        manager->loadNextPreset();
        loaded.insert(std::lround(value("mix") * 10.0f));
    }
    EXPECT_EQ(loaded, (std::set<long>{1, 2, 3, 4}));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetLinksTest, SavesGoIntoAFolderReachedThroughALink)
{
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    auto manager = makeManager();

    const auto cloud = folder.getChildFile("Cloud");
    // The target gains the .qvx extension and keeps the path through the link rather than the path
    // it resolves to.
    const auto target = manager->resolveSaveTarget(cloud, cloud.getChildFile("New"));
    EXPECT_TRUE(target.refusal.isEmpty()) << target.refusal;
    ASSERT_EQ(target.file, cloud.getChildFile("New.qvx"));

    EXPECT_TRUE(manager->savePresetInternal(pathOf(target.file)));
    // The file lands in the synced folder, while currentPath and the list keep the path through
    // the link.
    EXPECT_TRUE(synced.getChildFile("New.qvx").existsAsFile());
    EXPECT_EQ(manager->currentPath, pathOf(target.file));
    EXPECT_EQ(manager->list, std::vector<std::string>{pathOf(target.file)});
    EXPECT_TRUE(problems.empty());

    // A ".." behind the link climbs from where the link leads, out of the tree: still refused.
    EXPECT_FALSE(manager->savePresetInternal(pathOf(cloud) + "/../Escaped.qvx"));
    // Both places the ".." could lead are checked: above the link's target and beside the link.
    EXPECT_FALSE(root.getChildFile("Sync/Escaped.qvx").exists());
    EXPECT_FALSE(folder.getChildFile("Escaped.qvx").exists());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "Could not save \"Escaped.qvx\". Presets are saved in the preset folder and its sub-folders.");
}

TEST_F(PresetLinksTest, SavingOverALinkedPresetWritesWhereItLeadsAndKeepsTheLink)
{
    const std::string oldPreset = "Vornalt 2\n1\nmix\n0.75\n";
    writeFile(folder.getChildFile("Factory/Bright Original.qvx"), oldPreset);
    writeFile(synced.getChildFile("Warm.qvx"), oldPreset);

    struct Case
    {
        const char* name;
        std::string leadsTo;
        juce::File writtenFile;
    };
    // Three links to files: an absolute one into synced, a relative one inside the tree, and one
    // whose target is itself the Warm.qvx link.
    const Case cases[] = {
        {"Warm.qvx", pathOf(synced.getChildFile("Warm.qvx")), synced.getChildFile("Warm.qvx")},
        {"Bright.qvx", "Factory/Bright Original.qvx", folder.getChildFile("Factory/Bright Original.qvx")},
        {"Chain.qvx", "Warm.qvx", synced.getChildFile("Warm.qvx")}, // a link to a link
    };
    for (const auto& [name, leadsTo, writtenFile] : cases)
        makeLink(folder.getChildFile(name), leadsTo);

    auto manager = makeManager();
    set("mix", 0.25f);
    for (const auto& [name, leadsTo, writtenFile] : cases)
    {
        // The old content is written again before each save because Warm.qvx and Chain.qvx end at
        // the same file.
        writeFile(writtenFile, oldPreset);
        const auto link = folder.getChildFile(name);

        EXPECT_TRUE(manager->savePresetInternal(pathOf(link))) << name;

        // The save must write through the link, leaving it a link with the same target text rather
        // than replacing it with a plain file.
        EXPECT_TRUE(isLink(link)) << name;
        EXPECT_EQ(link.getNativeLinkedTarget().toStdString(), leadsTo) << name;
        EXPECT_EQ(readFile(writtenFile).find("Vornalt 2\n5\n"), 0u) << name;
        EXPECT_NE(readFile(writtenFile).find("\nmix\n0.25\n"), std::string::npos) << name;
        // No file left by the save may remain, either beside the link or beside the file that was
        // written.
        EXPECT_EQ(leftoverSaveFiles(folder) + leftoverSaveFiles(writtenFile.getParentDirectory()), 0) << name;
        // The label is the link's name, so "Bright", not the "Bright Original" it leads to.
        EXPECT_EQ(manager->label + ".qvx", name);
    }
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetLinksTest, ALinkThatLeadsNowhereIsNotSavedOverAndIsReported)
{
    const auto missingFolder = root.getChildFile("Unplugged/Drive/Lost.qvx");
    const auto missingFile = synced.getChildFile("Lost.qvx");
    // One target lies under folders that do not exist; the other's folder exists but the file does
    // not.
    makeLink(folder.getChildFile("Lost.qvx"), pathOf(missingFolder));
    makeLink(folder.getChildFile("Also Lost.qvx"), pathOf(missingFile));
    auto manager = makeManager();
    manager->label = "Warm";

    for (const auto& [name, leadsTo] :
         {std::pair<const char*, juce::File>{"Lost.qvx", missingFolder}, {"Also Lost.qvx", missingFile}})
    {
        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(pathOf(folder.getChildFile(name)))) << name;

        EXPECT_TRUE(isLink(folder.getChildFile(name))) << name;
        // A refused save must not create the target it points to.
        EXPECT_FALSE(leadsTo.exists()) << name;
        EXPECT_EQ(leftoverSaveFiles(folder), 0);
        EXPECT_EQ(manager->label, "Warm");
        EXPECT_TRUE(manager->currentPath.empty());
        ASSERT_EQ(problems.size(), 1u) << name;
        // The message names the link by its file name and gives the full path of the missing
        // target.
        EXPECT_EQ(problems[0], "Could not save \"" + juce::String(name) + "\". It is a link to \"" +
                                   leadsTo.getFullPathName() + "\", which is missing.");
    }
}

TEST_F(PresetLinksTest, APresetChosenWhereALinkLeadsIsItsEntryInTheList)
{
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    writeFile(synced.getChildFile("Synced.qvx"), "Vornalt 2\n1\nmix\n0.3\n");
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    auto manager = makeManager();
    ASSERT_EQ(manager->listSize, 2);

    // Chosen in the load dialog by the folder the link leads to, not through the link.
    manager->handleLoadDialogResult(synced.getChildFile("Synced.qvx"));
    // The checks come after a run of the message loop, so any work the handler posts to it has
    // already happened.
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.3f);
    EXPECT_EQ(manager->currentPath, pathOf(folder.getChildFile("Cloud/Synced.qvx")));
}
} // namespace
