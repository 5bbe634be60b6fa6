/*
 * Tests the text preset format that PresetManager writes and reads: a header line, a count line,
 * then that many pairs of id and value lines. Each test saves, or writes a file by hand, in the
 * fixture's folder, then calls savePresetInternal or loadPresetInternal on a manager from
 * makeManager. It then checks parameter values, the manager's label, currentPath and list, and the
 * messages collected in problems. A load is expected to reset parameters the file leaves out to
 * their defaults and to apply no more than the counted pairs. A file whose first line is not
 * exactly the header must be rejected without touching any parameter.
 */
#include "plugin/PresetTestFixture.h"

namespace
{
using namespace preset_test;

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

    // The expected bytes are the header, a count of five, then each id and value on lines of their
    // own in this order. Values print in their shortest form, so 1.0 is "1", 0.0 is "0" and
    // 0.0000123 is "1.23e-05".
    EXPECT_EQ(readFile(file), "Vornalt 2\n5\n"
                              "gain\n0.5\n"
                              "freq\n1\n"
                              "mix\n1.23e-05\n"
                              "^filterBypass0\n1\n"
                              "mode\n0\n");
    // The label is the file name without its extension, and a save also makes the file the current
    // preset and the only entry in the list.
    EXPECT_EQ(manager->label, "Warm Tape");
    EXPECT_EQ(manager->currentPath, file.getFullPathName().toStdString());
    ASSERT_EQ(manager->listSize, 1);
    EXPECT_EQ(manager->list[0], file.getFullPathName().toStdString());
}

TEST_F(PresetManagerTest, SaveThenLoadRestoresEveryParameter)
{
    // A fixed seed makes the twenty rounds draw the same values on every run.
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
            // Passing the draw through convertFrom0to1 and back snaps it onto the parameter's
            // steps, so a three-option choice would hold 0, 0.5 or 1, and the saved value is one
            // the load can reproduce.
            ranged->setValueNotifyingHost(ranged->convertTo0to1(ranged->convertFrom0to1(unit(random))));
        }
        const auto saved = allValues();

        manager->savePresetInternal(path);
        // Moving every parameter and the label away before the load means a passing check can only
        // come from the file, not from values left over from the save.
        setAllAwayFromDefaults();
        manager->label = "Other";
        manager->loadPresetInternal(path);

        // The 1e-5 tolerance allows for the trip of each float through its text form.
        for (const auto& [id, expected] : saved)
            EXPECT_NEAR(value(id.toRawUTF8()), expected, 1e-5f) << id;
        EXPECT_EQ(manager->label, "Round Trip");
    }
}

TEST_F(PresetManagerTest, LoadResetsParametersMissingFromTheFileToTheirDefaults)
{
    const auto file = folder.getChildFile("Partial.qvx");
    // The count of three covers mix, an unknown id that is skipped, and mode, while gain, freq and
    // ^filterBypass0 are absent from the file.
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\nunknownFromAnotherVersion\n0.9\nmode\n1\n");
    setAllAwayFromDefaults();

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.25f);
    EXPECT_FLOAT_EQ(value("mode"), 1.0f);
    // Parameters absent from the file go back to their defaults, which this test takes to be 0.5
    // for gain and 0 for ^filterBypass0.
    EXPECT_FLOAT_EQ(value("gain"), 0.5f);
    // freq is compared with the default its parameter declares rather than with a literal.
    EXPECT_NEAR(value("freq"), state.getParameter("freq")->getDefaultValue(), 1e-6f);
    EXPECT_FLOAT_EQ(value("^filterBypass0"), 0.0f);
    EXPECT_EQ(manager->label, "Partial");
}

TEST_F(PresetManagerTest, LoadAppliesOnlyTheCountedPairsAndTheLastOfTwinIds)
{
    const auto file = folder.getChildFile("Twins.qvx");
    // The count of three covers mix 0.25, an empty id with 0.1 and mix 0.75, so gain 1 lies past
    // the count. The later mix wins, and the empty id matches no parameter.
    writeFile(file, "Vornalt 2\n3\nmix\n0.25\n\n0.1\nmix\n0.75\ngain\n1\n");

    auto manager = makeManager();
    manager->loadPresetInternal(file.getFullPathName().toStdString());

    EXPECT_FLOAT_EQ(value("mix"), 0.75f);
    EXPECT_FLOAT_EQ(value("gain"), 0.5f); // fourth pair, beyond the count
}

TEST_F(PresetManagerTest, LoadOfAnEmptyPresetReturnsEverythingToDefaults)
{
    // No body holds a usable pair: a zero count, no count line, no line end after the header, a
    // negative count, and a count that is not a number. Each still loads as a valid preset, so all
    // parameters go back to their defaults.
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
        // The label still comes from the file name when the file sets nothing.
        EXPECT_EQ(manager->label, "Empty") << body;
    }
}

TEST_F(PresetManagerTest, FilesWithoutTheProductHeaderChangeNothingAndAreReported)
{
    // 4096 bytes from a seeded generator, so the binary case is the same on every run.
    std::string binary(4096, '\0');
    std::mt19937 random(3);
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    // None of these has the header as its exact first line. With carriage returns alone there is
    // no line feed, so the whole file is one line. A trailing space, a byte-order mark of another
    // encoding or 100,000 extra characters also make the first line differ.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"another product", "Other Plugin\n1\nmix\n0.5\n"},
        {"carriage returns alone", "Vornalt 2\r1\rmix\r0.5\r"},
        {"header with trailing space", "Vornalt 2 \n1\nmix\n0.5\n"},
        {"byte-order mark of another encoding", "\xFF\xFEVornalt 2\n1\nmix\n0.5\n"},
        {"binary", binary},
        {"overlong first line", "Vornalt 2" + std::string(100000, 'x') + "\n1\nmix\n0.5\n"},
    };

    // One manager serves every case, so the label staying "Default" shows that a failed load never
    // changes it.
    auto manager = makeManager();
    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile("Broken.qvx");
        writeFile(file, bytes);
        setAllAwayFromDefaults();
        const auto before = allValues();
        problems.clear();

        EXPECT_FALSE(manager->loadPresetInternal(file.getFullPathName().toStdString())) << name;

        // A rejected file must leave every parameter exactly as it was, unlike an empty but valid
        // preset, which resets them to defaults.
        EXPECT_EQ(allValues(), before) << name;
        EXPECT_EQ(manager->label, "Default") << name;
        // Each failed load reports exactly one problem, and the message names the file by its name
        // alone, not its full path.
        ASSERT_EQ(problems.size(), 1u) << name;
        EXPECT_EQ(problems[0], "Could not load \"Broken.qvx\". It is not a Vornalt 2 preset.") << name;
    }
}

TEST_F(PresetManagerTest, FilesEditedOnOtherSystemsLoadLikePlainOnes)
{
    const std::string plain = "Vornalt 2\n3\nmix\n0.25\nmode\n0\n^filterBypass0\n1\n";
    // Puts a carriage return before each line feed, and the search resumes two past the insert so
    // the new pair is skipped. For "a\nb\n", the line feed at 1 gives "a\r\nb\n", then the search
    // from 3 finds the line feed at 4, giving "a\r\nb\r\n".
    auto withCarriageReturns = [](std::string text)
    {
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.insert(at, 1, '\r');
        return text;
    };
    const std::string byteOrderMark = "\xEF\xBB\xBF";

    // The last case drops the final "\r\n" (two characters), so the last value line has no line
    // end at all.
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
        // gain is absent from every case, so it must come back to its default.
        EXPECT_FLOAT_EQ(value("gain"), 0.5f) << name;
        EXPECT_EQ(manager->label, "Edited") << name;
    }
    // problems gathers over all five loads, and none of them may report anything.
    EXPECT_TRUE(problems.empty());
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
        // Leading whitespace and a plus sign are accepted, and characters after a number are
        // ignored, as with "0.5abc". "0,5" reads as 0, and "-0.5" and "2" clamp to 0 and 1.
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
    // A numpunct facet with a comma as decimal point and a dot between groups of three, so a
    // stream made while it is global would write 0.5 as "0,5".
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // locale::global returns the locale it replaces, which is put back right after the round trip
    // so later tests see the usual one; the new locale owns the facet made with new.
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const auto text = roundTripHalf();
    std::locale::global(previous);

    // The saved text must hold a decimal point whatever the global stream locale is, and it must
    // load back as 0.5.
    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetLocaleTest, CommaDecimalCLocale)
{
    // Passing null to setlocale only queries the locale. The name is copied into a string because
    // the returned pointer may be overwritten by the next setlocale call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // This sets the C locale, which governs the C number conversion and printing functions, as
    // opposed to the C++ stream locale changed by the test above.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not generated (scripts/setup.sh generates it)";

    const auto text = roundTripHalf();
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_NE(text.find("\nmix\n0.5\n"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(value("mix"), 0.5f);
}

TEST_F(PresetManagerTest, ParameterCountIsBoundedByTheFile)
{
    // Counts far beyond the two pairs present: one near the 32-bit maximum, one larger than any
    // 64-bit integer, and 2^31 exactly. Both pairs must still apply.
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
    // The count is five, but the second pair ends at its id with no value line and no line end.
    // gain then goes to its default instead of keeping 0.9.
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

    // Seeded, so the binary body is the same on every run.
    std::mt19937 random(11);
    std::string binary(room, '\0');
    for (auto& byte : binary)
        byte = static_cast<char>(random());

    std::string manyLines;
    // Appends ten-byte pairs only while one more still keeps the total below room.
    while (manyLines.size() + 10 < room)
        manyLines += "mix\n0.125\n";

    // Each body stays within maxPresetFileSize. room leaves 64 bytes for the header and count, and
    // the huge line is 32 bytes shorter still so the lines around it fit.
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
        EXPECT_TRUE(manager->loadPresetInternal(file.getFullPathName().toStdString())) << name;

        // Whatever bytes the body holds, every parameter must end up within 0..1.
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
} // namespace
