#pragma once

// What the preset tests share: a small parameter layout, a preset folder of each test's own, a
// manager whose problems are kept, another instance in a child process, the dialog and link
// fixtures.
#include "plugin/PresetFolderScan.h"
#include "plugin/PresetManager.h"
#include "support/ComponentImages.h"
#include "support/FileDialogs.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestProcessor.h"

#include "support/ChildTaskProcess.h"
#include "support/Display.h"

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

namespace preset_test
{
inline const std::string product = "Vornalt 2";

inline juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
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

inline std::string readFile(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << bytes;
}

// What the system says about an error number, in the words the manager reports it with.
inline juce::String systemMessage(int error)
{
    return std::generic_category().message(error);
}

inline void runMessageLoop()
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

    // A manager whose reports of problems are kept in `problems`.
    std::unique_ptr<PresetManager> makeManager()
    {
        auto manager = std::make_unique<PresetManager>(state, folder, product, "qvx");
        manager->onPresetProblem = [this](const juce::String& message) { problems.push_back(message); };
        return manager;
    }

    static std::string pathOf(const juce::File& file) { return file.getFullPathName().toStdString(); }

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
    std::vector<juce::String> problems;
};

// The plug-in's presets in a child process of its own, over the preset folder a test names: run by
// a user that file permissions bind, or as another instance of the plug-in in another host.
class ChildPresetInstance
{
public:
    explicit ChildPresetInstance(const std::string& presetFolder)
        : manager(processor.state, juce::File(presetFolder), product, "qvx")
    {
        manager.onPresetProblem = [this](const juce::String& message) { problems.add(message); };
    }

    // Sets parameters from "id=normalised value" words.
    void set(const std::vector<std::string>& settings)
    {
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
        auto* step = new juce::DynamicObject();
        step->setProperty("done", done);
        step->setProperty("label", juce::String(manager.label));
        step->setProperty("current", juce::String(manager.currentPath));
        step->setProperty("mix", processor.state.getParameter("mix")->getValue());
        step->setProperty("problems", juce::Array<juce::var>(problems.strings.begin(), problems.size()));
        problems.clear();
        return step;
    }

    test::TestProcessor processor{makeLayout()};
    PresetManager manager;
    juce::StringArray problems;
};

inline std::vector<std::string> problemsOf(const juce::var& step)
{
    std::vector<std::string> problems;
    if (const auto* reported = step["problems"].getArray())
        for (const auto& problem : *reported)
            problems.push_back(problem.toString().toStdString());
    return problems;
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
        const bool browserIsBack =
            openDialog() != nullptr && test::findDescendant<juce::FileBrowserComponent>(*openDialog()) != nullptr;
        return browserIsBack ? text : juce::String();
    }
};

//==============================================================================
// Folders and presets that the user links into the preset folder, as a synced folder often is.
inline void makeLink(const juce::File& link, const std::string& leadsTo)
{
    ASSERT_EQ(::symlink(leadsTo.c_str(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

inline std::string pathOf(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// The file a path leads to once every link on the way is followed; the path itself where that cannot
// be told, never an exception: a link that leads nowhere, or out of reach (a scan through a link to
// "/" meets /proc/1/cwd, which in a container whose first process runs outside its root leads to no
// path there).
inline std::string realPathOf(const std::string& path)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    return error ? path : real.string();
}

inline bool isLink(const juce::File& file)
{
    struct stat status;
    return ::lstat(file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Hidden temporary files a save would leave behind in a folder.
inline int leftoverSaveFiles(const juce::File& folder)
{
    return folder.getNumberOfChildFiles(juce::File::findFiles, ".save-*");
}

class PresetLinksTest : public PresetManagerTest
{
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        synced = root.getChildFile("Sync/presets");
        ASSERT_TRUE(synced.createDirectory());
    }

    // A folder outside the preset folder, as a sync client keeps one.
    juce::File synced;
};
} // namespace preset_test
