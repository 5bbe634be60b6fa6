/*
 * Tests the preset manager against a fresh temporary preset folder for each test. The tests cover
 * writing and reading the line-based preset format, refusing and reporting unreadable or foreign
 * files, saving only inside the preset tree with a failed save leaving everything as it was,
 * stepping next and previous through the scanned list, the save and load dialogs, and folders and
 * files brought in by symbolic links. PresetManagerTest builds a processor with five parameters
 * and a manager whose problem reports gather in `problems`; derived fixtures add stepping presets,
 * an old preset to save over, a display check or a synced folder. Tests that need another user or
 * another host run ChildTask lambdas in child processes and judge the JSON those send back.
 */
#include "plugin/PresetManager.h"
#include "plugin/PresetFolderScan.h"
#include "support/ComponentImages.h"
#include "support/FileDialogs.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestProcessor.h"

#include "support/ChildTaskProcess.h"
#include "support/Display.h"
#include "support/MessageLoop.h"
#include "support/WindowStacking.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace
{
// The exact first line every preset file must carry, also passed to each manager as its product
// name; the load tests expect any file whose first line differs, even by a trailing space, to be
// refused.
const std::string product = "Vornalt 2";

// Five parameters, one of each kind the manager has to write and read. Tests compare normalised
// values, so gain's default of 0 dB in -24..24 reads 0.5, and mix's default of 1 reads 1.0.
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>("gain", "Gain",
                                                           juce::NormalisableRange<float>(-24.0f, 24.0f), 0.0f));
    // The skew of 0.3 means freq's default of 1000 does not normalise to a round number, which is
    // why one load test compares freq against the parameter's own default instead of a literal.
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        "freq", "Freq", juce::NormalisableRange<float>(20.0f, 20000.0f, 0.0f, 0.3f), 1000.0f));
    layout.add(
        std::make_unique<juce::AudioParameterFloat>("mix", "Mix", juce::NormalisableRange<float>(0.0f, 1.0f), 1.0f));
    // An id with a leading '^' shows that ids are written and read exactly as they are;
    // WritesTheFileByteForByte expects it on a line of its own.
    layout.add(std::make_unique<juce::AudioParameterBool>("^filterBypass0", "Bypass", false));
    // The default index 1 of three choices normalises to 0.5, and setAllAwayFromDefaults moves it
    // to 1.0, the last choice.
    layout.add(std::make_unique<juce::AudioParameterChoice>("mode", "Mode", juce::StringArray{"a", "b", "c"}, 1));
    return layout;
}

// Reads in binary, so carriage returns and byte-order marks survive into the comparison. A missing
// or unreadable file gives an empty string rather than failing, which the two-writer test counts
// as a mixed read.
std::string readFile(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folder first, so a test can name files in sub-folders such as
// "More/Deeper/d.qvx". The stream is a temporary, so it is flushed and closed before the function
// returns and the manager sees the whole text.
void writeFile(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

// What the system says about an error number, in the words the manager reports it with.
juce::String systemMessage(int error)
{
    // generic_category gives the standard text for an errno value, such as ENOENT. Expected
    // reports are built as "Could not load \"X\". " + this + ".", so they follow the running C
    // library's wording rather than a fixed string.
    return std::generic_category().message(error);
}

void runMessageLoop()
{
    // Posted work, such as dialog results and deferred saves and loads, runs only while the
    // message loop dispatches. This runs the loop for up to 50 ms, and tests call it between an
    // action and the checks on its effect.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

class PresetManagerTest : public ::testing::Test
{
protected:
    // Every test starts with an empty preset folder under a root of its own, and nothing outside
    // that root is written.
    void SetUp() override
    {
        // ctest runs test cases in parallel processes: each needs a folder of
        // its own, which a name checked for existence cannot guarantee.
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("preset-manager-test-" + juce::Uuid().toString());
        // A path shaped like the platform folder (vendor, presets, product), so tests that climb
        // out of it with ".." land in folders under root that they can check and that TearDown
        // removes.
        folder = root.getChildFile("Quorin Audio/presets/Vornalt 2");
        // Creates root and every folder between it and the preset folder; the assertion stops a
        // test that could not get a folder of its own.
        ASSERT_TRUE(folder.createDirectory());
    }

    // Removes the whole per-test tree, including the synced and home folders that the derived
    // fixtures put under root.
    void TearDown() override { root.deleteRecursively(); }

    // A manager whose reports of problems are kept in `problems`.
    std::unique_ptr<PresetManager> makeManager()
    {
        // The manager scans the folder when it is built, so tests write their preset files before
        // calling this. The list then stays as it is until createList or a save scans again.
        auto manager = std::make_unique<PresetManager>(state, folder, product, "qvx");
        // The lambda captures this, so the manager must not outlive the fixture. Reports are
        // appended in arrival order, and tests clear the vector before each case they judge.
        manager->onPresetProblem = [this](const juce::String& message) { problems.push_back(message); };
        return manager;
    }

    // Returns the normalised 0..1 value the host sees, not the parameter's real range: mix 0.25
    // reads 0.25, but gain at 0 dB reads 0.5.
    float value(const char* id) { return state.getParameter(id)->getValue(); }
    // Takes a normalised value; for example, set("mode", 1.0f) picks the last of the three
    // choices.
    void set(const char* id, float normalised) { state.getParameter(id)->setValueNotifyingHost(normalised); }

    // A snapshot of every parameter by id. Two snapshots compare equal only if every value is
    // exactly the same, which is how the refusal tests prove that nothing changed. The cast
    // assumes every processor parameter is ranged, which holds for makeLayout.
    std::map<juce::String, float> allValues()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor.getParameters())
            values[dynamic_cast<juce::RangedAudioParameter*>(parameter)->paramID] = parameter->getValue();
        return values;
    }

    // Moves every parameter off its default (gain 0.1 against 0.5, freq 0.9, mix 0.3 against 1,
    // bypass on, mode 1.0 against 0.5). After this, a load that resets to defaults, or one that
    // changes nothing, shows in every value.
    void setAllAwayFromDefaults()
    {
        set("gain", 0.1f);
        set("freq", 0.9f);
        set("mix", 0.3f);
        set("^filterBypass0", 1.0f);
        set("mode", 1.0f);
    }

    // Declared before state, which refers into it. Members are initialised in declaration order,
    // so swapping the two would bind state to a processor not yet built.
    test::TestProcessor processor{makeLayout()};
    juce::AudioProcessorValueTreeState& state = processor.state;
    // root is the unique per-test folder that TearDown deletes; folder is the preset folder inside
    // it that each manager scans.
    juce::File root, folder;
    // Every message sent through onPresetProblem, in order.
    std::vector<juce::String> problems;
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
    // savePresetInternal skips the dialog and writes straight to the path given.
    manager->savePresetInternal(file.getFullPathName().toStdString());

    // The format is the header line, the count of pairs, then an id line and a value line per
    // parameter in layout order. Values are normalised and written in shortest form, so 1.0 is
    // "1", 0.0 is "0" and 0.0000123 is "1.23e-05".
    EXPECT_EQ(readFile(file), "Vornalt 2\n5\n"
                              "gain\n0.5\n"
                              "freq\n1\n"
                              "mix\n1.23e-05\n"
                              "^filterBypass0\n1\n"
                              "mode\n0\n");
    // A save makes the written file current: its label is the file name without the suffix, and
    // the list is scanned again so that it holds the file.
    EXPECT_EQ(manager->label, "Warm Tape");
    EXPECT_EQ(manager->currentPath, file.getFullPathName().toStdString());
    ASSERT_EQ(manager->listSize, 1);
    EXPECT_EQ(manager->list[0], file.getFullPathName().toStdString());
}

TEST_F(PresetManagerTest, SaveThenLoadRestoresEveryParameter)
{
    // A fixed seed, so a failing run can be repeated with the same values.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto manager = makeManager();
    const auto path = folder.getChildFile("Round Trip.qvx").getFullPathName().toStdString();

    // Twenty rounds of random values through one manager and one file, each saved, scrambled and
    // loaded back.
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
        // Values and label are moved away before the load, so the checks below pass only if the
        // load itself restored them.
        setAllAwayFromDefaults();
        manager->label = "Other";
        manager->loadPresetInternal(path);

        // The 1e-5 tolerance allows for floats passing through decimal text and back.
        for (const auto& [id, expected] : saved)
            EXPECT_NEAR(value(id.toRawUTF8()), expected, 1e-5f) << id;
        EXPECT_EQ(manager->label, "Round Trip");
    }
}

TEST_F(PresetManagerTest, LoadResetsParametersMissingFromTheFileToTheirDefaults)
{
    const auto file = folder.getChildFile("Partial.qvx");
    // A count of 3 covers three pairs, one of them an id no parameter has, which is skipped. gain,
    // freq and bypass are absent from the file and are expected back at their defaults, not left
    // where setAllAwayFromDefaults put them.
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\nunknownFromAnotherVersion\n0.9\nmode\n1\n");
    setAllAwayFromDefaults();

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_FLOAT_EQ(value("mode"), 1.0f);
    // gain's default of 0 dB is the middle of -24..24, which normalises to 0.5.
    EXPECT_FLOAT_EQ(value("gain"), 0.5f);
    EXPECT_NEAR(value("freq"), state.getParameter("freq")->getDefaultValue(), 1e-6f);
    // The bypass default of false normalises to 0.
    EXPECT_FLOAT_EQ(value("^filterBypass0"), 0.0f);
    EXPECT_EQ(manager->label, "Partial");
}

TEST_F(PresetManagerTest, LoadAppliesOnlyTheCountedPairsAndTheLastOfTwinIds)
{
    const auto file = folder.getChildFile("Twins.qvx");
    // A count of 3 reads three pairs: mix 0.25; an empty id with 0.1, which matches nothing; and
    // mix 0.75, which wins as the later of the two mix pairs. The gain pair lies past the count
    // and is ignored.
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\n\n0.1\nmix\n0.75\ngain\n1\n");

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.75f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f); // fourth pair, beyond the count
}

TEST_F(PresetManagerTest, LoadOfAnEmptyPresetReturnsEverythingToDefaults)
{
    // Each body has a valid header but no usable pairs: a count of 0, no count line, no line end
    // after the header, a negative count, and a count that is not a number. Every one is expected
    // to load as an empty preset that resets all parameters, not to be refused.
    for (const std::string body :
         {"Vornalt 2\n0\n", "Vornalt 2\n", "Vornalt 2", "Vornalt 2\n-5\nmix\n0.1\n", "Vornalt 2\nno count\nmix\n0.1\n"})
    {
        const auto file = folder.getChildFile("Empty.qvx");
        writeFile(file, body);
        setAllAwayFromDefaults();

        // A fresh manager for each body, so the label checked below comes from this body's load
        // alone.
        auto manager = makeManager();
        manager->loadPresetInternal(file.getFullPathName().toStdString());

        EXPECT_FLOAT_EQ(value("mix"), 1.0f) << body;
        EXPECT_FLOAT_EQ(value("gain"), 0.5f) << body;
        EXPECT_EQ(manager->label, "Empty") << body;
    }
}

TEST_F(PresetManagerTest, FilesWithoutTheProductHeaderChangeNothingAndAreReported)
{
    // 4096 bytes from a seeded generator, so the binary case is the same bytes on every run.
    std::string binary(4096, '\0');
    std::mt19937 random(3);
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    // Each case misses the exact header line: no bytes at all, another product's header, lines
    // ended by lone carriage returns, a trailing space, a byte-order mark of another encoding,
    // random bytes, and a header followed by 100000 more characters on the same line.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"another product", "Other Plugin\n1\nmix\n0.5\n"},
        {"carriage returns alone", "Vornalt 2\r1\rmix\r0.5\r"},
        {"header with trailing space", "Vornalt 2 \n1\nmix\n0.5\n"},
        {"byte-order mark of another encoding", "\xFF\xFEVornalt 2\n1\nmix\n0.5\n"},
        {"binary", binary},
        {"overlong first line", "Vornalt 2" + std::string(100000, 'x') + "\n1\nmix\n0.5\n"},
    };

    // One manager for all cases; because none of them loads, its label stays Default throughout.
    auto manager = makeManager();
    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile("Broken.qvx");
        writeFile(file, bytes);
        setAllAwayFromDefaults();
        const auto before = allValues();
        problems.clear();

        // A refused file makes the load return false and report exactly one problem, checked
        // below.
        EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString())) << name;

        EXPECT_EQ(allValues(), before) << name;
        EXPECT_EQ(manager->label, "Default") << name;
        ASSERT_EQ(problems.size(), 1u) << name;
        // The message gives the file name only, not its path, and names the product the file
        // failed to match.
        EXPECT_EQ(problems[0], "Could not load \"Broken.qvx\". It is not a Vornalt 2 preset.") << name;
    }
}

TEST_F(PresetManagerTest, FilesEditedOnOtherSystemsLoadLikePlainOnes)
{
    const std::string plain = "Vornalt 2\n3\nmix\n0.25\nmode\n0\n^filterBypass0\n1\n";
    // Puts a carriage return before each line feed. The search goes on from at + 2 because the
    // insert moved the line feed one place to the right; for "a\nb\n", the line feeds at 1 and
    // then 4 each get exactly one carriage return.
    auto withCarriageReturns = [](std::string text)
    {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    // The UTF-8 byte-order mark; a file starting with it is expected to load like one without.
    const std::string byteOrderMark = "\xEF\xBB\xBF";

    // The last case drops the final carriage return and line feed, so the last value ends at the
    // end of the file.
    const std::pair<const char*, std::string> cases[] = {
        {"line feeds", plain},
        {"carriage return and line feed", withCarriageReturns(plain)},
        {"byte-order mark", byteOrderMark + plain},
        {"byte-order mark and carriage returns", byteOrderMark + withCarriageReturns(plain)},
        {"carriage returns, no last line end",
         withCarriageReturns(plain).substr(0, withCarriageReturns(plain).size() - 2)},
    };

    auto manager = makeManager();
    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile("Edited.qvx");
        writeFile(file, bytes);
        setAllAwayFromDefaults();
        manager->label = "Other";

        EXPECT_TRUE(manager->loadPresetInternal(file.getFullPathName().toStdString())) << name;

        EXPECT_FLOAT_EQ(value("mix"), 0.25f) << name;
        EXPECT_FLOAT_EQ(value("mode"), 0.0f) << name;
        EXPECT_FLOAT_EQ(value("^filterBypass0"), 1.0f) << name;
        EXPECT_FLOAT_EQ(value("gain"), 0.5f) << name;
        EXPECT_EQ(manager->label, "Edited") << name;
    }
    // None of these files is reported as a problem.
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetManagerTest, FilesThatCannotBeReadChangeNothingAndAreReported)
{
    const auto fifo = folder.getChildFile("Pipe.qvx");
    // A named pipe with the preset suffix and no writer. A blocking open for reading would wait
    // for a writer, so this case would hang the test if the file were opened before its type was
    // checked.
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0644), 0);
    // A directory whose name carries the preset suffix.
    ASSERT_TRUE(folder.getChildFile("Folder.qvx").createDirectory());

    const std::pair<const char*, juce::String> cases[] = {
        {"Missing.qvx", "Could not load \"Missing.qvx\". " + systemMessage(ENOENT) + "."},
        {"Folder.qvx", "Could not load \"Folder.qvx\". It is not a file."},
        // Not opened for a writer that never comes.
        {"Pipe.qvx", "Could not load \"Pipe.qvx\". It is not a file."},
    };

    auto manager = makeManager();
    // A current path that every failed load must leave untouched.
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

// The plug-in's presets in a child process of its own, over the preset folder a test names: run by
// a user that file permissions bind, or as another instance of the plug-in in another host.
class ChildPresetInstance
{
public:
    // Uses the constructor that takes the preset folder directly. processor is declared before
    // manager, so its state exists when the manager is built.
    explicit ChildPresetInstance(const std::string& presetFolder)
        : manager(processor.state, juce::File(presetFolder), product, "qvx")
    {
        // Problems gather here until describe hands them on and clears them.
        manager.onPresetProblem = [this](const juce::String& message) { problems.add(message); };
    }

    // Sets parameters from "id=normalised value" words.
    void set(const std::vector<std::string>& settings)
    {
        // Each word is "id=value" with a normalised value; for example, "mix=0.9" sets mix to 0.9
        // of its range.
        for (const auto& word : settings)
        {
            const juce::String setting(word);
            processor.state.getParameter(setting.upToFirstOccurrenceOf("=", false, false))
                ->setValueNotifyingHost(setting.fromFirstOccurrenceOf("=", false, false).getFloatValue());
        }
    }

    // What a test judges after a load or save: whether it was done, the label and current preset
    // after it, the mix parameter and the problems reported since the last call.
    juce::var describe(bool done)
    {
        // The object is owned through its reference count by the var returned, so the new here
        // needs no matching delete.
        auto* step = new juce::DynamicObject();
        step->setProperty("done", done);
        step->setProperty("label", juce::String(manager.label));
        step->setProperty("current", juce::String(manager.currentPath));
        step->setProperty("mix", processor.state.getParameter("mix")->getValue());
        // Copies the gathered messages into the report before the next line clears them, so each
        // report holds only the problems since the last call.
        step->setProperty("problems", juce::Array<juce::var>(problems.strings.begin(), problems.size()));
        problems.clear();
        return step;
    }

    // Each child process has a processor of its own, so its saves write that instance's values and
    // not the test process's.
    test::TestProcessor processor{makeLayout()};
    PresetManager manager;
    juce::StringArray problems;
};

// Reads the problems array back from a parsed describe() report. A missing or non-array property
// gives an empty list, so a report without problems compares equal to {}.
std::vector<std::string> problemsOf(const juce::var& step)
{
    std::vector<std::string> problems;
    if (const auto* reported = step["problems"].getArray())
        for (const auto& problem : *reported)
            problems.push_back(problem.toString().toStdString());
    return problems;
}

// Arguments: the preset folder, the file to load. The mix parameter is at 0.9 before.
const test::ChildTask loadPresetWithoutRoot{"load-preset-without-root", test::ChildTaskUser::withoutRoot,
                                            [](const std::vector<std::string>& arguments)
                                            {
                                                // Runs in the child as a user without root, so file
                                                // permissions apply to the load. Parameter values
                                                // and problems stay in the child and come back only
                                                // as the JSON text.
                                                ChildPresetInstance instance(arguments.at(0));
                                                // mix is set to 0.9 before the load, so the parent
                                                // can see whether a refused load changed anything.
                                                instance.set({"mix=0.9"});
                                                const bool loaded =
                                                    instance.manager.loadPresetInternal(arguments.at(1));
                                                return juce::JSON::toString(instance.describe(loaded)).toStdString();
                                            }};

TEST_F(PresetManagerTest, FileWithoutReadPermissionChangesNothingAndIsReported)
{
    const auto file = folder.getChildFile("Private.qvx");
    writeFile(file, "Vornalt 2\n1\nmix\n0.25\n");
    // Mode 0000 removes every permission. Root could still read the file, which is why the load
    // runs in a child without root.
    ASSERT_EQ(::chmod(file.getFullPathName().toRawUTF8(), 0000), 0);

    const auto outcome = test::runChildTask(
        loadPresetWithoutRoot, {folder.getFullPathName().toStdString(), file.getFullPathName().toStdString()});
    // When the outcome says root was kept, the permissions prove nothing, so the test is skipped
    // with the child's message instead of failing.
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
    // Linux only. The rchar line counts every byte passed through read calls by this process, from
    // any file, cached reads included.
    std::ifstream io("/proc/self/io");
    // Each line is a key followed by a number. The loop reads both until it finds rchar:, and
    // returns -1 if the file cannot be read or has no such line.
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
    // truncate extends the file to 100 MiB without writing anything, so the valid start is
    // followed by a hole of zeroes that takes no disk space but counts toward the file size.
    ASSERT_EQ(::truncate(file.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    set("mix", 0.9f);
    auto manager = makeManager();
    // Taken after makeManager, so the folder scan is not counted, only the load.
    const auto readBefore = bytesReadByThisProcess();
    ASSERT_GE(readBefore, 0) << "/proc/self/io is not readable";

    EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString()));

    // Fewer than 64 KiB read for a 100 MiB file: the size has to be judged from the file's
    // metadata, because reading even the hole would count in rchar.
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
    // Pads with line feeds to exactly maxPresetFileSize bytes; the blank lines after the one
    // counted pair change nothing.
    atTheLimit.resize(PresetManager::maxPresetFileSize, '\n');
    const auto file = folder.getChildFile("Limit.qvx");
    auto manager = makeManager();

    writeFile(file, atTheLimit);
    EXPECT_TRUE(manager->loadPresetInternal(file.getFullPathName().toStdString()));
    EXPECT_FLOAT_EQ(value("mix"), 0.25f);

    // One byte over the limit: the load is refused and mix keeps the 0.9 set below.
    writeFile(file, atTheLimit + "\n");
    set("mix", 0.9f);
    EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString()));
    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    // Only the second load, the one over the limit, reported a problem.
    EXPECT_EQ(problems.size(), 1u);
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
    // Cases beyond those named above: leading blanks are skipped, a number followed by other text
    // keeps its number ("0.5abc" reads 0.5), "0,5" yields only its "0", "1e999" overflows to
    // infinity and so reads 0, and "-0.5" is brought up to 0.
    for (const auto& [text, expected] : cases)
    {
        const auto file = folder.getChildFile("Value.qvx");
        writeFile(file, "Vornalt 2\n1\nmix\n" + text + "\n");
        set("mix", 0.3f);
        // mix is set to 0.3 before each load, so an expected 0 shows the text was read as 0 and
        // not skipped.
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
        // Returns the file as written while the caller's locale was in force, so the caller can
        // check that a point, not a comma, was written.
        return readFile(file);
    }
};

TEST_F(PresetLocaleTest, CommaDecimalStreamLocale)
{
    // A numpunct facet that makes streams write 0.5 as "0,5" and group thousands by three with
    // '.'.
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // The global C++ locale is swapped only for the round trip and restored before the checks, so
    // a failed expectation does not leave later tests in the comma locale. The new locale owns the
    // facet and frees it with itself.
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const auto text = roundTripHalf();
    std::locale::global(previous);

    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetLocaleTest, CommaDecimalCLocale)
{
    // setlocale returns a pointer into storage that the next call may overwrite, so the old name
    // is copied into a std::string first.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Changes the C library locale, which decides the decimal point for printf and strtod, unlike
    // the stream locale swapped in the test above.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh generates it)";

    const auto text = roundTripHalf();
    // Restored before the expectations run, as in the stream test.
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetManagerTest, ParameterCountIsBoundedByTheFile)
{
    // Counts far beyond the two pairs present: close to the largest int, beyond 64 bits, and 2^31,
    // one past the largest int. Whatever the count claims, both pairs the file holds are expected
    // to apply.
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
    // A count of 5, but the file ends with the second pair's id and no value. mix applies, and
    // gain, though named, is expected back at its default of 0.5 rather than kept at the 0.9 set
    // below.
    writeFile(file, "Vornalt 2\n5\nmix\n0.25\ngain");
    set("gain", 0.9f);

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f);
    EXPECT_EQ(manager->label, "Cut");
}

TEST_F(PresetManagerTest, LargeAndBinaryBodiesAreReadSafely)
{
    // As large as a preset file may be, and no larger.
    const auto room = PresetManager::maxPresetFileSize - 64;

    std::mt19937 random(11);
    std::string binary(room, '\0');
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    std::string manyLines;
    // Adds ten-byte pairs while another one fits under room.
    while (manyLines.size() + 10 < room)
        manyLines += "mix\n0.125\n";

    // Random bytes after a count, one value line nearly the whole file long, and a count of two
    // billion over thousands of repeated mix pairs.
    const std::pair<const char*, std::string> bodies[] = {
        {"binary body", "Vornalt 2\n3\n" + binary},
        {"one huge line", "Vornalt 2\n3\nmix\n" + std::string(room - 32, '7') + "\ngain\n1\n"},
        {"many pairs", "Vornalt 2\n2000000000\n" + manyLines},
    };

    auto manager = makeManager();
    for (const auto& [name, body] : bodies)
    {
        const auto file = folder.getChildFile("Huge.qvx");
        writeFile(file, body);
        // Every body has the right header, so every load is expected to succeed, and whatever the
        // bytes, each parameter must end up within 0..1.
        EXPECT_TRUE(manager->loadPresetInternal(file.getFullPathName().toStdString())) << name;

        for (const auto& [id, normalised] : allValues())
        {
            EXPECT_GE(normalised, 0.0f) << name << ' ' << id;
            EXPECT_LE(normalised, 1.0f) << name << ' ' << id;
        }
        EXPECT_EQ(manager->label, "Huge") << name;
    }

    // The overlong value line reads as no number; the pair after it still applies.
    writeFile(folder.getChildFile("Huge.qvx"), bodies[1].second);
    // Loaded again after the loop, so the values checked come from this body alone and not from
    // the many-pairs body loaded last.
    manager->loadPresetInternal(folder.getChildFile("Huge.qvx").getFullPathName().toStdString());
    EXPECT_FLOAT_EQ(value("mix"), 0.0f);
    EXPECT_FLOAT_EQ(value("gain"), 1.0f);
}

//==============================================================================
TEST(PresetNames, SuffixAndLabelRules)
{
    test::TestProcessor processor{makeLayout()};
    // A folder that does not exist gives a manager with an empty list, which is enough to test its
    // name rules.
    PresetManager manager(processor.state, juce::File("/nonexistent-preset-folder"), product, "qvx");

    // The suffix check looks at the last three characters, is case-sensitive and needs no dot:
    // "Warmqvx" passes, "Warm.QVX" fails, and "qvx" fails because a name must be longer than the
    // suffix.
    const std::pair<const char*, bool> suffixes[] = {{"Warm.qvx", true}, {"Warmqvx", true},      {"xqvx", true},
                                                     {"qvx", false},     {"ab", false},          {"Warm.QVX", false},
                                                     {".qvx", true},     {"Warm.qvx.txt", false}};
    for (const auto& [name, expected] : suffixes)
        EXPECT_EQ(manager.isCorrectSuffix(name), expected) << name;

    // Every expected label is the file name without its last four characters: "Deep.abc" gives
    // "Deep", "xqvx" and ".qvx" give "", names shorter than that give "", and the dot in the
    // folder "/a.b" plays no part.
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
    // A failed ASSERT in a void helper returns from this call only, so a folder that cannot be
    // opened ends the listing there and the test fails on its own comparison.
    DIR* directory = opendir(folder.c_str());
    ASSERT_NE(directory, nullptr);
    // d_type comes from the directory entry, not from stat, so links report DT_LNK and are neither
    // listed nor entered. The link.qvx and LinkedFolder links in the test below are therefore left
    // out of the expected list.
    while (const dirent* entry = readdir(directory))
    {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        // The same filter as isCorrectSuffix: longer than three characters and ending in the
        // suffix, so "qvx" is skipped while "xqvx" and ".hidden.qvx" count.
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
    // A link to a preset and a link to a folder the tree already holds. The expected listing has
    // neither, so the scan must not add either one a second time.
    ASSERT_TRUE(folder.getChildFile("a.qvx").createSymbolicLink(folder.getChildFile("link.qvx"), true));
    ASSERT_TRUE(folder.getChildFile("More").createSymbolicLink(folder.getChildFile("LinkedFolder"), true));

    auto manager = makeManager();

    std::vector<std::string> expected;
    // The expected order is whatever readdir gives, depth first, so the scan must keep the listing
    // order rather than sort it.
    listInReaddirOrder(folder.getFullPathName().toStdString(), expected);
    EXPECT_EQ(manager->list, expected);
    EXPECT_EQ(manager->listSize, 6);
    // Six entries: a, c, d, xqvx, .hidden.qvx and e. b.txt, "qvx", "ab" and the empty folder add
    // nothing.
    EXPECT_EQ(expected.size(), 6u);
}

TEST_F(PresetManagerTest, MissingPresetFolderGivesAnEmptyList)
{
    // With the preset folder gone, the manager starts with no entries, no current path and the
    // Default label.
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

//==============================================================================
// Saving: inside the preset folder or not at all, and a failure leaves everything as it was.
class PresetSavingTest : public PresetManagerTest
{
protected:
    // The preset every case starts from; after a failed save, Warm.qvx must still hold exactly
    // this text.
    static constexpr const char* oldPreset = "Vornalt 2\n1\nmix\n0.75\n";

    // Warm.qvx is written before makeManager, so the list holds that one entry, and it is made
    // current. mix is then set to 0.25, so a save writes something other than the old text.
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        writeFile(folder.getChildFile("Warm.qvx"), oldPreset);
        manager = makeManager();
        manager->currentPath = folder.getChildFile("Warm.qvx").getFullPathName().toStdString();
        manager->label = "Warm";
        set("mix", 0.25f);
    }

    // The absolute path of a name under the preset folder, the form savePresetInternal takes.
    std::string path(const char* name) const { return folder.getChildFile(name).getFullPathName().toStdString(); }

    // Every file in the folder, hidden ones too, so that a temporary file left behind shows.
    juce::StringArray filesInFolder() const
    {
        juce::StringArray names;
        // Links are listed but not followed, so a link to a folder shows as one entry and nothing
        // outside the preset folder appears.
        for (const auto& file :
             folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
            names.add(file.getRelativePathFrom(folder));
        // Sorted case-sensitively, so the comparison does not depend on listing order.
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
        // One entry by default, Warm.qvx; callers whose folder holds more presets pass the count.
        EXPECT_EQ(manager->listSize, listSize);
    }

    std::unique_ptr<PresetManager> manager;
};

TEST_F(PresetSavingTest, ReplacesAnOldPresetWhole)
{
    EXPECT_TRUE(manager->savePresetInternal(path("Warm.qvx")));
    // Starts with the header and a count of 5: the whole parameter set replaced the old one-pair
    // file.
    EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")).find("Vornalt 2\n5\n"), 0u);
    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    // Warm.qvx alone, with no temporary file left beside it.
    EXPECT_EQ(filesInFolder(), juce::StringArray("Warm.qvx"));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetSavingTest, PathsOutsideThePresetFolderAreRefused)
{
    ASSERT_TRUE(root.getChildFile("Elsewhere").createDirectory());
    // A link inside the preset folder that leads out of it, used below by a path that climbs with
    // ".." after the link.
    ASSERT_TRUE(root.getChildFile("Elsewhere").createSymbolicLink(folder.getChildFile("Link"), true));
    const auto filesBefore = filesInFolder();

    // Each target lies outside the tree or names no file. "Link/../Escaped.qvx" matters most: read
    // as text it would stay inside, but the system resolves the link first and ".." then climbs
    // from Elsewhere to root.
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
        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(target)) << target;
        ASSERT_EQ(problems.size(), 1u) << target;
        // Only the end of the message is fixed; its start names the file.
        EXPECT_TRUE(problems[0].endsWith("Presets are saved in the preset folder and its sub-folders.")) << target;
        expectNothingChanged(filesBefore);
    }

    // Nothing appeared anywhere a target could have led, including the working folder for the
    // relative names.
    EXPECT_EQ(root.getChildFile("Elsewhere").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE(root.getChildFile("Outside.qvx").exists());
    EXPECT_FALSE(root.getChildFile("Quorin Audio/presets/Escaped.qvx").exists());
    EXPECT_FALSE(root.getChildFile("Escaped.qvx").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative.qvx").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("~evil.qvx").exists());
}

TEST_F(PresetSavingTest, SubFoldersArePartOfThePresetFolder)
{
    ASSERT_TRUE(folder.getChildFile("Factory/Deep").createDirectory());
    EXPECT_TRUE(manager->savePresetInternal(path("Factory/Deep/Bright.qvx")));
    // A ".." that stays inside the tree is allowed: Factory/../Dark.qvx is the preset folder's own
    // Dark.qvx.
    EXPECT_TRUE(manager->savePresetInternal(folder.getFullPathName().toStdString() + "/Factory/../Dark.qvx"));
    EXPECT_TRUE(folder.getChildFile("Factory/Deep/Bright.qvx").existsAsFile());
    EXPECT_TRUE(folder.getChildFile("Dark.qvx").existsAsFile());
    // Warm plus the two new presets, the one in a sub-folder included.
    EXPECT_EQ(manager->listSize, 3);
}

TEST_F(PresetSavingTest, WriteErrorsLeaveTheOldPresetAndAreReported)
{
    const auto filesBefore = filesInFolder();
    // A missing sub-folder gives ENOENT, since the save is expected to fail rather than create it.
    // A 304-byte file name gives ENAMETOOLONG, over the usual 255-byte limit for one name.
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

// Sets a limit on the size of the files this process writes while it lives; a write beyond it
// fails with "File too large" instead of ending the process.
class ScopedFileSizeLimit
{
public:
    // SIGXFSZ would otherwise end the process when a write passes the limit; with the signal
    // ignored, the write fails with EFBIG instead. The hard limit is kept so that the soft limit
    // can be restored.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit);
        const rlimit limit{bytes, previousLimit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    // Restores the size limit before the signal action, so no write between the two can raise
    // SIGXFSZ while its default action is back in force.
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        ::sigaction(SIGXFSZ, &previousAction, nullptr);
    }

    // Not copyable: two copies would each restore the same saved state.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    // The signal action and limit in force before the constructor ran.
    struct sigaction previousAction = {};
    rlimit previousLimit = {};
};

TEST_F(PresetSavingTest, AFullDiskLeavesTheOldPresetAndIsReported)
{
    // The write stops half-way, as on a full disk.
    const auto filesBefore = filesInFolder();
    // Both over an existing preset and as a new file.
    for (const char* name : {"Warm.qvx", "New.qvx"})
    {
        problems.clear();
        bool saved = true;
        {
            // 20 bytes is less than a whole preset, so the write fails part-way. The limit is
            // lifted at the end of this block, before the checks read anything.
            const ScopedFileSizeLimit limit(20);
            saved = manager->savePresetInternal(path(name));
        }

        EXPECT_FALSE(saved) << name;
        ASSERT_EQ(problems.size(), 1u) << name;
        // EFBIG's text, the error a write past the limit gets.
        EXPECT_EQ(problems[0], "Could not save \"" + juce::String(name) + "\". " + systemMessage(EFBIG) + ".");
        // The partial write must neither have replaced Warm.qvx nor left a file named New.qvx or a
        // temporary one.
        expectNothingChanged(filesBefore);
    }
}

// Arguments: the preset folder, the current preset, then the files to save, one after the other.
const test::ChildTask savePresetsWithoutRoot{
    "save-presets-without-root", test::ChildTaskUser::withoutRoot,
    [](const std::vector<std::string>& arguments)
    {
        ChildPresetInstance instance(arguments.at(0));
        // Current path and label are set as if Warm had been loaded, so each report shows whether
        // a failed save moved them.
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
    // Read-only for everyone, in a folder anyone may change.
    ASSERT_EQ(::chmod(folder.getChildFile("Shared/Locked.qvx").getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_EQ(::chmod(folder.getChildFile("Warm.qvx").getFullPathName().toRawUTF8(), 0666), 0);
    ASSERT_EQ(::chmod(folder.getChildFile("Shared").getFullPathName().toRawUTF8(), 0777), 0);
    // 0555 lets nobody add or rename entries in the preset folder, so no new file can be made
    // there and Warm.qvx cannot be replaced, even though the file itself is writable.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0555), 0);
    // Scans again so the list holds both Warm.qvx and Shared/Locked.qvx, the count of 2 checked at
    // the end.
    manager->createList();
    const auto filesBefore = filesInFolder();

    const char* names[] = {"Warm.qvx", "New.qvx", "Shared/Locked.qvx"};
    std::vector<std::string> arguments{folder.getFullPathName().toStdString(), path("Warm.qvx")};
    for (const char* name : names)
        arguments.push_back(path(name));
    const auto outcome = test::runChildTask(savePresetsWithoutRoot, arguments);
    // Write permission is given back right after the child ends, before any assertion can stop the
    // test, so TearDown can delete the folder.
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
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
        // All three fail for lack of permission, even the writable Warm.qvx: replacing it needs a
        // new entry in a folder that forbids one.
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
        // Settings start at the fourth argument.
        instance.set({arguments.begin() + 3, arguments.end()});
        int failedSaves = 0;
        // The count comes from the third argument; a failed save is counted but does not stop the
        // rest.
        for (int save = std::stoi(arguments.at(2)); save > 0; --save)
            failedSaves += instance.manager.savePresetInternal(arguments[1]) ? 0 : 1;
        // done is true only if every save succeeded, and the one report carries the problems of
        // all of them.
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

    // One save with each setting first, to learn the two exact texts that any read may find. They
    // must differ in length, so that a mix of the two cannot pass for either.
    ASSERT_EQ(test::runChildTask(savePresetRepeatedly, writer(1, firstSettings)).failure, "");
    const auto firstText = readFile(folder.getChildFile("Same.qvx"));
    ASSERT_EQ(test::runChildTask(savePresetRepeatedly, writer(1, secondSettings)).failure, "");
    const auto secondText = readFile(folder.getChildFile("Same.qvx"));
    ASSERT_NE(firstText.size(), secondText.size());

    // Both writers start at once and each saves 100 times, while this process reads and scans
    // again as fast as it can until both have ended.
    test::ChildTaskProcess firstWriter(savePresetRepeatedly, writer(100, firstSettings));
    test::ChildTaskProcess secondWriter(savePresetRepeatedly, writer(100, secondSettings));

    // A manager of the test process's own, used only to scan again; it never loads or saves.
    PresetManager scanner(state, folder, product, "qvx");
    int reads = 0, mixedReads = 0, strayListings = 0;
    while (firstWriter.isRunning() || secondWriter.isRunning())
    {
        const auto text = readFile(folder.getChildFile("Same.qvx"));
        ++reads;
        // Each read must equal one of the two whole texts. A read that finds no file gives an
        // empty string, which also counts as mixed, so the file must exist throughout.
        mixedReads += (text == firstText || text == secondText) ? 0 : 1;

        // Same.qvx and Warm.qvx, never a temporary file.
        scanner.createList();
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
    // No file left over once both writers have finished.
    EXPECT_EQ(filesInFolder(), juce::StringArray({"Same.qvx", "Warm.qvx"}));
}

//==============================================================================
class PresetSteppingTest : public PresetManagerTest
{
protected:
    // Three presets whose mix value tells them apart: list entry i sets mix to i / 10.
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        // Written with no pairs first, only so the scan fixes the list order; the contents are
        // written afterwards by list position.
        for (const char* name : {"One.qvx", "Two.qvx", "Sub/Three.qvx"})
            writeFile(folder.getChildFile(name), "Vornalt 2\n0\n");
        manager = makeManager();
        ASSERT_EQ(manager->listSize, 3);
        // Entry i gets mix i / 10, so the loaded entry can be read back from mix whatever order
        // the scan gave: entry 0 sets 0, and entry 2 sets 0.2.
        for (int i = 0; i < 3; ++i)
            std::ofstream(manager->list[static_cast<size_t>(i)], std::ios::binary) << "Vornalt 2\n1\nmix\n"
                                                                                   << i / 10.0 << "\n";
    }

    // Undoes the i / 10 rule: mix 0.2 times 10 rounds to 2.
    int loadedEntry() { return static_cast<int>(std::lround(value("mix") * 10.0f)); }
    std::string entryLabel(int i) { return manager->getLabelText(manager->list[static_cast<size_t>(i)]); }

    std::unique_ptr<PresetManager> manager;
};

TEST_F(PresetSteppingTest, FirstStepStartsAtTheEndsOfTheList)
{
    // With no current preset, next loads entry 0.
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 0);
    EXPECT_EQ(manager->currentPath, manager->list[0]);
    EXPECT_EQ(manager->label, entryLabel(0));

    // Cleared again, so previous also starts from nothing and loads the last entry, 2.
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

    // Previous starts at entry 1, where the next sequence ended: it goes to 0, then wraps to 2, 1,
    // 0 and 2.
    const int previousSequence[] = {0, 2, 1, 0, 2};
    for (int expected : previousSequence)
    {
        manager->loadPreviousPreset();
        EXPECT_EQ(loadedEntry(), expected);
    }
}

TEST_F(PresetSteppingTest, UnknownCurrentPresetLoadsNothing)
{
    // A path in the preset folder that matches no entry, not even by name, so neither step loads
    // anything and the label stays Default.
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
    // Saving Zed.qvx scans again to four entries and makes it current.
    manager->savePresetInternal(saved);
    ASSERT_EQ(manager->listSize, 4);

    // Its position depends on the listing order, so the expected next entry is computed from it:
    // from position 3, (3 + 1) % 4 wraps to 0.
    const auto position = std::find(manager->list.begin(), manager->list.end(), saved) - manager->list.begin();
    manager->loadNextPreset();
    EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>((position + 1) % 4)]);
}

TEST_F(PresetSteppingTest, AnEntryThatCannotBeReadIsReportedAndPassedOver)
{
    // A copy of the list, because the manager drops entries while the checks need the original
    // paths.
    const std::vector<std::string> entries = manager->list;
    manager->loadNextPreset();
    ASSERT_EQ(loadedEntry(), 0);

    // Deleted after the scan: reported, passed over, and gone from the list afterwards.
    ASSERT_TRUE(juce::File(entries[1]).deleteFile());
    // From entry 0, next tries entry 1, finds it deleted, reports it and goes on to entry 2.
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
    // The deleted entry's report was checked, so from here only new reports count.
    problems.clear();
    // The list is now entry 0, no longer a preset, and entry 2, the current one. Next tries entry
    // 0, reports it, and comes round to entry 2 itself, which loads again. Unlike the deleted
    // file, the unreadable one stays listed.
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), 2);
    EXPECT_EQ(manager->currentPath, entries[2]);
    EXPECT_EQ(problems.size(), 1u);
    EXPECT_EQ(manager->listSize, 2);

    // Nothing readable: the current preset stays what it was.
    writeFile(juce::File(entries[2]), "Something else\n");
    set("mix", 0.9f);
    problems.clear();
    // Both entries now fail. Previous tries each once and reports two problems, and with nothing
    // loaded, mix keeps 0.9 and entry 2 stays current.
    manager->loadPreviousPreset();
    EXPECT_FLOAT_EQ(value("mix"), 0.9f);
    EXPECT_EQ(manager->currentPath, entries[2]);
    EXPECT_EQ(manager->label, manager->getLabelText(entries[2]));
    EXPECT_EQ(problems.size(), 2u);
}

TEST_F(PresetManagerTest, SteppingVisitsEveryPresetOncePerRoundWhateverTheNames)
{
    // Two presets named Warm in different folders. Stepping must go by list position rather than
    // by label, or reaching the second Warm would send it back to the first.
    for (const char* name : {"Warm.qvx", "Factory/Warm.qvx", "Factory/Bright.qvx"})
        writeFile(folder.getChildFile(name), "Vornalt 2\n0\n");
    auto manager = makeManager();
    ASSERT_EQ(manager->listSize, 3);

    // Entry i of the scan sets mix to (i + 1) / 10.
    for (size_t entry = 0; entry < 3; ++entry)
        writeFile(juce::File(manager->list[entry]), "Vornalt 2\n1\nmix\n" + std::to_string((entry + 1) / 10.0) + "\n");
    // (i + 1) / 10 keeps every entry's mix above 0, so a mix of 0 means no entry was loaded and
    // gives index -1.
    auto loadedEntry = [this] { return static_cast<int>(std::lround(value("mix") * 10.0f)) - 1; };

    const std::pair<int, std::vector<int>> rounds[] = {{1, {0, 1, 2, 0, 1, 2}}, {-1, {2, 1, 0, 2, 1, 0}}};
    for (const auto& [step, expected] : rounds)
    {
        // Each round starts from nothing, so next begins at entry 0 and previous at entry 2.
        manager->currentPath.clear();
        std::vector<int> visited;
        for (size_t press = 0; press < expected.size(); ++press)
        {
            step > 0 ? manager->loadNextPreset() : manager->loadPreviousPreset();
            visited.push_back(loadedEntry());
            // max(0, ...) keeps the index in range when mix reads 0, so the check fails on the
            // value instead of indexing outside the list.
            EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>(std::max(0, visited.back()))]);
        }
        EXPECT_EQ(visited, expected) << "step " << step;
    }
    EXPECT_TRUE(problems.empty());
}

TEST(PresetStepping, EmptyListLoadsNothing)
{
    test::TestProcessor processor{makeLayout()};
    // A folder that does not exist gives an empty list, so both steps must return without loading
    // anything or choosing a current path.
    PresetManager manager(processor.state, juce::File("/nonexistent-preset-folder"), product, "qvx");
    manager.loadNextPreset();
    manager.loadPreviousPreset();
    EXPECT_TRUE(manager.currentPath.empty());
    EXPECT_EQ(manager.label, "Default");
}

//==============================================================================
TEST_F(PresetManagerTest, NamesFromTheSaveDialogStayInThePresetFolderOrAreRefused)
{
    ASSERT_TRUE(folder.getChildFile("Factory").createDirectory());
    const auto factory = folder.getChildFile("Factory");
    // The longest name that still fits in 255 bytes once ".qvx" is added.
    const auto longest = std::string(255 - 4, 'n');
    auto manager = makeManager();

    // An empty expected means the name is refused, with a refusal message that starts with
    // refusalStart.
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
    // Accepted names get the suffix unless they already end in it ("Warm.txt" becomes
    // "Warm.txt.qvx"), and inner dots and spaces are kept ("a..b", " Warm ."). Refused are: path
    // elements, a leading "~", names blank once the suffix and invisible characters are gone, a
    // leading dot, control characters among other characters, an existing folder, a name one byte
    // too long, and a shown folder outside the tree. A lone control character counts as blank.
    const Case cases[] = {
        {folder, "Warm", folder.getChildFile("Warm.qvx")},
        {folder, "Warm.qvx", folder.getChildFile("Warm.qvx")},
        {folder, "Warm.txt", folder.getChildFile("Warm.txt.qvx")},
        {folder, "a..b", folder.getChildFile("a..b.qvx")},
        {folder, longest, folder.getChildFile(longest + ".qvx")},
        {folder, " Warm .", folder.getChildFile(" Warm ..qvx")},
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
        {folder, juce::CharPointer_UTF8("\xc2\xa0"), std::nullopt, blankRefusal},                 // no-break space
        {folder, juce::CharPointer_UTF8("\xe2\x80\x8b.qvx"), std::nullopt, blankRefusal},         // zero-width space
        {folder, juce::CharPointer_UTF8("\xef\xbb\xbf"), std::nullopt, blankRefusal},             // byte-order mark
        {folder, juce::CharPointer_UTF8("\xe3\x80\x80"), std::nullopt, blankRefusal},             // ideographic space
        {folder, juce::CharPointer_UTF8("\xe2\x80\xa8"), std::nullopt, blankRefusal},             // line separator
        {folder, juce::CharPointer_UTF8("\xe2\x80\x8e\xe2\x81\xa0"), std::nullopt, blankRefusal}, // marks, joiner
        {folder, "\x01", std::nullopt, blankRefusal},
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
            // A refused name gives the default File, which no save can write to.
            EXPECT_EQ(target.file, juce::File()) << typed;
            EXPECT_TRUE(target.refusal.startsWith(refusalStart)) << typed << ": " << target.refusal;
        }
    }

    // With no typed text, an empty reported file is refused like an empty name.
    EXPECT_TRUE(manager->resolveSaveTarget(folder, juce::File()).refusal.startsWith("Type a name"));
}

TEST_F(PresetManagerTest, SaveDialogResultIsWrittenOnTheMessageThread)
{
    auto manager = makeManager();
    // The result is posted, not handled at once, so the file must not exist until the message loop
    // has run.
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

    // A file outside the preset folder is loaded and labelled, but with no list entry to match it,
    // the current path is emptied rather than kept at /somewhere/Current.qvx.
    manager->handleLoadDialogResult(file);
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_EQ(manager->label, "Outside");
    EXPECT_TRUE(manager->currentPath.empty());

    // An empty file, which a cancelled dialog gives, changes nothing: the label stays.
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
    // Destroyed with both steps still queued. The posted steps must see that the manager is gone
    // and skip their work, so neither the load nor the save happens.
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
        // Checked before the base SetUp, so a run without a display fails with the reason and
        // makes no folder.
        ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
        PresetManagerTest::SetUp();
    }

    static juce::Component* openDialog() { return test::openDialog(); }

    // Types a name into the open dialog and confirms it.
    void confirm(const juce::String& typedName)
    {
        // Fails the test if no open dialog took the name. The loop then runs, so posted results
        // are handled before the caller looks.
        ASSERT_TRUE(test::confirmOpenFileDialog(typedName));
        runMessageLoop();
    }

    // Confirms a name that the save dialog refuses and answers the refusal, as the user would. The
    // refusal's text once the browser is back for another name; empty when either did not happen.
    juce::String confirmRefusedName(const juce::String& typedName)
    {
        confirm(typedName);
        auto* refusal = test::openMessageBox();
        if (refusal == nullptr)
            return {};
        const auto text = refusal->getDescription();
        if (!test::pressDialogButton("OK"))
            return {};
        runMessageLoop();
        // The browser counts as back only if a dialog is still open and still holds a file
        // browser.
        const bool browserIsBack =
            openDialog() != nullptr && test::findDescendant<juce::FileBrowserComponent>(*openDialog()) != nullptr;
        return browserIsBack ? text : juce::String();
    }
};

TEST_F(PresetDialogTest, SaveDialogStartsWithANewNameInThePresetFolder)
{
    // A preset named New Preset already exists, so the dialog is expected to suggest the next free
    // name, "New Preset(2)".
    writeFile(folder.getChildFile("New Preset.qvx"), "Vornalt 2\n0\n");
    auto manager = makeManager();
    manager->save();

    auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->getRoot(), folder);
    EXPECT_EQ(browser->getSelectedFile(0).getFullPathName(),
              folder.getChildFile("New Preset(2).qvx").getFullPathName());
    // Closed without a result, so no dialog stays open for later tests.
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
    // Nothing was saved, so the label stays at the manager's starting Default.
    EXPECT_EQ(manager->label, "Default");

    // Typed with the suffix this time; it is expected to bring up the same question.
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

    // The editor goes while the replace question is up. Running the loop afterwards must close the
    // question and the dialog and leave Warm.qvx as it was.
    manager.reset();
    runMessageLoop();

    EXPECT_EQ(openDialog(), nullptr);
    // No top-level windows remain, the question's included.
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(readFile(folder.getChildFile("Warm.qvx")), oldPreset);
}

TEST_F(PresetDialogTest, NamesThatLeaveThePresetFolderAreRefusedWhileTheDialogStaysOpen)
{
    const std::string outsidePreset = "Vornalt 2\n1\nmix\n0.75\n";
    // The file that "../Warm.qvx" would reach, so a refusal that was not kept to would show as
    // changed text.
    writeFile(folder.getParentDirectory().getChildFile("Warm.qvx"), outsidePreset);
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    auto manager = makeManager();
    manager->save();

    // A tilde name, a climb out of the folder, a sub-path, an absolute path elsewhere and a name
    // too long. Each must bring up a refusal and leave the browser open for another try.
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
    // Nothing was written in the preset folder.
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
    // The shown folder no longer exists when the name is confirmed. The save fails, the dialog
    // closes and one problem is reported, unlike a refused name, which keeps the dialog open.
    confirm("Gone");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(manager->currentPath.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].startsWith("Could not save \"Gone.qvx\".")) << problems[0];
}

TEST_F(PresetDialogTest, TheFirstSaveMakesThePresetFolder)
{
    // The preset folder itself is missing; unlike a missing sub-folder, the save is expected to
    // create it.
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
    // The chosen file is in the list, so it becomes the current entry, unlike a file chosen
    // outside the list.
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
    // Each dialog is opened and its manager destroyed before any choice is made; the loop then
    // runs so that any posted close or result is handled.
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
    // Only Chosen.qvx, and mix still at 0.9: nothing was saved or loaded.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

//==============================================================================
TEST(PlatformPresetFolder, FollowsTheUsersDataFolder)
{
#if JUCE_LINUX || JUCE_BSD
    const test::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME");
    const auto defaultFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                   .getChildFile(".local/share/Quorin Audio/presets/Vornalt 2");

    // An absolute XDG_DATA_HOME is taken as the data folder, with vendor/presets/product under it.
    dataHome.set("/data/home");
    EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2").getFullPathName(),
              "/data/home/Quorin Audio/presets/Vornalt 2");

    // An empty or relative value is ignored, and the folder falls back to ~/.local/share, as the
    // XDG base directory rules say.
    for (const char* ignored : {"", "relative/path"})
    {
        dataHome.set(ignored);
        EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"), defaultFolder) << ignored;
    }

    dataHome.unset();
    EXPECT_EQ(PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"), defaultFolder);

    test::TestProcessor processor{makeLayout()};
    dataHome.set("/data/home");
    // This constructor takes the vendor name in place of a folder and finds the folder itself;
    // getPresetFolder gives the folder with a trailing slash.
    PresetManager manager(processor.state, product, "Quorin Audio", "qvx");
    EXPECT_EQ(manager.getPresetFolder(), "/data/home/Quorin Audio/presets/Vornalt 2/");
#else
    GTEST_SKIP() << "the user data folder applies to Linux";
#endif
}

//==============================================================================
// Folders and presets that the user links into the preset folder, as a synced folder often is.
void makeLink(const juce::File& link, const std::string& leadsTo)
{
    // symlink stores leadsTo as given, so a relative target is resolved from the link's own
    // folder, not from the working folder.
    ASSERT_EQ(::symlink(leadsTo.c_str(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

std::string pathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The file a path leads to once every link on the way is followed.
std::string realPathOf(const std::string& path)
{
    // canonical resolves every link, "." and ".." and needs the path to exist. The tests compare
    // its results to find one file reached by different paths.
    return std::filesystem::canonical(path).string();
}

bool isLink(const juce::File& file)
{
    // lstat looks at the link itself, not at what it leads to, so a link that leads nowhere still
    // counts.
    struct stat status;
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Hidden temporary files a save would leave behind in a folder.
int leftoverSaveFiles(const juce::File& folder)
{
    // Looks only at the folder's top level, for the .save- prefix that the leftover test below
    // gives temporary files.
    return folder.getNumberOfChildFiles(juce::File::findFiles, ".save-*");
}

class PresetLinksTest : public PresetManagerTest
{
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        // Outside the preset folder but under root, so TearDown removes it as well.
        synced = root.getChildFile("Sync/presets");
        ASSERT_TRUE(synced.createDirectory());
    }

    // A folder outside the preset folder, as a sync client keeps one.
    juce::File synced;
};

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
    makeLink(folder.getChildFile("Gone"), pathOf(root.getChildFile("Missing")));

    auto manager = makeManager();

    // Each preset once, under the preset folder as the user sees it; the tree's own under their own path.
    std::map<std::string, std::string> listedAs;
    for (const auto& entry : manager->list)
    {
        // Keyed by the real file, so a preset reached twice fails the insert. Every entry must
        // also be a path under the preset folder, never the synced folder's own path.
        EXPECT_TRUE(listedAs.emplace(realPathOf(entry), entry).second) << entry << " lists a preset again";
        EXPECT_EQ(entry.rfind(pathOf(folder) + "/", 0), 0u) << entry;
    }
    EXPECT_EQ(manager->listSize, 4);
    EXPECT_EQ(listedAs[realPathOf(pathOf(folder.getChildFile("Own.qvx")))], pathOf(folder.getChildFile("Own.qvx")));
    EXPECT_EQ(listedAs[realPathOf(pathOf(folder.getChildFile("More/Deep.qvx")))],
              pathOf(folder.getChildFile("More/Deep.qvx")));
    // Which of the two links to the synced folder is walked first depends on the listing order, so
    // either one may carry its presets.
    const auto syncedEntry = listedAs[realPathOf(pathOf(synced.getChildFile("Synced.qvx")))];
    const auto linkedFolder = syncedEntry.substr(0, syncedEntry.rfind('/'));
    EXPECT_TRUE(linkedFolder == pathOf(folder.getChildFile("Cloud")) ||
                linkedFolder == pathOf(folder.getChildFile("Cloud Again")))
        << syncedEntry;
    // Nested presets are listed through the same link as their folder.
    EXPECT_EQ(listedAs[realPathOf(pathOf(synced.getChildFile("Sub/Nested.qvx")))], linkedFolder + "/Sub/Nested.qvx");

    // Next steps through all of them, the linked ones included.
    std::set<long> loaded;
    // One press per entry, starting from no current preset, visits each entry once, giving the
    // values 1 to 4.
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
    // The link itself is the shown folder, and the target keeps the link's path, not the synced
    // folder's.
    const auto target = manager->resolveSaveTarget(cloud, cloud.getChildFile("New"));
    EXPECT_TRUE(target.refusal.isEmpty()) << target.refusal;
    ASSERT_EQ(target.file, cloud.getChildFile("New.qvx"));

    EXPECT_TRUE(manager->savePresetInternal(pathOf(target.file)));
    // The file was written where the link leads.
    EXPECT_TRUE(synced.getChildFile("New.qvx").existsAsFile());
    EXPECT_EQ(manager->currentPath, pathOf(target.file));
    // The list names it by its path through the link, the only preset in the tree.
    EXPECT_EQ(manager->list, std::vector<std::string>{pathOf(target.file)});
    EXPECT_TRUE(problems.empty());

    // A ".." behind the link climbs from where the link leads, out of the tree: still refused.
    EXPECT_FALSE(manager->savePresetInternal(pathOf(cloud) + "/../Escaped.qvx"));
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
    // A link by absolute path out of the tree, a relative link within it, and a link to the first
    // link; writtenFile is where each finally leads.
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
        // Each case starts with the old text in the file it leads to; Chain.qvx comes after
        // Warm.qvx, so it writes again into the file Warm.qvx already saved into.
        writeFile(writtenFile, oldPreset);
        const auto link = folder.getChildFile(name);

        EXPECT_TRUE(manager->savePresetInternal(pathOf(link))) << name;

        EXPECT_TRUE(isLink(link)) << name;
        // The link keeps its exact target text, relative targets included, so the save wrote
        // through the link rather than replacing it.
        EXPECT_EQ(link.getNativeLinkedTarget().toStdString(), leadsTo) << name;
        EXPECT_EQ(readFile(writtenFile).find("Vornalt 2\n5\n"), 0u) << name;
        EXPECT_NE(readFile(writtenFile).find("\nmix\n0.25\n"), std::string::npos) << name;
        // No temporary file is left beside the link or beside the file it leads to.
        EXPECT_EQ(leftoverSaveFiles(folder) + leftoverSaveFiles(writtenFile.getParentDirectory()), 0) << name;
        // The label comes from the link's name, not from the file it leads to.
        EXPECT_EQ(manager->label + ".qvx", name);
    }
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetLinksTest, ALinkThatLeadsNowhereIsNotSavedOverAndIsReported)
{
    // One link whose folder is missing and one into an existing folder whose file is missing; the
    // save must create neither.
    const auto missingFolder = root.getChildFile("Unplugged/Drive/Lost.qvx");
    const auto missingFile = synced.getChildFile("Lost.qvx");
    makeLink(folder.getChildFile("Lost.qvx"), pathOf(missingFolder));
    makeLink(folder.getChildFile("Also Lost.qvx"), pathOf(missingFile));
    auto manager = makeManager();
    // A label set by hand, to show that a failed save leaves it as it is; currentPath starts empty
    // here.
    manager->label = "Warm";

    for (const auto& [name, leadsTo] :
         {std::pair<const char*, juce::File>{"Lost.qvx", missingFolder}, {"Also Lost.qvx", missingFile}})
    {
        problems.clear();
        EXPECT_FALSE(manager->savePresetInternal(pathOf(folder.getChildFile(name)))) << name;

        EXPECT_TRUE(isLink(folder.getChildFile(name))) << name;
        EXPECT_FALSE(leadsTo.exists()) << name;
        EXPECT_EQ(leftoverSaveFiles(folder), 0);
        EXPECT_EQ(manager->label, "Warm");
        EXPECT_TRUE(manager->currentPath.empty());
        ASSERT_EQ(problems.size(), 1u) << name;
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
    runMessageLoop();

    EXPECT_FLOAT_EQ(value("mix"), 0.3f);
    EXPECT_EQ(manager->currentPath, pathOf(folder.getChildFile("Cloud/Synced.qvx")));
}

//==============================================================================
TEST_F(PresetDialogTest, SavesIntoAFolderReachedThroughALink)
{
    const auto synced = root.getChildFile("Sync/presets");
    ASSERT_TRUE(synced.createDirectory());
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    auto manager = makeManager();
    manager->save();

    auto* browser = test::findDescendant<juce::FileBrowserComponent>(*openDialog());
    ASSERT_NE(browser, nullptr);
    // Shows the link, as a user browsing into Cloud would see it.
    browser->setRoot(folder.getChildFile("Cloud"));
    confirm("From The Dialog");

    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(synced.getChildFile("From The Dialog.qvx").existsAsFile());
    EXPECT_EQ(manager->label, "From The Dialog");
    // Current is the path through the link, the way the list names it.
    EXPECT_EQ(manager->currentPath, pathOf(folder.getChildFile("Cloud/From The Dialog.qvx")));
    EXPECT_TRUE(problems.empty());
}

TEST_F(PresetSteppingTest, APresetLoadedFromTheDialogBecomesTheCurrentEntry)
{
    ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
    // The position of a preset in the list by its path under the preset folder; the list size if
    // it is absent.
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

    // Current is set to One, so the load below has to replace it with Three's entry.
    manager->currentPath = manager->list[static_cast<size_t>(entryOf("One.qvx"))];
    loadFromDialog(folder.getChildFile("Sub"), "Three.qvx");
    const int three = entryOf("Sub/Three.qvx");
    EXPECT_EQ(loadedEntry(), three);
    EXPECT_EQ(manager->label, "Three");
    EXPECT_EQ(manager->currentPath, manager->list[static_cast<size_t>(three)]);

    // Next and previous go on from Three's position, whatever the listing order put it at. At
    // position 1, next loads 2 and two previous steps then load 0.
    manager->loadNextPreset();
    EXPECT_EQ(loadedEntry(), (three + 1) % 3);
    manager->loadPreviousPreset();
    manager->loadPreviousPreset();
    EXPECT_EQ(loadedEntry(), (three + 2) % 3);

    // From outside the list, even under the name of an entry, stepping starts at the ends.
    writeFile(root.getChildFile("One.qvx"), "Vornalt 2\n1\nmix\n0.9\n");
    // A file named One outside the folder is loaded once for each direction. Since it is not in
    // the list, stepping starts from entry 0 or entry 2.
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

TEST_F(PresetDialogTest, NamesThatMakeAHiddenOrBlankPresetAreRefusedWhileTheDialogStaysOpen)
{
    auto manager = makeManager();
    manager->save();

    // Each name must be refused with the dialog left open: blank once the suffix and invisible
    // characters are gone, hidden by its leading dot, holding control characters among other
    // characters, or holding a path.
    const std::pair<juce::String, juce::String> cases[] = {
        {".qvx", "A preset name cannot be blank."},
        {" ", "A preset name cannot be blank."},
        {" .qvx", "A preset name cannot be blank."},
        {".hidden", "A preset name cannot start with \".\""},
        {juce::CharPointer_UTF8("\xc2\xa0"), "A preset name cannot be blank."},
        {juce::CharPointer_UTF8("\xe2\x80\x8b"), "A preset name cannot be blank."},
        {juce::CharPointer_UTF8("\xef\xbb\xbf"), "A preset name cannot be blank."},
        {juce::CharPointer_UTF8("\xe3\x80\x80"), "A preset name cannot be blank."},
        {juce::CharPointer_UTF8("\xe2\x80\xa8"), "A preset name cannot be blank."},
        {"\x01", "A preset name cannot be blank."},
        {"a\x01"
         "b",
         "A preset name cannot contain control characters."},
        {"a\x7f"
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
    // Nothing was written, and refusals are shown in the dialog rather than reported as problems.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ(manager->label, "Default");
    EXPECT_TRUE(problems.empty());
}

namespace
{
// The icon of a message box (the only strongly coloured thing above its buttons) lies whole inside
// the box, clear of its edges, in the column left of the text.
void expectIconInsideTheBox(juce::AlertWindow& message)
{
    // A snapshot of the box as drawn, so the icon can be found by its pixels.
    const auto image = message.createComponentSnapshot(message.getLocalBounds());
    // Only rows above the highest button are searched, so coloured buttons do not count as the
    // icon.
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
            // A pixel counts when its channels differ by more than 40, which picks out strong
            // colour from grey text and background; the icon's rectangle grows to hold every such
            // pixel.
            if (std::max(channels) - std::min(channels) > 40)
                icon = icon.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : icon.getUnion({x, y, 1, 1});
        }
    ASSERT_FALSE(icon.isEmpty());
    // At least 4 pixels clear of every edge.
    EXPECT_TRUE(image.getBounds().reduced(4).contains(icon))
        << icon.toString() << " in " << image.getBounds().toString();
    // The icon ends by x = 80, in the left column before the text.
    EXPECT_LE(icon.getRight(), 80) << icon.toString();
}
} // namespace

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
    // X window ids, compared below: the message must be transient for the dialog's window and
    // stacked above it.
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
        // Mapping happens asynchronously, so messages are delivered until the message window is
        // viewable before its stacking is checked.
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return test::isViewable(messageWindow); }));
        EXPECT_EQ(test::transientForOf(messageWindow), dialogWindow);
        EXPECT_TRUE(test::isStackedAbove(messageWindow, dialogWindow));
        expectIconInsideTheBox(*message);

        // Answered as the user clicks its button (a click moving the display's pointer would
        // disturb the other windows' tests).
        ASSERT_TRUE(test::pressDialogButton(answer));
        EXPECT_TRUE(test::deliverMessagesUntil([&] { return !test::isViewable(messageWindow); }));
        // The same dialog stays open after each answer.
        EXPECT_EQ(openDialog(), dialog);
        EXPECT_TRUE(test::isViewable(dialogWindow));
    }

    ASSERT_TRUE(test::pressDialogButton("Cancel"));
    runMessageLoop();
    EXPECT_EQ(openDialog(), nullptr);
}

//==============================================================================
// A preset pack unpacked from an archive, or a synced folder, may hold links to anything.
class PresetFileLinksTest : public PresetDialogTest
{
protected:
    void SetUp() override
    {
        PresetDialogTest::SetUp();
        home = root.getChildFile("home");
        // Things a link may lead to that are not presets: a dotfile, a text file, a named pipe and
        // a folder that both carry the suffix, and a real preset elsewhere.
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
    // A relative link that climbs out of the tree to a dotfile, an absolute link to a text file,
    // and a link to a named pipe whose name has the suffix; none of them leads to a regular preset
    // file.
    const Case cases[] = {
        {"Init", "../../../home/.profile", home.getChildFile(".profile")},
        {"Notes", pathOf(home.getChildFile("notes.txt")), home.getChildFile("notes.txt")},
        {"Pipe", pathOf(home.getChildFile("pipe.qvx")), home.getChildFile("pipe.qvx")},
    };
    for (const auto& [name, leadsTo, leadsToFile] : cases)
        makeLink(folder.getChildFile(juce::String(name) + ".qvx"), leadsTo);
    auto manager = makeManager();
    // None is listed, even though each link's own name has the suffix.
    EXPECT_EQ(manager->list, std::vector<std::string>{});
    set("mix", 0.25f);

    // Through the dialog: refused before any question, naming where the link leads, and the dialog
    // stays open for another name.
    manager->save();
    for (const auto& [name, leadsTo, leadsToFile] : cases)
    {
        // Typed without the suffix; the refusal names the link's target.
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

    // The targets are unchanged, and no temporary file was left beside them or in the preset
    // folder.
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
    // Typed as Ext; the question names both the link and the file it leads to, which a reply of
    // Replace writes.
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
    // The current path is the link's path, the form the list uses.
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

TEST_F(PresetLinksTest, LinksToPresetFilesAreListedOnceEachAndSteppedTo)
{
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    writeFile(synced.getChildFile("External.qvx"), "Vornalt 2\n1\nmix\n0.3\n");
    writeFile(root.getChildFile("Elsewhere/Loose.qvx"), "Vornalt 2\n1\nmix\n0.5\n");
    writeFile(root.getChildFile("Elsewhere/Loose.txt"), "Vornalt 2\n1\nmix\n0.9\n");

    // Two links to one external preset, a link to an own preset, a link to a link, a link out to a
    // loose preset, one to a text file, and a folder link holding External again. Only three
    // distinct files are presets.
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
    // Saving through Loose.qvx makes that entry current. Each of the three next presses then
    // moves, and together they load the values 0.1, 0.3 and 0.5.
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

    // A preset test by suffix alone, so the empty files count.
    const auto isPreset = [](const std::string& name) { return juce::String(name).endsWith(".qvx"); };
    const auto countUnder = [&](const std::vector<std::string>& list, const juce::File& under)
    {
        return std::count_if(list.begin(), list.end(),
                             [&](const std::string& entry) { return entry.rfind(pathOf(under) + "/", 0) == 0; });
    };

    // With no bound: 30 own presets, 40 in the huge folder and 1 in the small one, 71 in all.
    const auto unbounded = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset);
    EXPECT_EQ(unbounded.size(), 71u);

    // Ten entries per link: "Deep", "Deeper" and eight presets of the huge folder; the small one whole.
    const auto perLink = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset, {10, 1000});
    // The tree's own presets are never cut, whatever the bound.
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Own")), 30);
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Huge")), 8);
    EXPECT_EQ(countUnder(perLink, folder.getChildFile("Small")), 1);

    // And all links together no more than their shared bound.
    const auto shared = quorin::preset_folder::findPresetFiles(pathOf(folder), isPreset, {1000, 5});
    EXPECT_EQ(countUnder(shared, folder.getChildFile("Own")), 30);
    EXPECT_LE(countUnder(shared, folder.getChildFile("Huge")) + countUnder(shared, folder.getChildFile("Small")), 5);
}

TEST_F(PresetLinksTest, AWholeFileSystemLinkedInLeavesTheTreeListed)
{
    // A link to "/" holds more than its bound lets in, this very tree among it: a folder the walk
    // through it only began is walked again by the next way in, so that nothing of the tree is lost.
    writeFile(folder.getChildFile("Own.qvx"), "Vornalt 2\n1\nmix\n0.1\n");
    // 200 presets in 10 packs of 20 in the synced folder, reached through Cloud and again through
    // "/".
    for (int file = 0; file < 200; ++file)
        writeFile(synced.getChildFile("Pack " + juce::String(file / 20) + "/" + juce::String(file) + ".qvx"), "");
    makeLink(folder.getChildFile("Cloud"), pathOf(synced));
    // A link to the file system root, which holds root, the preset folder and the synced folder
    // all over again.
    makeLink(folder.getChildFile("Everything"), "/");

    auto manager = makeManager();
    EXPECT_NE(std::find(manager->list.begin(), manager->list.end(), pathOf(folder.getChildFile("Own.qvx"))),
              manager->list.end());
    std::set<std::string> syncedFiles;
    for (const auto& entry : manager->list)
    {
        // Entries whose real path lies in the synced folder, each once, all 200 of them.
        if (realPathOf(entry).rfind(realPathOf(pathOf(synced)) + "/", 0) == 0)
        {
            EXPECT_TRUE(syncedFiles.insert(realPathOf(entry)).second) << entry << " lists a preset again";
        }
    }
    EXPECT_EQ(syncedFiles.size(), 200u);
}

TEST_F(PresetSavingTest, ASaveRemovesStaleLeftoversOfKilledSavesAndNothingElse)
{
    // Two hours old, standing for saves killed long ago; the file written below without being aged
    // stands for a save still running.
    const auto stale = std::chrono::system_clock::now() - std::chrono::hours(2);
    const auto makeOld = [&](const juce::File& file)
    {
        const timespec times[2] = {{std::chrono::system_clock::to_time_t(stale), 0},
                                   {std::chrono::system_clock::to_time_t(stale), 0}};
        // AT_SYMLINK_NOFOLLOW ages a link itself, not the file it leads to.
        ASSERT_EQ(::utimensat(AT_FDCWD, pathOf(file).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << file.getFullPathName();
    };

    // To be removed: old regular files in the preset folder itself, named .save- plus exactly 16
    // lower-case hex digits plus .tmp.
    const char* removed[] = {".save-0123456789abcdef.tmp", ".save-00000000ffffffff.tmp"};
    // Old but kept, as each differs from that form: upper-case digits, no digits, a longer ending,
    // text before .save-, and only 15 digits.
    const char* keptStale[] = {".save-0123456789ABCDEF.tmp", ".save-notours.tmp", ".save-0123456789abcdef.tmp.keep",
                               "x.save-0123456789abcdef.tmp", ".save-0123456789abcde.tmp"};
    for (const char* name : removed)
        writeFile(folder.getChildFile(name), "Vornalt 2\n");
    for (const char* name : keptStale)
        writeFile(folder.getChildFile(name), "kept");
    // Fresh, so taken as a save still running and kept.
    writeFile(folder.getChildFile(".save-aaaaaaaaaaaaaaaa.tmp"), "a save running now in another instance");
    // Old, but a folder.
    ASSERT_TRUE(folder.getChildFile(".save-bbbbbbbbbbbbbbbb.tmp").createDirectory());
    writeFile(root.getChildFile("Elsewhere.txt"), "kept");
    // Old, but a link; the file it leads to must stay as it is.
    makeLink(folder.getChildFile(".save-cccccccccccccccc.tmp"), pathOf(root.getChildFile("Elsewhere.txt")));
    // Old, but in a sub-folder.
    writeFile(folder.getChildFile("Sub/.save-dddddddddddddddd.tmp"), "another folder");
    for (const char* name : removed)
        makeOld(folder.getChildFile(name));
    for (const char* name : keptStale)
        makeOld(folder.getChildFile(name));
    for (const char* name :
         {".save-bbbbbbbbbbbbbbbb.tmp", ".save-cccccccccccccccc.tmp", "Sub/.save-dddddddddddddddd.tmp"})
        makeOld(folder.getChildFile(name));
    makeOld(root.getChildFile("Elsewhere.txt"));

    // What the folder should hold afterwards: everything now, minus the two to be removed.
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
        // %016x of 0..199 gives names such as .save-00000000000000c7.tmp, all in the form to be
        // removed.
        std::snprintf(name, sizeof(name), ".save-%016x.tmp", leftover);
        writeFile(folder.getChildFile(name), "Vornalt 2\n");
        const timespec times[2] = {{stale, 0}, {stale, 0}};
        // Flags of 0 follow links, which these plain files do not have.
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }

    // Twenty saves of the same name by each writer, with different mix values.
    const auto writer = [&](const char* mix) {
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
    // All 200 leftovers are gone, and neither writer reported a problem.
    EXPECT_EQ(filesInFolder(), juce::StringArray({"Same.qvx", "Warm.qvx"}));
}
} // namespace
