#include "plugin/PresetManager.h"
#include "support/FileDialogs.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestProcessor.h"

#include "support/Display.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <map>
#include <optional>
#include <random>
#include <sstream>

namespace
{
const std::string product = "Vornalt 2";

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>("gain", "Gain",
                                                           juce::NormalisableRange<float>(-24.0f, 24.0f), 0.0f));
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        "freq", "Freq", juce::NormalisableRange<float>(20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f));
    layout.add(
        std::make_unique<juce::AudioParameterFloat>("mix", "Mix", juce::NormalisableRange<float>(0.0f, 1.0f), 1.0f));
    layout.add(std::make_unique<juce::AudioParameterBool>("^filterBypass0", "Bypass", false));
    layout.add(std::make_unique<juce::AudioParameterChoice>("mode", "Mode", juce::StringArray{"a", "b", "c"}, 1));
    return layout;
}

std::string readFile(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

void runMessageLoop()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ctest runs test cases in parallel processes: each needs a folder of
        // its own, which a name checked for existence cannot guarantee.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("preset-manager-test-" + juce::Uuid().toString());
        folder = root.getChildFile("Quorin Audio/presets/Vornalt 2");
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    std::unique_ptr<PresetManager> makeManager()
    {
        return std::make_unique<PresetManager>(state, folder, product, "qvx");
    }

    float value(const char* id) { return state.getParameter(id)->getValue(); }
    void set(const char* id, float normalised) { state.getParameter(id)->setValueNotifyingHost(normalised); }

    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            values[dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID] = parameter->getValue();
        return values;
    }

    void setAllAwayFromDefaults()
    {
        set("gain", 0.1f);
        set("freq", 0.9f);
        set("mix", 0.3f);
        set("^filterBypass0", 1.0f);
        set("mode", 1.0f);
    }

    test::TestProcessor processor{makeLayout()};
    juce::AudioProcessorValueTreeState& state = processor.state;
    juce::File root, folder;
};

//==============================================================================
TEST_F(PresetManagerTest, WritesTheFileByteForByte)
{
    set("gain", 0.5f);
    set("freq", 1.0f);
    set("mix", 0.0000123f);
    set("^filterBypass0", 1.0f);
    set("mode", 0.0f);

    auto manager = makeManager();
    const auto file = folder.getChildFile("Warm Tape.qvx");
    manager->savePresetInternal(file.getFullPathName().toStdString());

    EXPECT_EQ(readFile(file), "Vornalt 2\n5\n"
                              "gain\n0.5\n"
                              "freq\n1\n"
                              "mix\n1.23e-05\n"
                              "^filterBypass0\n1\n"
                              "mode\n0\n");
    EXPECT_EQ(manager->label, "Warm Tape");
    EXPECT_EQ(manager->currentPath, file.getFullPathName().toStdString());
    ASSERT_EQ(manager->listSize, 1);
    EXPECT_EQ(manager->list[0], file.getFullPathName().toStdString());
}

TEST_F(PresetManagerTest, SaveThenLoadRestoresEveryParameter)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto manager = makeManager();
    const auto path = folder.getChildFile("Round Trip.qvx").getFullPathName().toStdString();

    for (int run = 0; run < 20; ++run)
    {
        for (auto* parameter : processor.getParameters())
        {
            // A value the parameter can hold: bools and choices snap to their steps.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged->setValueNotifyingHost(ranged->convertTo0to1(ranged->convertFrom0to1(unit(random))));
        }
        const auto saved = allValues();

        manager->savePresetInternal(path);
        setAllAwayFromDefaults();
        manager->label = "Other";
        manager->loadPresetInternal(path);

        for (const auto& [id, expected] : saved)
            EXPECT_NEAR(value(id.toRawUTF8()), expected, 1e-5f) << id;
        EXPECT_EQ(manager->label, "Round Trip");
    }
}

TEST_F(PresetManagerTest, LoadResetsParametersMissingFromTheFileToTheirDefaults)
{
    const auto file = folder.getChildFile("Partial.qvx");
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\nunknownFromAnotherVersion\n0.9\nmode\n1\n");
    setAllAwayFromDefaults();

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_FLOAT_EQ(value("mode"), 1.0f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f);
    EXPECT_NEAR(value("freq"), state.getParameter("freq")->getDefaultValue(), 1e-6f);
    EXPECT_FLOAT_EQ(value("^filterBypass0"), 0.0f);
    EXPECT_EQ(manager->label, "Partial");
}

TEST_F(PresetManagerTest, LoadAppliesOnlyTheCountedPairsAndTheLastOfTwinIds)
{
    const auto file = folder.getChildFile("Twins.qvx");
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\n\n0.1\nmix\n0.75\ngain\n1\n");

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.75f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f); // fourth pair, beyond the count
}

TEST_F(PresetManagerTest, LoadOfAnEmptyPresetReturnsEverythingToDefaults)
{
    for (const std::string body :
         {"Vornalt 2\n0\n", "Vornalt 2\n", "Vornalt 2", "Vornalt 2\n-5\nmix\n0.1\n", "Vornalt 2\nno count\nmix\n0.1\n"})
    {
        const auto file = folder.getChildFile("Empty.qvx");
        writeFile(file, body);
        setAllAwayFromDefaults();

        auto manager = makeManager();
        manager->loadPresetInternal(file.getFullPathName().toStdString());

        EXPECT_FLOAT_EQ(value("mix"), 1.0f) << body;
        EXPECT_FLOAT_EQ(value("gain"), 0.5f) << body;
        EXPECT_EQ(manager->label, "Empty") << body;
    }
}

TEST_F(PresetManagerTest, FilesWithoutTheProductHeaderChangeNothing)
{
    std::string binary(4096, '\0');
    std::mt19937 random(3);
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"another product", "Other Plugin\n1\nmix\n0.5\n"},
        {"carriage return line ends", "Vornalt 2\r\n1\r\nmix\r\n0.5\r\n"},
        {"header with trailing space", "Vornalt 2 \n1\nmix\n0.5\n"},
        {"binary", binary},
        {"overlong first line", "Vornalt 2" + std::string(100000, 'x') + "\n1\nmix\n0.5\n"},
    };

    auto manager = makeManager();
    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile("Broken.qvx");
        writeFile(file, bytes);
        setAllAwayFromDefaults();
        const auto before = allValues();

        manager->loadPresetInternal(file.getFullPathName().toStdString());

        EXPECT_EQ(allValues(), before) << name;
        EXPECT_EQ(manager->label, "Default") << name;
    }

    manager->loadPresetInternal(folder.getChildFile("Missing.qvx").getFullPathName().toStdString());
    EXPECT_EQ(manager->label, "Default");
}

TEST_F(PresetManagerTest, ValueTextIsReadTheSameInEveryLocale)
{
    // Text that is no number reads 0; NaN and infinities, which a parameter cannot
    // hold, read 0 as well; numbers outside 0..1 are brought into it.
    const std::pair<std::string, float> cases[] = {
        {"0.5", 0.5f}, {" \t0.5", 0.5f}, {"+0.25", 0.25f}, {"5e-1", 0.5f}, {"1.23e-05", 1.23e-5f},
        {".5", 0.5f},  {"0.5abc", 0.5f}, {"0,5", 0.0f},    {"abc", 0.0f},  {"", 0.0f},
        {"nan", 0.0f}, {"-inf", 0.0f},   {"1e999", 0.0f},  {"-0.5", 0.0f}, {"2", 1.0f},
        {"1", 1.0f},   {"0", 0.0f},      {"+-0.5", 0.0f},
    };

    auto manager = makeManager();
    for (const auto& [text, expected] : cases)
    {
        const auto file = folder.getChildFile("Value.qvx");
        writeFile(file, "Vornalt 2\n1\nmix\n" + text + "\n");
        set("mix", 0.3f);
        manager->loadPresetInternal(file.getFullPathName().toStdString());
        EXPECT_FLOAT_EQ(value("mix"), expected) << '"' << text << '"';
    }
}

// Writes and reads decimal points whatever locale the host has set.
class PresetLocaleTest : public PresetManagerTest
{
protected:
    // Saves mix = 0.5, loads it back over 0.1 and returns the file's text.
    std::string roundTripHalf()
    {
        set("mix", 0.5f);
        auto manager = makeManager();
        const auto file = folder.getChildFile("Locale.qvx");
        manager->savePresetInternal(file.getFullPathName().toStdString());
        set("mix", 0.1f);
        manager->loadPresetInternal(file.getFullPathName().toStdString());
        return readFile(file);
    }
};

TEST_F(PresetLocaleTest, CommaDecimalStreamLocale)
{
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const auto text = roundTripHalf();
    std::locale::global(previous);

    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetLocaleTest, CommaDecimalCLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh generates it)";

    const auto text = roundTripHalf();
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetManagerTest, ParameterCountIsBoundedByTheFile)
{
    const char* counts[] = {"2000000000", "99999999999999999999999", "2147483648"};
    auto manager = makeManager();
    for (const auto* count : counts)
    {
        const auto file = folder.getChildFile("Count.qvx");
        writeFile(file, std::string("Vornalt 2\n") + count + "\nmix\n0.25\ngain\n1\n");
        manager->loadPresetInternal(file.getFullPathName().toStdString());

        EXPECT_FLOAT_EQ(value("mix"), 0.25f) << count;
        EXPECT_FLOAT_EQ(value("gain"), 1.0f) << count;
    }
}

TEST_F(PresetManagerTest, TruncatedPairLeavesItsParameterAtTheDefault)
{
    const auto file = folder.getChildFile("Cut.qvx");
    writeFile(file, "Vornalt 2\n5\nmix\n0.25\ngain");
    set("gain", 0.9f);

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f);
    EXPECT_EQ(manager->label, "Cut");
}

TEST_F(PresetManagerTest, HugeAndBinaryBodiesAreReadSafely)
{
    std::mt19937 random(11);
    std::string binary(8 * 1024 * 1024, '\0');
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    std::string manyLines;
    for (int i = 0; i < 200000; ++i)
        manyLines += "mix\n0.125\n";

    const std::pair<const char*, std::string> bodies[] = {
        {"binary body", "Vornalt 2\n3\n" + binary},
        {"one huge line", "Vornalt 2\n3\nmix\n" + std::string(16 * 1024 * 1024, '7') + "\ngain\n1\n"},
        {"many pairs", "Vornalt 2\n2000000000\n" + manyLines},
    };

    auto manager = makeManager();
    for (const auto& [name, body] : bodies)
    {
        const auto file = folder.getChildFile("Huge.qvx");
        writeFile(file, body);
        manager->loadPresetInternal(file.getFullPathName().toStdString());

        for (const auto& [id, normalised] : allValues())
        {
            EXPECT_GE(normalised, 0.0f) << name << ' ' << id;
            EXPECT_LE(normalised, 1.0f) << name << ' ' << id;
        }
        EXPECT_EQ(manager->label, "Huge") << name;
    }

    // The overlong value line reads as no number; the pair after it still applies.
    writeFile(folder.getChildFile("Huge.qvx"), bodies[1].second);
    manager->loadPresetInternal(folder.getChildFile("Huge.qvx").getFullPathName().toStdString());
    EXPECT_FLOAT_EQ(value("mix"), 0.0f);
    EXPECT_FLOAT_EQ(value("gain"), 1.0f);
}

//==============================================================================
TEST(PresetNames, SuffixAndLabelRules)
{
    test::TestProcessor processor{makeLayout()};
    PresetManager manager(processor.state, juce::File("/nonexistent-preset-folder"), product, "qvx");

    const std::pair<const char*, bool> suffixes[] = {{"Warm.qvx", true}, {"Warmqvx", true},      {"xqvx", true},
                                                     {"qvx", false},     {"ab", false},          {"Warm.QVX", false},
                                                     {".qvx", true},     {"Warm.qvx.txt", false}};
    for (const auto& [name, expected] : suffixes)
        EXPECT_EQ(manager.isCorrectSuffix(name), expected) << name;

    const std::pair<const char*, const char*> labels[] = {
        {"/presets/Warm Tape.qvx", "Warm Tape"},
        {"x.qvx", "x"},
        {".qvx", ""},
        {"qvx", ""},
        {"", ""},
        {"/presets/xqvx", ""},
        {"/presets/More/Deep.abc", "Deep"},
        {"/a.b/Name.qvx", "Name"},
    };
    for (const auto& [path, expected] : labels)
        EXPECT_EQ(manager.getLabelText(path), expected) << path;
}

//==============================================================================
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

TEST_F(PresetManagerTest, SaveThatCannotOpenItsFileOnlyMovesCurrentPath)
{
    writeFile(folder.getChildFile("a.qvx"), "Vornalt 2\n0\n");
    auto manager = makeManager();
    const auto unwritable = root.getChildFile("no such folder/x.qvx").getFullPathName().toStdString();

    manager->savePresetInternal(unwritable);

    EXPECT_EQ(manager->currentPath, unwritable);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_EQ(manager->listSize, 1);
    EXPECT_FALSE(root.getChildFile("no such folder").exists());
}

//==============================================================================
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

TEST(PresetStepping, EmptyListLoadsNothing)
{
    test::TestProcessor processor{makeLayout()};
    PresetManager manager(processor.state, juce::File("/nonexistent-preset-folder"), product, "qvx");
    manager.loadNextPreset();
    manager.loadPreviousPreset();
    EXPECT_TRUE(manager.currentPath.empty());
    EXPECT_EQ(manager.label, "Default");
}

//==============================================================================
TEST(PresetSaveTarget, TypedNameStaysInTheShownFolder)
{
    const juce::File shown("/home/user/presets");
    const std::pair<juce::File, std::optional<juce::File>> cases[] = {
        {shown.getChildFile("Warm"), shown.getChildFile("Warm.qvx")},
        {shown.getChildFile("Warm.qvx"), shown.getChildFile("Warm.qvx")},
        {shown.getChildFile("Warm.txt"), shown.getChildFile("Warm.txt.qvx")},
        {shown.getChildFile("../../etc/evil"), shown.getChildFile("evil.qvx")},
        {juce::File("/etc/passwd"), shown.getChildFile("passwd.qvx")},
        {shown.getChildFile("sub/dir/Name.qvx"), shown.getChildFile("Name.qvx")},
        {juce::File(), std::nullopt},
    };

    for (const auto& [chosen, expected] : cases)
    {
        const auto target = PresetManager::getSaveTarget(shown, chosen, "qvx");
        if (expected)
            EXPECT_EQ(target, *expected) << chosen.getFullPathName();
        else
            EXPECT_EQ(target, juce::File()) << chosen.getFullPathName();
    }

    EXPECT_EQ(PresetManager::getSaveTarget(juce::File::getSpecialLocation(juce::File::tempDirectory),
                                           juce::File::getSpecialLocation(juce::File::tempDirectory), "qvx"),
              juce::File());
}

TEST_F(PresetManagerTest, SaveDialogResultIsWrittenOnTheMessageThread)
{
    auto manager = makeManager();
    manager->handleSaveDialogResult(folder, folder.getChildFile("../Escaped"));
    EXPECT_FALSE(folder.getChildFile("Escaped.qvx").exists());

    runMessageLoop();

    EXPECT_TRUE(folder.getChildFile("Escaped.qvx").existsAsFile());
    EXPECT_FALSE(folder.getParentDirectory().getChildFile("Escaped.qvx").exists());
    EXPECT_EQ(manager->label, "Escaped");
    EXPECT_EQ(manager->currentPath, folder.getChildFile("Escaped.qvx").getFullPathName().toStdString());
}

TEST_F(PresetManagerTest, LoadDialogResultIsReadOnTheMessageThreadAndKeepsCurrentPath)
{
    const auto file = root.getChildFile("Outside.qvx");
    writeFile(file, "Vornalt 2\n1\nmix\n0.25\n");
    auto manager = makeManager();
    manager->currentPath = "/somewhere/Current.qvx";

    manager->handleLoadDialogResult(file);
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_EQ(manager->label, "Outside");
    EXPECT_EQ(manager->currentPath, "/somewhere/Current.qvx");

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
    manager->handleSaveDialogResult(folder, folder.getChildFile("Late"));
    manager.reset();
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_FALSE(folder.getChildFile("Late.qvx").exists());
}

//==============================================================================
// The dialogs themselves need a display: scripts/test.sh runs the tests under xvfb-run.
class PresetDialogTest : public PresetManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
        PresetManagerTest::SetUp();
    }

    static juce::Component* openDialog() { return test::openDialog(); }

    // Types a name into the open dialog and confirms it.
    void confirm(const juce::String& typedName)
    {
        ASSERT_TRUE(test::confirmOpenFileDialog(typedName));
        runMessageLoop();
    }
};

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

TEST_F(PresetDialogTest, NameTypedWithAPathIsSavedInTheShownFolder)
{
    auto manager = makeManager();
    manager->save();
    confirm("../Escaped");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(folder.getChildFile("Escaped.qvx").existsAsFile());
    EXPECT_FALSE(folder.getParentDirectory().getChildFile("Escaped").exists());
    EXPECT_EQ(manager->label, "Escaped");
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
    EXPECT_TRUE(manager->currentPath.empty());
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

//==============================================================================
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
