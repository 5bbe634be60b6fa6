/*
 * Checks that parameter values turn into display text and back, mostly through tables of cases
 * that pair a conversion with an input and the exact result expected. The same two tables run once
 * in the default locale and once under a decimal-comma locale, so a conversion that follows the
 * process locale fails in the second pass. Display sets are checked through the functions they
 * carry, not only the free functions, so a set that wires up the wrong function fails too. Further
 * checks pin the shared ranges, the logarithmic frequency range, the sync-division table and the
 * identifier texts.
 */
#include "parameters/ValueConversions.h"
#include "parameters/SyncDivisions.h"
#include "parameters/TabManager.h"
#include "support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace
{
using namespace afw::parameters;

using ValueToText = std::function<juce::String(float, int)>;

// One row of the value-to-text table; `conversion` only labels failure messages, and `expected` is
// compared as a juce::String, so trailing spaces and letter case count.
struct ValueToTextCase
{
    const char* conversion;
    ValueToText toText;
    float value;
    const char* expected;
};

// Display sets hand their functions around by copy; taking them from the sets checks the sets too.
const ValueToText percent = sPercentageDisplayParams.valueToText;
const ValueToText decibels = sDbDisplayParams.valueToText;
const ValueToText decibelsWithOff = sDbDisplayParams48Off.valueToText;
const ValueToText plain = sDefaultDisplayParams.valueToText;
const ValueToText hertz = sHzDisplayParams.valueToText;
// An "off" set built from the division functions, with 0 as the off value and an empty added text;
// the rows below show 0 reading "off" and 1 reading "1/64 " with a trailing space, because the
// added text follows a space even when it is empty.
const auto divisionWithOffSet =
    SliderValueDisplayParameters::create(sync_divisions::syncFromValue, sync_divisions::valueFromSync, 0.0f, {});
const ValueToText divisionWithOff = divisionWithOffSet.valueToText;

// The rows pin each conversion's boundaries. Percent multiplies by 100 and drops the decimal only
// at a whole 100, so 0.9999 reads "100.0". Hz rounds ties to even (2.5 gives "2", 3.5 gives "4").
// Milliseconds turn into seconds only at 1000, so 999.6 still reads "1000 ms". Frequency shows one
// decimal in kHz below 20000, so 19999 reads "20.0 khz". A fractional division value takes the
// name of the index below it (12.9 reads "1/4 t").
const ValueToTextCase valueToTextCases[] = {
    {"percent", percent, 0.5f, "50.0"},
    {"percent", percent, 1.0f, "100"},
    {"percent", percent, 0.9999f, "100.0"},
    {"percent", percent, -1.0f, "-100.0"},
    {"percent", percent, 0.0f, "0.0"},
    {"dB", decibels, 0.0f, "0"},
    {"dB", decibels, -0.0f, "0"},
    {"dB", decibels, -6.0f, "-6.0"},
    {"dB", decibels, -0.04f, "-0.0"},
    {"default", plain, 0.0f, "0.0"},
    {"default", plain, 0.707f, "0.7"},
    {"default", plain, -1000000000.0f, "-1000000000"},
    {"Hz", hertz, 2.5f, "2"},
    {"Hz", hertz, 3.5f, "4"},
    {"Hz", hertz, 22000.0f, "22000"},
    {"Hz", hertz, 0.0f, "0"},
    {"dB with off", decibelsWithOff, -48.0f, "off"},
    {"dB with off", decibelsWithOff, 0.0f, "0 db"},
    {"dB with off", decibelsWithOff, -12.5f, "-12.5 db"},
    {"ms", millisecondsToString, 10.0f, "10 ms"},
    {"ms", millisecondsToString, 999.4f, "999 ms"},
    {"ms", millisecondsToString, 999.6f, "1000 ms"},
    {"ms", millisecondsToString, 1000.0f, "1.00 s"},
    {"ms", millisecondsToString, 6000.0f, "6.00 s"},
    {"frequency", freqToString, 999.4f, "999 hz"},
    {"frequency", freqToString, 999.6f, "1000 hz"},
    {"frequency", freqToString, 1000.0f, "1.0 khz"},
    {"frequency", freqToString, 19999.0f, "20.0 khz"},
    {"frequency", freqToString, 20000.0f, "20 khz"},
    {"frequency", freqToString, 22000.0f, "22 khz"},
    {"division", sync_divisions::syncFromValue, 13.0f, "1/4"},
    {"division", sync_divisions::syncFromValue, 21.0f, "4 bar"},
    {"division", sync_divisions::syncFromValue, 18.0f, "1 bars"},
    {"division", sync_divisions::syncFromValue, 12.9f, "1/4 t"},
    {"division with off", divisionWithOff, 0.0f, "off"},
    {"division with off", divisionWithOff, 1.0f, "1/64 "},
};

// One row of the text-to-value table; an empty `expected` means the function must return no value
// at all rather than some fallback number.
struct TextToValueCase
{
    const char* conversion;
    TextToValue toValue;
    std::string text;
    std::optional<float> expected; // nothing: the text is no value
};

// Rows read as in the table below: "1e39" saturates to the largest float but "1e400" is no value;
// a text of 128 characters reads while one of 129 does not; frequency clamps to 20..20000 and
// rounds ties to even (440.5 to 440, 441.5 to 442); a bare division "8" is taken as the index 8.
constexpr auto noValue = std::nullopt;

// What a host or a user types: the number in the value's own unit, or with a unit the value is
// measured in; anything else is no value, never a misread number.
const TextToValueCase textToValueCases[] = {
    {"percent", percentageString2value, "50", 0.5f},
    {"percent", percentageString2value, "50 %", 0.5f},
    {"percent", percentageString2value, "50%", 0.5f},
    {"percent", percentageString2value, "-25 %", -0.25f},
    {"percent", percentageString2value, "50 db", noValue},
    {"percent", percentageString2value, "abc", noValue},
    {"percent", percentageString2value, "", noValue},
    {"number", string2value, "0.25", 0.25f},
    {"number", string2value, "  -3 ", -3.0f},
    {"number", string2value, "+2", 2.0f},
    {"number", string2value, ".5", 0.5f},
    {"number", string2value, "1e3", 1000.0f},
    {"number", string2value, "1e39", std::numeric_limits<float>::max()},
    {"number", string2value, "12.5 db", noValue},
    {"number", string2value, "off", noValue},
    {"number", string2value, "2.00 s", noValue},
    {"number", string2value, "1/16", noValue},
    {"number", string2value, "nan", noValue},
    {"number", string2value, "-inf", noValue},
    {"number", string2value, "1e400", noValue},
    {"number", string2value, "0,5", noValue},
    {"number", string2value, "0x10", noValue},
    {"number", string2value, "+-1", noValue},
    {"number", string2value, std::string(127, ' ') + "1", 1.0f},
    {"number", string2value, std::string(128, ' ') + "1", noValue},
    {"dB", decibelString2value, "-6", -6.0f},
    {"dB", decibelString2value, "-6 db", -6.0f},
    {"dB", decibelString2value, "-6dB", -6.0f},
    {"dB", decibelString2value, "+3 DB", 3.0f},
    {"dB", decibelString2value, "6 %", noValue},
    {"dB", decibelString2value, "6 d", noValue},
    {"dB", sDbDisplayParams.textToValue, "-6.0 db", -6.0f},
    {"dB with off", sDbDisplayParams48Off.textToValue, "off", -48.0f},
    {"dB with off", sDbDisplayParams48Off.textToValue, " OFF ", -48.0f},
    {"dB with off", sDbDisplayParams48Off.textToValue, "-12.5 db", -12.5f},
    {"dB with off", sDbDisplayParams48Off.textToValue, "-12.5", -12.5f},
    {"dB with off", sDbDisplayParams48Off.textToValue, "offf", noValue},
    {"dB with off", sDbDisplayParams48Off.textToValue, "-12.5 %", noValue},
    {"Hz", hertzString2value, "440", 440.0f},
    {"Hz", hertzString2value, "440 Hz", 440.0f},
    {"Hz", hertzString2value, "22000", 22000.0f},
    {"Hz", hertzString2value, "1.5 khz", 1500.0f},
    {"Hz", hertzString2value, "2k", 2000.0f},
    {"Hz", hertzString2value, "2 s", noValue},
    {"Hz", sHzDisplayParams.textToValue, "2 kHz", 2000.0f},
    {"frequency", stringToFreq, "2k", 2000.0f},
    {"frequency", stringToFreq, "2 khz", 2000.0f},
    {"frequency", stringToFreq, "2kHz", 2000.0f},
    {"frequency", stringToFreq, "1.5k", 1500.0f},
    {"frequency", stringToFreq, "2K", 2000.0f},
    {"frequency", stringToFreq, "5", 20.0f},
    {"frequency", stringToFreq, "30000", 20000.0f},
    {"frequency", stringToFreq, "440.5", 440.0f},
    {"frequency", stringToFreq, "441.5", 442.0f},
    {"frequency", stringToFreq, "abc", noValue},
    {"frequency", stringToFreq, "nan", noValue},
    {"frequency", stringToFreq, "nank", noValue},
    {"frequency", stringToFreq, "2 kh", noValue},
    {"ms", millisecondsString2value, "20", 20.0f},
    {"ms", millisecondsString2value, "20 ms", 20.0f},
    {"ms", millisecondsString2value, "2 s", 2000.0f},
    {"ms", millisecondsString2value, "1.06 s", 1060.0f},
    {"ms", millisecondsString2value, "2.00 S", 2000.0f},
    {"ms", millisecondsString2value, "2 hz", noValue},
    {"ms", millisecondsString2value, "2 sec", noValue},
    {"division", sync_divisions::valueFromSync, "1/8", 10.0f},
    {"division", sync_divisions::valueFromSync, "1/16 d", 8.0f},
    {"division", sync_divisions::valueFromSync, "1/16D", 8.0f},
    {"division", sync_divisions::valueFromSync, "1/64 t", 0.0f},
    {"division", sync_divisions::valueFromSync, "1/4 t ", 12.0f},
    {"division", sync_divisions::valueFromSync, "4 bar", 21.0f},
    {"division", sync_divisions::valueFromSync, "4 bars", 21.0f},
    {"division", sync_divisions::valueFromSync, "1 bar", 18.0f},
    {"division", sync_divisions::valueFromSync, "1 bars", 18.0f},
    {"division", sync_divisions::valueFromSync, "8", 8.0f},
    {"division", sync_divisions::valueFromSync, "1/3", noValue},
    {"division", sync_divisions::valueFromSync, "1/8 x", noValue},
    {"division", sync_divisions::valueFromSync, "off", noValue},
    {"division", sync_divisions::valueFromSync, std::string(128, ' ') + "1/8", noValue},
    {"division with off", divisionWithOffSet.textToValue, "off", 0.0f},
    {"division with off", divisionWithOffSet.textToValue, "1/64 ", 1.0f},
};

// Shared by both locale tests so one table is checked under each locale; every conversion gets 4
// as its integer argument.
void expectValuesBecomeTheirTexts()
{
    for (const auto& c : valueToTextCases)
        EXPECT_EQ(c.toText(c.value, 4), juce::String(c.expected)) << c.conversion << " of " << c.value;
}

TEST(ValueConversions, ValuesBecomeTheirTexts)
{
    expectValuesBecomeTheirTexts();
}

// Texts are written with a point, whatever locale the host runs in, so that they read back.
TEST(ValueConversions, ValuesBecomeTheirTextsInALocaleWithADecimalComma)
{
    // Asserting that the locale was set stops the test, rather than rerunning the cases in the
    // default locale and passing without ever meeting a decimal comma.
    const test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.isSet()) << "scripts/setup.sh generates the locale de_DE.UTF-8";
    expectValuesBecomeTheirTexts();
}

// Shared by both locale tests, like the value-to-text check above.
void expectTextsBecomeTheirValues()
{
    for (const auto& c : textToValueCases)
    {
        const auto value = c.toValue(c.text);
        // Presence is compared first, so a text that should be rejected but reads as a number
        // fails here, and so does the reverse.
        EXPECT_EQ(value.has_value(), c.expected.has_value()) << c.conversion << " of \"" << c.text << "\"";
        // The value is compared only when both sides hold one; EXPECT_FLOAT_EQ allows a few ulps,
        // which leaves room for sums such as 1.06 s becoming 1060 ms.
        if (value && c.expected)
        {
            EXPECT_FLOAT_EQ(*value, *c.expected) << c.conversion << " of \"" << c.text << "\"";
        }
    }
}

TEST(ValueConversions, TextsBecomeTheirValues)
{
    expectTextsBecomeTheirValues();
}

TEST(ValueConversions, TextsBecomeTheirValuesInALocaleWithADecimalComma)
{
    const test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.isSet()) << "scripts/setup.sh generates the locale de_DE.UTF-8";
    expectTextsBecomeTheirValues();
}

TEST(ValueConversions, DisplaySetsCarryTheirUnits)
{
    EXPECT_EQ(sDefaultDisplayParams.suffix, "");
    EXPECT_EQ(sPercentageDisplayParams.suffix, "%");
    EXPECT_EQ(sDbDisplayParams.suffix, "db");
    EXPECT_EQ(sDbDisplayParams48Off.suffix, "");
    EXPECT_EQ(sHzDisplayParams.suffix, "hz");

    // An "off" set made from any function keeps the unit in the text and none in the set.
    const auto withOff =
        SliderValueDisplayParameters::create(millisecondsToString, millisecondsString2value, 1.0f, "later");
    // Only the off value itself reads "off"; any other value keeps the function's own text with
    // the added text after a space.
    EXPECT_EQ(withOff.valueToText(1.0f, 0), "off");
    EXPECT_EQ(withOff.valueToText(20.0f, 0), "20 ms later");
    EXPECT_EQ(withOff.suffix, "");
    // Reading back goes through the original parser, so "20 ms" still gives 20 without the added
    // text.
    EXPECT_EQ(withOff.textToValue("off"), 1.0f);
    EXPECT_EQ(withOff.textToValue("20 ms"), 20.0f);
}

// Values outside 0..21, and NaN, give empty text instead of indexing past the 22 names.
TEST(ValueConversions, DivisionTextOutsideTheTableIsEmpty)
{
    for (const double value : {-1.0, 22.0, 1.0e30, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(sync_divisions::syncFromValue(value, 0), "") << value;
}

// Both ranges are linear with a step of 0.0001; the step is compared with EXPECT_FLOAT_EQ because
// 0.0001 has no exact float.
TEST(ValueConversions, SharedRanges)
{
    EXPECT_EQ(sNormalisedRange.start, 0.0f);
    EXPECT_EQ(sNormalisedRange.end, 1.0f);
    EXPECT_FLOAT_EQ(sNormalisedRange.interval, 0.0001f);
    EXPECT_EQ(sNormalisedRange.skew, 1.0f);
    EXPECT_EQ(sBipolarNormalisedRange.start, -1.0f);
    EXPECT_EQ(sBipolarNormalisedRange.end, 1.0f);
    EXPECT_FLOAT_EQ(sBipolarNormalisedRange.interval, 0.0001f);
    EXPECT_EQ(sBipolarNormalisedRange.skew, 1.0f);
}

// The value at position p is start * (end / start)^p. With 20..22000 the midpoint is 20 *
// sqrt(1100), about 663.3, and with 20..20000 it is 20 * sqrt(1000).
TEST(ValueConversions, FrequencyRangeIsLogarithmicAndClamps)
{
    const auto range = makeFrequencyRange(20.0f, 22000.0f);

    EXPECT_EQ(range.start, 20.0f);
    EXPECT_EQ(range.end, 22000.0f);
    // An interval of 0 means no snapping to steps, which is why 440.5 comes back unchanged while
    // values outside the range clamp to its ends.
    EXPECT_EQ(range.interval, 0.0f);
    EXPECT_FLOAT_EQ(range.convertFrom0to1(0.0f), 20.0f);
    EXPECT_NEAR(range.convertFrom0to1(1.0f), 22000.0f, 0.01f);
    EXPECT_NEAR(range.convertFrom0to1(0.5f), 663.3f, 0.05f);
    EXPECT_NEAR(range.convertTo0to1(663.325f), 0.5f, 1.0e-5f);
    // Equal normalised steps are equal frequency ratios.
    EXPECT_NEAR(range.convertFrom0to1(0.75f) / range.convertFrom0to1(0.5f),
                range.convertFrom0to1(0.5f) / range.convertFrom0to1(0.25f), 1.0e-3f);
    EXPECT_EQ(range.snapToLegalValue(10.0f), 20.0f);
    EXPECT_EQ(range.snapToLegalValue(30000.0f), 22000.0f);
    EXPECT_EQ(range.snapToLegalValue(440.5f), 440.5f);

    const auto equaliserRange = makeFrequencyRange(20.0f, 20000.0f);
    EXPECT_NEAR(equaliserRange.convertFrom0to1(0.5f), 20.0f * std::sqrt(1000.0f), 0.01f);
}

// Lengths are in quarter notes: a dotted division is 3/2 of the plain one and a triplet is 2/3, so
// "1/8" is 1/2, "1/8 d" is 3/4 and "1/8 t" is 1/3. The index of each name is also the value the
// sync range steps through.
TEST(SyncDivisions, TableOfNamesAndLengths)
{
    struct Division
    {
        const char* name;
        float quarterNotes;
    };

    const Division expected[] = {
        {"1/64 t", 1.0f / 24}, {"1/64", 1.0f / 16},  {"1/64 d", 3.0f / 32}, {"1/32 t", 1.0f / 12}, {"1/32", 1.0f / 8},
        {"1/32 d", 3.0f / 16}, {"1/16 t", 1.0f / 6}, {"1/16", 1.0f / 4},    {"1/16 d", 3.0f / 8},  {"1/8 t", 1.0f / 3},
        {"1/8", 1.0f / 2},     {"1/8 d", 3.0f / 4},  {"1/4 t", 2.0f / 3},   {"1/4", 1.0f},         {"1/4 d", 3.0f / 2},
        {"1/2 t", 4.0f / 3},   {"1/2", 2.0f},        {"1/2 d", 3.0f},       {"1 bars", 4.0f},      {"2 bars", 8.0f},
        {"3 bars", 12.0f},     {"4 bar", 16.0f},
    };

    ASSERT_EQ(sync_divisions::names.size(), 22);
    ASSERT_EQ(sync_divisions::factors.size(), 22u);

    for (int i = 0; i < 22; ++i)
    {
        EXPECT_EQ(sync_divisions::names[i], expected[i].name) << i;
        EXPECT_FLOAT_EQ(sync_divisions::factors[static_cast<size_t>(i)], expected[i].quarterNotes) << i;
        // The name must also be what the value-to-text conversion returns for that whole index, so
        // the table and the conversion cannot drift apart.
        EXPECT_EQ(sync_divisions::syncFromValue(i, 0), expected[i].name) << i;
    }

    // A range of 0..21 with step 1 gives one step per division, matching the 22 names.
    EXPECT_EQ(sync_divisions::sync_range.start, 0.0f);
    EXPECT_EQ(sync_divisions::sync_range.end, 21.0f);
    EXPECT_EQ(sync_divisions::sync_range.interval, 1.0f);
    EXPECT_EQ(sync_divisions::sync_range.skew, 1.0f);
}

// These texts name a child and a property of the saved state tree and the root type of the
// parameter state, so a change would leave earlier sessions unreadable.
TEST(SharedIdentifiers, Texts)
{
    EXPECT_EQ(sNonAudioParametersId.toString(), "NonAudioParameters");
    EXPECT_EQ(TabManager::sSelectedTab.toString(), "selectedTab");
    EXPECT_EQ(quorin::parameterRootId, "quorinVornaltParameters");
}
} // namespace
