#include "plugin/PresetTestFixture.h"

namespace
{
using namespace preset_test;

TEST_F(PresetManagerTest, FilesThatCannotBeReadChangeNothingAndAreReported)
{
    const auto fifo = folder.getChildFile("Pipe.qvx");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(folder.getChildFile("Folder.qvx").createDirectory());

    const std::pair<const char*, juce::String> cases[] = {
        {"Missing.qvx", "Could not load \"Missing.qvx\". " + systemMessage(ENOENT) + "."},
        {"Folder.qvx", "Could not load \"Folder.qvx\". It is not a file."},
        // Not opened for a writer that never comes.
        {"Pipe.qvx", "Could not load \"Pipe.qvx\". It is not a file."},
    };

    auto manager = makeManager();
    manager->currentPath = "/somewhere/Current.qvx";
    for (const auto& [name, expected] : cases)
    {
        setAllAwayFromDefaults();
        const auto before = allValues();
        problems.clear();

        EXPECT_FALSE(manager->loadPresetInternal(folder.getChildFile(name).getFullPathName().toStdString())) << name;

        EXPECT_EQ(allValues(), before) << name;
        EXPECT_EQ(manager->label, "Default") << name;
        EXPECT_EQ(manager->currentPath, "/somewhere/Current.qvx") << name;
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0], expected) << name;
    }
}

// Arguments: the preset folder, the file to load. The mix parameter is at 0.9 before.
const test::ChildTask loadPresetWithoutRoot{"load-preset-without-root", test::ChildTaskUser::withoutRoot,
                                            [](const std::vector<std::string>& arguments)
                                            {
                                                ChildPresetInstance instance(arguments.at(0));
                                                instance.set({"mix=0.9"});
                                                const bool loaded =
                                                    instance.manager.loadPresetInternal(arguments.at(1));
                                                return juce::JSON::toString(instance.describe(loaded)).toStdString();
                                            }};

TEST_F(PresetManagerTest, FileWithoutReadPermissionChangesNothingAndIsReported)
{
    const auto file = folder.getChildFile("Private.qvx");
    writeFile(file, "Vornalt 2\n1\nmix\n0.25\n");
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0000), 0);

    const auto outcome = test::runChildTask(
        loadPresetWithoutRoot, {folder.getFullPathName().toStdString(), file.getFullPathName().toStdString()});
    if (outcome.rootKept)
        GTEST_SKIP() << outcome.failure;
    ASSERT_EQ(outcome.failure, "");

    const auto load = juce::JSON::parse(outcome.report);
    EXPECT_FALSE(load["done"]);
    EXPECT_FLOAT_EQ(load["mix"], 0.9f);
    EXPECT_EQ(load["label"].toString().toStdString(), "Default");
    EXPECT_EQ(problemsOf(load), std::vector<std::string>{
                                    ("Could not load \"Private.qvx\". " + systemMessage(EACCES) + ".").toStdString()});
}

// Bytes this process has read through the system so far, whatever the file.
long long bytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;)
    {
        long long count = 0;
        io >> count;
        if (key == "rchar:")
            return count;
    }
    return -1;
}

TEST_F(PresetManagerTest, FileFarLargerThanAnyPresetIsRefusedUnread)
{
    // 100 MB that take no room on the disk: a valid start, then a hole.
    const auto file = folder.getChildFile("Huge.qvx");
    writeFile(file, "Vornalt 2\n1\nmix\n0.25\n");
    ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    set("mix", 0.9f);
    auto manager = makeManager();
    const auto readBefore = bytesReadByThisProcess();
    ASSERT_GE(readBefore, 0) << "/proc/self/io is not readable";

    EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString()));

    EXPECT_LT(bytesReadByThisProcess() - readBefore, 64 * 1024);
    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(manager->label, "Default");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "Could not load \"Huge.qvx\". It is far too large to be a preset.");
}

TEST_F(PresetManagerTest, SizeLimitLeavesRoomForAnyPreset)
{
    // A real preset of this plug-in's 125 parameters is a few kilobytes.
    std::string atTheLimit = "Vornalt 2\n1\nmix\n0.25\n";
    atTheLimit.resize(PresetManager::maxPresetFileSize, '\n');
    const auto file = folder.getChildFile("Limit.qvx");
    auto manager = makeManager();

    writeFile(file, atTheLimit);
    EXPECT_TRUE(manager->loadPresetInternal(file.getFullPathName().toStdString()));
    EXPECT_FLOAT_EQ(value("mix"), 0.25f);

    writeFile(file, atTheLimit + "\n");
    set("mix", 0.9f);
    EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString()));
    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(PresetManagerTest, SaveDialogResultIsWrittenOnTheMessageThread)
{
    auto manager = makeManager();
    manager->handleSaveDialogResult(folder.getChildFile("Posted.qvx"));
    EXPECT_FALSE(folder.getChildFile("Posted.qvx").exists());

    runMessageLoop();

    EXPECT_TRUE(folder.getChildFile("Posted.qvx").existsAsFile());
    EXPECT_EQ(manager->label, "Posted");
    EXPECT_EQ(manager->currentPath, folder.getChildFile("Posted.qvx").getFullPathName().toStdString());
}

TEST_F(PresetManagerTest, LoadDialogResultIsReadOnTheMessageThreadAndFromOutsideTheListLeavesNothingCurrent)
{
    const auto file = root.getChildFile("Outside.qvx");
    writeFile(file, "Vornalt 2\n1\nmix\n0.25\n");
    auto manager = makeManager();
    manager->currentPath = "/somewhere/Current.qvx";

    manager->handleLoadDialogResult(file);
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_EQ(manager->label, "Outside");
    EXPECT_TRUE(manager->currentPath.empty());

    manager->handleLoadDialogResult(juce::File());
    runMessageLoop();
    EXPECT_EQ(manager->label, "Outside");
}

TEST_F(PresetManagerTest, NothingHappensWhenTheManagerIsGoneBeforeThePostedStep)
{
    const auto presetFile = folder.getChildFile("Existing.qvx");
    writeFile(presetFile, "Vornalt 2\n1\nmix\n0.25\n");
    set("mix", 0.9f);

    auto manager = makeManager();
    manager->handleLoadDialogResult(presetFile);
    manager->handleSaveDialogResult(folder.getChildFile("Late.qvx"));
    manager.reset();
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_FALSE(folder.getChildFile("Late.qvx").exists());
}

TEST(PlatformPresetFolder, FollowsTheUsersDataFolder)
{
#if JUCE_LINUX || JUCE_BSD
    const test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME");
    const auto defaultFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                   .getChildFile(".local/share/Quorin Audio/presets/Vornalt 2");

    dataHome.set("/data/home");
    EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2").getFullPathName(),
              "/data/home/Quorin Audio/presets/Vornalt 2");

    for (const char* ignored : {"", "relative/path"})
    {
        dataHome.set(ignored);
        EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"), defaultFolder) << ignored;
    }

    dataHome.unset();
    EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"), defaultFolder);

    test::TestProcessor processor{makeLayout()};
    dataHome.set("/data/home");
    PresetManager manager(processor.state, product, "Quorin Audio", "qvx");
    EXPECT_EQ(manager.getPresetFolder(), "/data/home/Quorin Audio/presets/Vornalt 2/");
#else
    GTEST_SKIP() << "the user data folder applies to Linux";
#endif
}
} // namespace
