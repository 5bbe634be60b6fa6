#pragma once

#include "plugin/PresetManager.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test
{
// A preset folder of its own in a fresh temporary folder (ctest runs cases in parallel processes),
// a processor with one parameter, and managers on that folder whose problem reports are kept.
class PresetTreeFixture : public ::testing::Test
{
public:
    // The processor's parameters, for a child process that makes a manager of its own.
    static juce::AudioProcessorValueTreeState::ParameterLayout oneParameter()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add(std::make_unique<juce::AudioParameterFloat>("mix", "Mix", juce::NormalisableRange<float>(0, 1), 1));
        return layout;
    }

protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("preset-tree-test-" + juce::Uuid().toString());
        folder = root.getChildFile("Quorin Audio/presets/Vornalt 2");
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override { root.deleteRecursively(); }

    std::unique_ptr<PresetManager> makeManager()
    {
        auto manager = std::make_unique<PresetManager>(processor.state, folder, "Vornalt 2", "qvx");
        manager->onPresetProblem = [this](const juce::String& message) { problems.push_back(message); };
        return manager;
    }

    static std::string pathOf(const juce::File& file) { return file.getFullPathName().toStdString(); }

    static std::string readFile(const juce::File& file)
    {
        std::ifstream in(pathOf(file), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void writeFile(const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        std::ofstream(pathOf(file), std::ios::binary) << bytes;
    }

    TestProcessor processor{oneParameter()};
    juce::File root, folder;
    std::vector<juce::String> problems;
};
} // namespace test
