/*
 * Tests that a preset save writes only inside the preset folder, replaces the old file whole, and
 * on any failure leaves the files and the manager as they were. Each test starts from a folder
 * holding Warm.qvx with oldPreset, and a manager whose current preset is Warm with mix set to
 * 0.25. Outcomes are judged through the problems the manager reports, the folder's listing and the
 * manager's currentPath, label and listSize. Tests that need another user or another instance run
 * a manager in a child process through a ChildTask, which sends back JSON built by
 * ChildPresetInstance::describe.
 */
#include "plugin/PresetTestFixture.h"
#include "support/ScopedFileSizeLimit.h"

namespace
{
using namespace preset_test;

// Saving: inside the preset folder or not at all, and a failure leaves everything as it was.
class PresetSavingTest : public PresetManagerTest
{
protected:
    // The preset Warm.qvx holds before each test: a failed save must leave exactly these bytes.
    // Its mix of 0.75 differs from the 0.25 set below, so a save that did write shows.
    static constexpr const char* oldPreset = "Vornalt 2\n1\nmix\n0.75\n";

    void SetUp() override
    {
        PresetManagerTest::SetUp();
        writeFile(folder.getChildFile("Warm.qvx"), oldPreset);
        manager = makeManager();
        // Set directly rather than by a load, so that expectNothingChanged can check that a failed
        // save leaves the current preset and label alone.
        manager->currentPath = folder.getChildFile("Warm.qvx").getFullPathName().toStdString();
        manager->label = "Warm";
        set("mix", 0.25f);
    }

    // Absolute path of a name under the preset folder; names may hold sub-folders, as in
    // "Factory/Deep/Bright.qvx".
    std::string path(const char* name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }

    // Every file in the folder, hidden ones too, so that a temporary file left behind shows.
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        for (const auto& file :
             folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add(file.getRelativePathFrom(folder));
        // Case-sensitive sort, so comparisons with expected lists do not depend on the order the
        // directory is read in.
        names.sort(false);
        return names;
    }

    // What a failed save must leave: the old preset whole, no other file, the manager unchanged.
    void expectNothingChanged(const juce::StringArray& filesBefore, int listSize = 1)
    {
        EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
        EXPECT_EQ(filesInFolder(), filesBefore);
        EXPECT_EQ(manager->currentPath, path("Warm.qvx"));
        EXPECT_EQ(manager->label, "Warm");
        // Defaults to 1 because the folder holds only Warm.qvx; the permission test passes 2 for
        // Shared/Locked.qvx.
        EXPECT_EQ(manager->listSize, listSize);
    }

    std::unique_ptr<PresetManager> manager;
};

TEST_F(PresetSavingTest, ReplacesAnOldPresetWhole)
{
    EXPECT_TRUE(manager->savePresetInternal(path("Warm.qvx")));
    // The new text starts with the product line and then "5" where the old one had "1", so the
    // file was written anew from its start.
    EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")).find("Vornalt 2\n5\n"), 0u);
    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    // No temporary file stays beside the preset after a successful save.
    EXPECT_EQ(filesInFolder(), juce::StringArray("Warm.qvx"));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetSavingTest, PathsOutsideThePresetFolderAreRefused)
{
    ASSERT_TRUE(root.getChildFile("Elsewhere").createDirectory());
    // Link inside the preset folder that leads to Elsewhere, outside the tree.
    ASSERT_TRUE(root.getChildFile("Elsewhere").createSymbolicLink(folder.getChildFile("Link"), true));
    const auto filesBefore = filesInFolder();

    // Spelled out, "/../Escaped.qvx" leaves the folder; "/Link/../Escaped.qvx" stays inside by its
    // text, but once Link is followed it leads to root. Also: the folder's parent, the folder
    // itself, a tilde name that is not expanded, a relative name and an empty one.
    const std::string outside[] = {
        root.getChildFile("Outside.qvx").getFullPathName().toStdString(),
        folder.getFullPathName().toStdString() + "/../Escaped.qvx",
        folder.getFullPathName().toStdString() + "/Link/../Escaped.qvx",
        folder.getFullPathName().toStdString() + "/..",
        folder.getFullPathName().toStdString() + "/",
        "~evil.qvx",
        "relative.qvx",
        "",
    };

    for (const auto& target : outside)
    {
        // Cleared for each target, so that the single problem expected belongs to this target.
        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(target)) << target;
        ASSERT_EQ(problems.size(), 1u) << target;
        EXPECT_TRUE(problems[0].endsWith("Presets are saved in the preset folder and its sub-folders.")) << target;
        expectNothingChanged(filesBefore);
    }

    // Elsewhere stays empty, so no write went through the link.
    EXPECT_EQ(root.getChildFile("Elsewhere").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE(root.getChildFile("Outside.qvx").exists());
    // Where "/../Escaped.qvx" would land.
    EXPECT_FALSE(root.getChildFile("Quorin Audio/presets/Escaped.qvx").exists());
    // Where "/Link/../Escaped.qvx" would land once Link is followed.
    EXPECT_FALSE(root.getChildFile("Escaped.qvx").exists());
    // A relative name would be written in the working directory.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative.qvx").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("~evil.qvx").exists());
}

TEST_F(PresetSavingTest, SubFoldersArePartOfThePresetFolder)
{
    ASSERT_TRUE(folder.getChildFile("Factory/Deep").createDirectory());
    EXPECT_TRUE(manager->savePresetInternal(path("Factory/Deep/Bright.qvx")));
    // The ".." stays inside the tree, so this is accepted and lands at folder/Dark.qvx.
    EXPECT_TRUE(manager->savePresetInternal(folder.getFullPathName().toStdString() + "/Factory/../Dark.qvx"));
    EXPECT_TRUE(folder.getChildFile("Factory/Deep/Bright.qvx").existsAsFile());
    EXPECT_TRUE(folder.getChildFile("Dark.qvx").existsAsFile());
    // Warm, Bright and Dark: the list counts presets in sub-folders too.
    EXPECT_EQ(manager->listSize, 3);
}

TEST_F(PresetSavingTest, WriteErrorsLeaveTheOldPresetAndAreReported)
{
    const auto filesBefore = filesInFolder();
    // A parent folder that does not exist gives ENOENT. A 304-character name, past the 255-byte
    // name limit of common Linux file systems, gives ENAMETOOLONG.
    const std::pair<std::string, juce::String> failures[] = {
        {path("Missing Folder/New.qvx"), systemMessage(ENOENT)},
        {path((std::string(300, 'n') + ".qvx").c_str()), systemMessage(ENAMETOOLONG)},
    };

    for (const auto& [target, reason] : failures)
    {
        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(target));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems[0].startsWith("Could not save \"")) << problems[0];
        EXPECT_TRUE(problems[0].endsWith(". " + reason + ".")) << problems[0];
        expectNothingChanged(filesBefore);
    }
}

TEST_F(PresetSavingTest, AFullDiskLeavesTheOldPresetAndIsReported)
{
    // The write stops half-way, as on a full disk.
    const auto filesBefore = filesInFolder();
    // Covers both replacing an existing preset and creating a new one.
    for (const char* name : {"Warm.qvx", "New.qvx"})
    {
        problems.clear();
        bool saved = true;
        {
            // The braces end the limit before the checks run. At 20 bytes the write stops short of
            // a whole preset, and the system reports EFBIG.
            const test::ScopedFileSizeLimit limit(20);
            saved = manager->savePresetInternal(path(name));
        }

        EXPECT_FALSE(saved) << name;
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0], "Could not save \"" + juce::String(name) + "\". " + systemMessage(EFBIG) + ".");
        expectNothingChanged(filesBefore);
    }
}

// Arguments: the preset folder, the current preset, then the files to save, one after the other.
const test::ChildTask savePresetsWithoutRoot{
    "save-presets-without-root", test::ChildTaskUser::withoutRoot,
    [](const std::vector<std::string>& arguments)
    {
        // The label is derived from the path of the current preset, as a real instance would show
        // it.
        ChildPresetInstance instance(arguments.at(0));
        instance.manager.currentPath = arguments.at(1);
        instance.manager.label = instance.manager.getLabelText(arguments.at(1));
        juce::Array<juce::var> saves;
        for (size_t i = 2; i < arguments.size(); ++i)
            saves.add(instance.describe(instance.manager.savePresetInternal(arguments[i])));
        return juce::JSON::toString(saves).toStdString();
    }};

TEST_F(PresetSavingTest, WithoutWritePermissionTheOldPresetStays)
{
    // A folder only its owner may change, holding a preset anyone may write (but not replace), and
    // a folder anyone may change, holding a preset nobody may write.
    ASSERT_TRUE(folder.getChildFile("Shared").createDirectory());
    writeFile(folder.getChildFile("Shared/Locked.qvx"), oldPreset);
    // Nobody may write Locked.qvx, though its folder, Shared, may be changed by anyone.
    ASSERT_EQ(::chmod(folder.getChildFile("Shared/Locked.qvx").getFullPathName().toRawUTF8(), 0444), 0);
    // Anyone may write Warm.qvx in place, but its folder (0555 below) lets nobody create, rename
    // or remove an entry in it.
    ASSERT_EQ(::chmod(folder.getChildFile("Warm.qvx").getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_EQ(::chmod(folder.getChildFile("Shared").getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    // Relisted so that listSize counts Shared/Locked.qvx too, which is why the expected size is 2.
    manager->createList();
    const auto filesBefore = filesInFolder();

    const char* names[] = {"Warm.qvx", "New.qvx", "Shared/Locked.qvx"};
    std::vector<std::string> arguments{folder.getFullPathName().toStdString(), path("Warm.qvx")};
    for (const char* name : names)
        arguments.push_back(path(name));
    const auto outcome = test::runChildTask(savePresetsWithoutRoot, arguments);
    // Restored before any assertion can return, so that TearDown can still delete the folder.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    // A child that kept root is not bound by the modes, so the test says nothing and is skipped.
    if (outcome.rootKept)
        GTEST_SKIP() << outcome.failure;
    ASSERT_EQ(outcome.failure, "");

    const auto saves = juce::JSON::parse(outcome.report);
    ASSERT_EQ(saves.size(), 3);
    for (int i = 0; i < saves.size(); ++i)
    {
        const auto& save = saves[i];
        const auto reported = problemsOf(save);
        EXPECT_FALSE(save["done"]) << names[i];
        ASSERT_EQ(reported.size(), 1u) << names[i];
        // Each of the three saves fails with EACCES, and the child's manager keeps Warm as current
        // preset and label.
        EXPECT_TRUE(juce::String(reported[0]).endsWith(". " + systemMessage(EACCES) + ".")) << reported[0];
        EXPECT_EQ(save["current"].toString().toStdString(), path("Warm.qvx")) << names[i];
        EXPECT_EQ(save["label"].toString().toStdString(), "Warm") << names[i];
    }
    EXPECT_EQ(readFile(folder.getChildFile("Shared/Locked.qvx")), oldPreset);
    expectNothingChanged(filesBefore, 2);
}

// Arguments: the preset folder, the file to save, how many times, then "id=value" settings.
const test::ChildTask savePresetRepeatedly{
    "save-preset-repeatedly", test::ChildTaskUser::asStarted,
    [](const std::vector<std::string>& arguments)
    {
        ChildPresetInstance instance(arguments.at(0));
        instance.set({arguments.begin() + 3, arguments.end()});
        int failedSaves = 0;
        // Saves the given number of times; done is true only when every save succeeded.
        for (int save = std::stoi(arguments.at(2)); save > 0; --save)
            failedSaves += instance.manager.savePresetInternal(arguments[1]) ? 0 : 1;
        return juce::JSON::toString(instance.describe(failedSaves == 0)).toStdString();
    }};

TEST_F(PresetSavingTest, TwoWritersOfOneNameLeaveOneWholePreset)
{
    // Two instances in two hosts, with different settings whose presets differ in length too, save
    // the same name again and again, while a third instance reads the file and scans the folder.
    const auto target = path("Same.qvx");
    const std::vector<std::string> firstSettings{"mix=0.25"}, secondSettings{"mix=0.123456", "freq=0.654321"};
    const auto writer = [&](int saves, const std::vector<std::string>& settings)
    {
        std::vector<std::string> arguments{folder.getFullPathName().toStdString(), target, std::to_string(saves)};
        arguments.insert(arguments.end(), settings.begin(), settings.end());
        return arguments;
    };

    // One save each first records each writer's whole text. Their lengths differ, so a file mixing
    // both, such as the shorter text over the longer one, matches neither.
    ASSERT_EQ(test::runChildTask(savePresetRepeatedly, writer(1, firstSettings)).failure, "");
    const auto firstText = readFile(folder.getChildFile("Same.qvx"));
    ASSERT_EQ(test::runChildTask(savePresetRepeatedly, writer(1, secondSettings)).failure, "");
    const auto secondText = readFile(folder.getChildFile("Same.qvx"));
    ASSERT_NE(firstText.size(), secondText.size());

    test::ChildTaskProcess firstWriter(savePresetRepeatedly, writer(100, firstSettings));
    test::ChildTaskProcess secondWriter(savePresetRepeatedly, writer(100, secondSettings));

    // A third manager with no problem callback, used only to list the folder while the writers
    // run.
    PresetManager scanner(state, folder, product, "qvx");
    int reads = 0, mixedReads = 0, strayListings = 0;
    while (firstWriter.isRunning() || secondWriter.isRunning())
    {
        const auto text = readFile(folder.getChildFile("Same.qvx"));
        ++reads;
        // A read that equals neither whole text saw a save half-done.
        mixedReads += (text == firstText || text == secondText) ? 0 : 1;

        // Same.qvx and Warm.qvx, never a temporary file.
        scanner.createList();
        // Any count other than Same.qvx and Warm.qvx means a temporary file showed up in the list.
        strayListings += scanner.listSize == 2 ? 0 : 1;
    }

    for (auto* writerProcess : {&firstWriter, &secondWriter})
    {
        const auto outcome = writerProcess->finish();
        ASSERT_EQ(outcome.failure, "");
        const auto saving = juce::JSON::parse(outcome.report);
        EXPECT_TRUE(saving["done"]);
        EXPECT_EQ(problemsOf(saving), std::vector<std::string>{});
    }
    EXPECT_EQ(mixedReads, 0) << "of " << reads << " reads";
    EXPECT_EQ(strayListings, 0);
    const auto finalText = readFile(folder.getChildFile("Same.qvx"));
    EXPECT_TRUE(finalText == firstText || finalText == secondText);
    // After both writers, only the two presets remain and no temporary file is left.
    EXPECT_EQ(filesInFolder(), juce::StringArray({"Same.qvx", "Warm.qvx"}));
}

TEST_F(PresetSavingTest, ASaveRemovesStaleLeftoversOfKilledSavesAndNothingElse)
{
    const auto stale = std::chrono::system_clock::now() - std::chrono::hours(2);
    const auto makeOld = [&](const juce::File& file)
    {
        const timespec times[2] = {{std::chrono::system_clock::to_time_t(stale), 0},
                                   {std::chrono::system_clock::to_time_t(stale), 0}};
        // AT_SYMLINK_NOFOLLOW changes the times of a link itself, not of what it leads to.
        ASSERT_EQ(::utimensat(AT_FDCWD, pathOf(file).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file.getFullPathName();
    };

    // Only names of exactly ".save-", sixteen lowercase hex digits and ".tmp", two hours old, are
    // removed. The kept names differ in case, digits, suffix, prefix or length.
    const char* removed[] = {".save-0123456789abcdef.tmp", ".save-00000000ffffffff.tmp"};
    const char* keptStale[] = {".save-0123456789ABCDEF.tmp", ".save-notours.tmp", ".save-0123456789abcdef.tmp.keep",
                               "x.save-0123456789abcdef.tmp", ".save-0123456789abcde.tmp"};
    for (const char* name : removed)
        writeFile(folder.getChildFile(name), "Vornalt 2\n");
    for (const char* name : keptStale)
        writeFile(folder.getChildFile(name), "kept");
    // Fresh, so it is taken for a save running in another instance and kept.
    writeFile(folder.getChildFile(".save-aaaaaaaaaaaaaaaa.tmp"), "a save running now in another instance");
    // A directory, a link and a file in a sub-folder carry a matching name and are made old, yet
    // all are kept.
    ASSERT_TRUE(folder.getChildFile(".save-bbbbbbbbbbbbbbbb.tmp").createDirectory());
    writeFile(root.getChildFile("Elsewhere.txt"), "kept");
    makeLink(folder.getChildFile(".save-cccccccccccccccc.tmp"), pathOf(root.getChildFile("Elsewhere.txt")));
    writeFile(folder.getChildFile("Sub/.save-dddddddddddddddd.tmp"), "another folder");
    for (const char* name : removed)
        makeOld(folder.getChildFile(name));
    for (const char* name : keptStale)
        makeOld(folder.getChildFile(name));
    for (const char* name :
         {".save-bbbbbbbbbbbbbbbb.tmp", ".save-cccccccccccccccc.tmp", "Sub/.save-dddddddddddddddd.tmp"})
        makeOld(folder.getChildFile(name));
    // Made old as well, so that the link's target is kept for being outside the folder, not for
    // its age.
    makeOld(root.getChildFile("Elsewhere.txt"));

    // The listing before the save, less the removed names; Warm.qvx is rewritten under its own
    // name.
    auto expected = filesInFolder();
    for (const char* name : removed)
        expected.removeString(name);

    EXPECT_TRUE(manager->savePresetInternal(path("Warm.qvx")));
    EXPECT_EQ(filesInFolder(), expected);
    EXPECT_EQ(readFile(root.getChildFile("Elsewhere.txt")), "kept");
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetSavingTest, TwoWritersRemoveTheSameStaleLeftoversWithoutAProblem)
{
    // Both instances find the same leftovers, and each removes what the other has not yet: a file
    // that is gone by the time it is removed is no problem for either save.
    const auto stale = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - std::chrono::hours(2));
    for (int leftover = 0; leftover < 200; ++leftover)
    {
        char name[40];
        // For example, leftover 26 gives ".save-000000000000001a.tmp", a name a save removes once
        // it is old.
        std::snprintf(name, sizeof(name), ".save-%016x.tmp", leftover);
        writeFile(folder.getChildFile(name), "Vornalt 2\n");
        const timespec times[2] = {{stale, 0}, {stale, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }

    const auto writer = [&](const char* mix) {
        // Twenty saves each, with different mix values.
        return std::vector<std::string>{folder.getFullPathName().toStdString(), path("Same.qvx"), "20", mix};
    };
    test::ChildTaskProcess first(savePresetRepeatedly, writer("mix=0.25"));
    test::ChildTaskProcess second(savePresetRepeatedly, writer("mix=0.5"));
    for (auto* writerProcess : {&first, &second})
    {
        const auto outcome = writerProcess->finish();
        ASSERT_EQ(outcome.failure, "");
        const auto saving = juce::JSON::parse(outcome.report);
        EXPECT_TRUE(saving["done"]);
        EXPECT_EQ(problemsOf(saving), std::vector<std::string>{});
    }
    // All 200 leftovers are gone and no writer left a temporary file.
    EXPECT_EQ(filesInFolder(), juce::StringArray({"Same.qvx", "Warm.qvx"}));
}
} // namespace
