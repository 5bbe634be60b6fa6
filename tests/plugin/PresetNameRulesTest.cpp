#include "plugin/PresetTestFixture.h"

namespace
{
using namespace preset_test;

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
} // namespace
