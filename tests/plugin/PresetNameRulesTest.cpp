/*
 * Checks the preset name rules: which file names carry the preset extension, what label a path
 * shows, which characters count as showing nothing and so make a name blank, and how trimming
 * removes such characters from the ends only. The suffix and label checks reach isCorrectSuffix
 * and getLabelText through a manager, while the blank and trimming checks call the preset_names
 * functions directly. The manager's folder path is never created here.
 */
#include "plugin/InvisibleCharacters.h"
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

    // Together these cases show the rule is case sensitive ("Warm.QVX" fails) and needs no dot
    // ("Warmqvx" passes). The name must also be longer than the extension, so "qvx" fails while
    // "xqvx" and ".qvx" pass.
    const std::pair<const char*, bool> suffixes[] = {{"Warm.qvx", true}, {"Warmqvx", true},      {"xqvx", true},
                                                     {"qvx", false},     {"ab", false},          {"Warm.QVX", false},
                                                     {".qvx", true},     {"Warm.qvx.txt", false}};
    for (const auto& [name, expected] : suffixes)
        EXPECT_EQ(manager.isCorrectSuffix(name), expected) << name;

    // Only a dot in the last path part counts: "/a.b/Name.qvx" gives "Name", and any extension is
    // cut ("Deep.abc" gives "Deep"). A last part with no dot gives "", as does one that starts at
    // its dot (".qvx").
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
    // Pins the Unicode version of the generated tables, so regenerating them from other data makes
    // this test fail until the cases are checked again.
    EXPECT_STREQ(quorin::name_characters::unicodeVersion, "15.0.0");

    const juce::juce_wchar visible[] = {'A', 0x00E9, 0x0301, 0x0600, 0x2E3A, 0x4E00, 0x1F600, 0xFFFD};
    for (const auto& character : showingNothing)
        EXPECT_TRUE(quorin::preset_names::isInvisible(character.code)) << character.what;
    for (const auto character : visible)
        EXPECT_FALSE(quorin::preset_names::isInvisible(character)) << std::hex << character;

    // True only when whyNotAPresetName refuses the name with the blank message; any other refusal,
    // or no refusal, counts as not blank.
    const auto blank = [](const juce::String& name)
    {
        const auto refusal = quorin::preset_names::whyNotAPresetName(name);
        return refusal && refusal->startsWith("A preset name cannot be blank");
    };
    for (const auto& character : showingNothing)
        EXPECT_TRUE(blank(textOf(character.code))) << character.what;
    // Combining marks with no base (enclosing and spacing ones too), alone or on what shows nothing.
    for (const auto& mark : combiningMarks)
    {
        EXPECT_TRUE(blank(textOf(mark.code))) << mark.what;
        EXPECT_TRUE(blank(" " + textOf(mark.code))) << mark.what << " on a space";
        EXPECT_TRUE(blank(textOf(0x3164) + textOf(mark.code))) << mark.what << " on a Hangul filler";
    }
    for (const char* name : {"e\xcc\x81", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\xa0\x81",
                             "a\xe2\xa0\x80"
                             "b"})
        EXPECT_FALSE(blank(juce::CharPointer_UTF8(name))) << name;
}

TEST(PresetNames, TrimmingTakesOnlyWhatShowsNothingFromTheEnds)
{
    // Runs inside the name are kept ("Warm  Tape"), and a name made only of characters that show
    // nothing trims to "", just as the empty name does.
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
