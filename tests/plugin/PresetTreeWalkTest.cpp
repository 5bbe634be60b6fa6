// How far the preset scan reads the tree's own folders: deep nesting and huge folders cost the
// window a bounded time, and within the bounds nothing is left out.

#include "plugin/PresetFolderScan.h"
#include "plugin/PresetTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
using namespace preset_test;

class PresetTreeWalkTest : public preset_test::PresetManagerTest
{
protected:
    // Nests `depth` folders named "d" in the preset folder, each holding a preset named after how
    // deep it lies ("1.qvx" one folder down...); the deepest folder.
    juce::File nest(int depth)
    {
        auto nested = folder;
        for (int level = 1; level <= depth; ++level)
        {
            nested = nested.getChildFile("d");
            writeFile(nested.getChildFile(juce::String(level) + ".qvx"), "Vornalt 2\n0\n");
        }
        return nested;
    }

    std::vector<std::string> scan(const quorin::preset_folder::ScanBounds& bounds = {}) const
    {
        return quorin::preset_folder::findPresetFiles(pathOf(folder) + "/", isPreset, bounds);
    }

    // The names of the listed presets, without their folders.
    static std::set<std::string> namesOf(const std::vector<std::string>& paths)
    {
        std::set<std::string> names;
        for (const auto& path : paths)
            names.insert(path.substr(path.rfind('/') + 1));
        return names;
    }

    static std::set<std::string> presetsDownTo(int depth)
    {
        std::set<std::string> names;
        for (int level = 1; level <= depth; ++level)
            names.insert(std::to_string(level) + ".qvx");
        return names;
    }

    static bool isPreset(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".qvx"; }
};

TEST_F(PresetTreeWalkTest, FoldersAreReadDownToTheDepthBoundAndNoFurther)
{
    const int depthBound = static_cast<int>(quorin::preset_folder::ScanBounds{}.folderDepth);
    nest(depthBound + 6);
    EXPECT_EQ(namesOf(scan()), presetsDownTo(depthBound));

    // A link on the way counts its folders too: the bound is how deep the scan goes, however it
    // gets there.
    const auto outside = root.getChildFile("Pack");
    writeFile(outside.getChildFile("a/b/c/Deep.qvx"), "Vornalt 2\n0\n");
    writeFile(outside.getChildFile("a/Shallow.qvx"), "Vornalt 2\n0\n");
    ASSERT_TRUE(outside.createSymbolicLink(folder.getChildFile("Pack"), true));
    const auto names = namesOf(scan({20'000, 100'000, 100'000, 2}));
    EXPECT_EQ(names, (std::set<std::string>{"1.qvx", "2.qvx", "Shallow.qvx"}));
}

TEST_F(PresetTreeWalkTest, TheOwnFoldersAreReadUpToTheEntryBound)
{
    // Twelve presets in the folder and in two sub-folders; a bound of ten entries (folders count).
    for (int preset = 0; preset < 4; ++preset)
    {
        writeFile(folder.getChildFile("Top " + juce::String(preset) + ".qvx"), "Vornalt 2\n0\n");
        writeFile(folder.getChildFile("One/In " + juce::String(preset) + ".qvx"), "Vornalt 2\n0\n");
        writeFile(folder.getChildFile("Two/In " + juce::String(preset) + ".qvx"), "Vornalt 2\n0\n");
    }

    EXPECT_EQ(scan().size(), 12u);
    const auto bounded = scan({20'000, 100'000, 10, 64});
    EXPECT_EQ(bounded.size(), 8u);
    // What is listed is a prefix of the whole list: the scan stops, it does not skip.
    const auto whole = scan();
    EXPECT_TRUE(std::equal(bounded.begin(), bounded.end(), whole.begin()));
}
} // namespace
