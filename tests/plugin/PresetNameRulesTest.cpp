#include "plugin/PresetTestFixture.h"

#include "plugin/NameCharacterTables.h"
#include "plugin/PresetNameRules.h"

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

// The characters that show nothing are Unicode's own (White_Space, Default_Ignorable_Code_Point and
// the combining marks, from the tables generated out of its data), with the braille blank added.
TEST(PresetNames, BlankMeansWhatUnicodeShowsNothingOf)
{
    EXPECT_STREQ(quorin::name_characters::unicodeVersion, "15.0.0");

    const std::pair<juce::juce_wchar, bool> invisible[] = {
        {0x0020, true},  {0x0009, true},  {0x0001, true},  {0x00A0, true},  {0x00AD, true},   {0x034F, true},
        {0x115F, true},  {0x1160, true},  {0x1680, true},  {0x180E, true},  {0x200B, true},   {0x200D, true},
        {0x2028, true},  {0x2060, true},  {0x3000, true},  {0x3164, true},  {0xFE0F, true},   {0xFEFF, true},
        {0xFFA0, true},  {0xE0001, true}, {0xE01EF, true}, {0x2800, true},  {'A', false},     {0x00E9, false},
        {0x0301, false}, {0x0600, false}, {0x2E3A, false}, {0x4E00, false}, {0x1F600, false}, {0xFFFD, false},
    };
    for (const auto& [character, expected] : invisible)
        EXPECT_EQ(quorin::preset_names::isInvisible(character), expected) << std::hex << character;

    const auto blank = [](const char* utf8)
    {
        const auto refusal = quorin::preset_names::whyNotAPresetName(juce::CharPointer_UTF8(utf8));
        return refusal && refusal->startsWith("A preset name cannot be blank");
    };
    // Combining marks with no base (enclosing and spacing ones too), alone or on spaces only.
    for (const char* name : {"\xcc\x81", "\xe2\x83\x9d", "\xe0\xa4\x83", " \xcc\x81", "\xe3\x85\xa4\xcc\x81"})
        EXPECT_TRUE(blank(name)) << name;
    for (const char* name : {"e\xcc\x81", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\xa0\x81", "a\xe2\xa0\x80b"})
        EXPECT_FALSE(blank(name)) << name;
}

TEST(PresetNames, TrimmingTakesOnlyWhatShowsNothingFromTheEnds)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Warm ", "Warm"},
        {" Warm", "Warm"},
        {"\tWarm \n", "Warm"},
        {"Warm\xc2\xa0", "Warm"},
        {"Warm\xe2\x80\x8b", "Warm"},
        {"\xef\xbb\xbf\xe3\x80\x80Warm Tape\xe2\x81\xa0\xe3\x85\xa4\xe2\xa0\x80", "Warm Tape"},
        {" Warm  Tape ", "Warm  Tape"},
        // A mark belongs to the letter before it.
        {"Cafe\xcc\x81 ", "Cafe\xcc\x81"},
        // A variation selector or a flag's tags change the character before them, so they stay.
        {"Warm \xe2\x9d\xa4\xef\xb8\x8f", "Warm \xe2\x9d\xa4\xef\xb8\x8f"},
        {"\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xbf",
         "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xbf"},
        {" \t\xe2\x80\x8b ", ""},
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(quorin::preset_names::trimmed(juce::CharPointer_UTF8(name)),
                  juce::String(juce::CharPointer_UTF8(expected)))
            << name;
}
} // namespace
