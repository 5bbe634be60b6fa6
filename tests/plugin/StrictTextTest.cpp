/*
 * Checks quorin::isStrictUtf8 against a table of named byte sequences, and
 * quorin::readFiniteNumber and quorin::readInteger against texts read under a locale that uses a
 * decimal comma. Each case carries the verdict or value it must produce, and its name or text goes
 * into the failure message. The second test changes the process-wide C locale, so it saves the
 * current one first and sets it back at the end.
 */
#include "plugin/StrictText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

// The cases cover the boundaries of each sequence length, overlong forms, the surrogates and the
// values around them, values past U+10FFFF, lead bytes that may never start a sequence, and
// continuation bytes that are missing, stray or cut off.
TEST(StrictText, TakesOnlyUtf8AsRfc3629DefinesIt)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // The "lowest of each length" case builds its zero byte with an explicit length of 1, because
    // a string literal would end at that byte.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "<a b=\"1\"/>", true},
        {"two, three and four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", true},
        {"lowest of each length", std::string("\x00", 1) + "\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80", true},
        {"highest of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", true},
        {"overlong '<' in two bytes", "\xC0\xBC", false},
        {"overlong in two bytes, C1", "\xC1\xBF", false},
        {"overlong in three bytes", "\xE0\x80\xBC", false},
        {"overlong in three bytes, highest", "\xE0\x9F\xBF", false},
        {"overlong in four bytes", "\xF0\x80\x80\xBC", false},
        {"overlong in four bytes, highest", "\xF0\x8F\xBF\xBF", false},
        {"first surrogate", "\xED\xA0\x80", false},
        {"last surrogate", "\xED\xBF\xBF", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead byte F5", "\xF5\x80\x80\x80", false},
        {"lead byte FF", "\xFF", false},
        {"stray continuation byte", "a\x80", false},
        {"sequence cut short at the end", "a\xE2\x82", false},
        {"sequence broken by ASCII", "\xE2\x82<", false},
        {"four-byte sequence broken in its last byte", "\xF0\x9F\x8E<", false},
    };
    // Every case runs even after one fails, so a single run reports every rule that broke.
    for (const auto& c : cases)
        EXPECT_EQ(quorin::isStrictUtf8(c.bytes), c.valid) << c.name;
}

// Numbers as JUCE writes them read back exactly, in a locale with a decimal comma too; anything else
// is no number.
TEST(StrictText, ReadsNumbersOnlyInTheirPlainFormInAnyLocale)
{
    // Passing nullptr only queries the locale, and the pointer it returns may be overwritten by
    // the next setlocale call, so the name is copied into a string before the switch.
    const auto* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    // This locale writes decimals with a comma, so a reader that followed the locale would misread
    // "0.5"-style text or accept "0,5".
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup.sh generates this locale";

    struct NumberCase
    {
        const char* text;
        std::optional<double> value;
    };
    // Every reject must give nullopt, never a partial value: an exponent that overflows to an
    // infinity, the spellings of nan and infinity, hex, a comma, spaces before or after, a leading
    // plus, and text after the digits.
    const NumberCase numbers[] = {
        {"0.0", 0.0},
        {"-6.0", -6.0},
        {"0.800000011920929", 0.800000011920929},
        {"20000.0", 20000.0},
        {"1e-06", 1e-06},
        {"2.5E3", 2500.0},
        {"1e4294967297", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"0,5", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+1", std::nullopt},
        {"1.5abc", std::nullopt},
        {"abc", std::nullopt},
    };
    // Optionals compare equal only when both are empty or both hold equal values, so each number
    // must read back to exactly the same double.
    for (const auto& c : numbers)
        EXPECT_EQ(quorin::readFiniteNumber(c.text), c.value) << '"' << c.text << '"';

    struct IntegerCase
    {
        const char* text;
        std::optional<int> value;
    };
    // 2147483647 is accepted and one more is refused instead of wrapping; a decimal point or an
    // exponent is refused even when the value is whole.
    const IntegerCase integers[] = {
        {"0", 0},           {"-1", -1},  {"63", 63},  {"2147483647", 2147483647},
        {"2147483648", {}}, {"1.0", {}}, {"1e2", {}}, {"+1", {}},
        {"", {}},           {" 1", {}},  {"0x1", {}}, {"true", {}},
    };
    for (const auto& c : integers)
        EXPECT_EQ(quorin::readInteger(c.text), c.value) << '"' << c.text << '"';

    // Sets back the locale saved at the start, so later tests in the same process parse under it
    // again.
    std::setlocale(LC_ALL, saved.c_str());
}
