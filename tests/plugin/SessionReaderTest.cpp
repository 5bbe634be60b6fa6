/*
 * Tests of quorin::readSessionText, which turns session text into a tree for the root type "r" and
 * the two parameters below, or refuses it. The `read` helper renders each result as single-line
 * XML without a header, so every case compares one exact string, or std::nullopt for a refusal.
 * The three tests cover the exact edges of each SessionLimits field, texts that are not one
 * well-formed document of that root, and the canonical form of what is kept: direct PARAM children
 * once each, in range, with missing ones filled in at their defaults.
 */
#include "plugin/SessionReader.h"
#include "support/SessionChunks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
const juce::Identifier rootType{"r"};
// Fields as the cases below use them: id, lowest, highest and default value. "a" runs 0 to 1 with
// default 0.5, "b" runs -24 to 24 with default 0.
const std::vector<quorin::SessionParameter> parameters{{"a", 0.0f, 1.0f, 0.5f}, {"b", -24.0f, 24.0f, 0.0f}};

// What the reader makes of `text`, as single-line XML, or nothing when it refuses the text.
std::optional<std::string> read(const std::string& text, const quorin::SessionLimits& limits = {})
{
    // A default-constructed SessionLimits is what the other two tests read under; only the first
    // test passes tighter ones.
    const auto tree = quorin::readSessionText(text, rootType, parameters, limits);
    if (!tree)
        return std::nullopt;
    return tree->toXmlString(juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

// Both parameters inside their ranges and away from their defaults, so text that keeps them shows
// that they were read rather than filled in.
const std::string both = "<PARAM id=\"a\" value=\"0.25\"/><PARAM id=\"b\" value=\"-6.0\"/>";
} // namespace

// Each limit holds exactly: a text at the limit is read, one past it refused.
TEST(SessionReader, RefusesTextThatPassesALimitAndReadsTextAtIt)
{
    // Opens depth - 1 levels of <x>, because the caller's <r> is one more level: nested(4) inside
    // <r> is 4 deep, exactly deepestNesting.
    const auto nested = [](int depth) { return test::repeated("<x>", depth - 1) + test::repeated("</x>", depth - 1); };
    // Writes `count` attributes with distinct names n0, n1 and so on, so none is refused as a
    // repeat.
    const auto attributes = [](int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " n" + std::to_string(i) + "=\"0\"";
        return text;
    };
    // Each limit is small enough that a case can sit exactly on it; for example the size case is 7
    // characters of "<r><!--", 186 x's and 7 of "--></r>", 200 in all.
    quorin::SessionLimits small;
    small.deepestNesting = 4;
    // The root counts as an element: <r> with nine <x/> is 10, and ten <x/> is one past.
    small.mostElements = 10;
    small.mostAttributesPerElement = 3;
    small.longestAttributeValue = 8;
    // Runs are counted after references and CDATA are joined: 8 spaces, "&amp;" as one character
    // and 8 CDATA characters make 17. An element between two runs starts a new count, so two runs
    // of 16 are read.
    small.longestTextRun = 16;
    small.largestText = 200;

    struct Case
    {
        const char* name;
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"depth at the limit", "<r>" + nested(4) + "</r>", true},
        {"depth past the limit", "<r>" + nested(5) + "</r>", false},
        {"self-closing leaf past the limit", "<r><x><x><x><y/></x></x></x></r>", false},
        {"elements at the limit", "<r>" + test::repeated("<x/>", 9) + "</r>", true},
        {"elements past the limit", "<r>" + test::repeated("<x/>", 10) + "</r>", false},
        {"attributes at the limit", "<r><x" + attributes(3) + "/></r>", true},
        {"attributes past the limit", "<r><x" + attributes(4) + "/></r>", false},
        {"attributes past the limit on the root", "<r" + attributes(4) + "/>", false},
        {"attributes past the limit with '>' in values", "<r><x a='>' b=\">\" c='' d=''/></r>", false},
        {"attributes past the limit behind a comment and CDATA",
         "<r><!-- > --><![CDATA[>]]><x" + attributes(4) + "/></r>", false},
        {"'=' in values, comments, CDATA, instructions and text",
         "<?p a=b c=d e=f g=h?><r><x a='=' b=\"'=\" c='==\"'/><!-- = = = = --><![CDATA[= = = =]]>= = = =</r>", true},
        {"value at the limit", "<r><x v=\"12345678\"/></r>", true},
        {"value past the limit", "<r><x v=\"123456789\"/></r>", false},
        {"value past the limit through references", "<r><x v=\"&amp;&amp;&amp;&amp;&#65;&#65;&#65;&#65;&lt;\"/></r>",
         false},
        {"text at the limit", "<r>" + std::string(16, ' ') + "</r>", true},
        {"text past the limit", "<r>" + std::string(17, ' ') + "</r>", false},
        {"text past the limit in pieces", "<r>" + std::string(8, ' ') + "&amp;<![CDATA[12345678]]></r>", false},
        {"size at the limit", "<r><!--" + std::string(186, 'x') + "--></r>", true},
        {"size past the limit", "<r><!--" + std::string(187, 'x') + "--></r>", false},
        {"texts each at the limit", "<r>" + std::string(16, ' ') + "<x/>" + std::string(16, ' ') + "</r>", true},
    };
    // The case name goes into each failure message so that a failing row can be found.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text, small).has_value(), c.read) << c.name;
}

// Every case must come back as nothing. A document type is refused even with no entities in it,
// and a declared encoding other than UTF-8 does not get its bytes read.
TEST(SessionReader, RefusesTextThatIsNotOneWellFormedDocumentOfOurRoot)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"another root", "<other>" + both + "</other>"},
        {"root cut short", "<r>" + both},
        {"start tag cut short", "<r a=\"1\""},
        {"no element", "<?xml version=\"1.0\"?>"},
        {"element after the root", "<r/><r/>"},
        {"text after the root", "<r/>text"},
        {"repeated attribute", "<r><PARAM id=\"a\" value=\"0\" value=\"1\"/></r>"},
        {"document type", "<!DOCTYPE r><r/>"},
        {"entity of a document type", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"},
        {"unknown entity", "<r>&e;</r>"},
        {"instruction without a target", "<r><?"
                                         "?>a</r>"},
        {"zero byte", std::string("<r>\0</r>", 8)},
        {"overlong '<'", "<r>\xC0\xBCx/></r>"},
        {"surrogate in a value", "<r><PARAM id=\"a\" value=\"\xED\xA0\x80\"/></r>"},
        {"Latin-1 text under a Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE9</r>"},
        {"unquoted value", "<r><PARAM id=a/></r>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), std::nullopt) << c.name;
}

// What comes back holds only what a session holds, in a canonical form: every parameter once with
// a number in its range, the known values of "NonAudioParameters" and the editor's scale.
TEST(SessionReader, KeepsOnlyWhatASessionHolds)
{
    // Values come back written with a decimal point, as "0.0" for b, which is also how a scale of
    // "3" comes back as "3.0".
    const std::string defaults = "<PARAM id=\"a\" value=\"0.5\"/><PARAM id=\"b\" value=\"0.0\"/>";
    const auto onlyA = [](const std::string& value) { return "<r><PARAM id=\"a\" value=\"" + value + "\"/></r>"; };
    // Parameters missing from the text are appended after those read, in the list's order, so b
    // follows a.
    const auto aThenDefaultB = [](const std::string& value)
    { return "<r><PARAM id=\"a\" value=\"" + value + "\"/><PARAM id=\"b\" value=\"0.0\"/></r>"; };

    struct Case
    {
        const char* name;
        std::string text;
        std::string kept;
    };
    // Out-of-range or unreadable values fall back to the default rather than being clamped:
    // "1.0000001" gives 0.5. For a repeated id the first one is kept. A PARAM nested in an unknown
    // element is ignored. Only the first NonAudioParameters element is kept, with its unknown and
    // out-of-range attributes dropped but the element itself left in place.
    const Case cases[] = {
        {"a whole session", "<r scale_fac_id=\"1.5\">" + both + "</r>", "<r scale_fac_id=\"1.5\">" + both + "</r>"},
        {"in the text's order", "<r><PARAM id=\"b\" value=\"-6.0\"/><PARAM id=\"a\" value=\"0.25\"/></r>",
         "<r><PARAM id=\"b\" value=\"-6.0\"/><PARAM id=\"a\" value=\"0.25\"/></r>"},
        {"missing parameters at their defaults", "<r/>", "<r>" + defaults + "</r>"},
        {"unknown attributes, elements and text",
         "<r x=\"1\">t<PARAM note=\"n\" id=\"a\" value=\"0.25\"><y/></PARAM>"
         "<z><PARAM id=\"b\" value=\"1.0\"/></z>"
         "<!-- c --><?p q?><![CDATA[d]]></r>",
         aThenDefaultB("0.25")},
        {"unknown and repeated ids",
         "<r><PARAM id=\"c\" value=\"1.0\"/><PARAM value=\"1.0\"/>" + both + "<PARAM id=\"a\" value=\"1.0\"/></r>",
         "<r>" + both + "</r>"},
        {"layout, quotes and references",
         "<?xml version='1.0'?>\n<r>\r\n  <PARAM value='&#48;.25' id = \"a\" />\n"
         "  <PARAM id=\"b\" value=\"-6.0\"></PARAM>\n</r >\n<!-- end -->",
         "<r>" + both + "</r>"},
        {"no value", "<r><PARAM id=\"a\"/></r>", aThenDefaultB("0.5")},
        {"value at the range's ends", "<r><PARAM id=\"a\" value=\"1.0\"/><PARAM id=\"b\" value=\"-24.0\"/></r>",
         "<r><PARAM id=\"a\" value=\"1.0\"/><PARAM id=\"b\" value=\"-24.0\"/></r>"},
        {"value past the range", onlyA("1.0000001"), aThenDefaultB("0.5")},
        {"value below the range", onlyA("-1e-30"), aThenDefaultB("0.5")},
        {"value with a wrapping exponent", onlyA("1e4294967297"), aThenDefaultB("0.5")},
        {"value too large", onlyA("1e400"), aThenDefaultB("0.5")},
        {"value nan", onlyA("nan"), aThenDefaultB("0.5")},
        {"value no number", onlyA("0x10"), aThenDefaultB("0.5")},
        {"value with a decimal comma", onlyA("0,5"), aThenDefaultB("0.5")},
        {"empty value", onlyA(""), aThenDefaultB("0.5")},
        {"scale in range", "<r scale_fac_id=\"3\"/>", "<r scale_fac_id=\"3.0\">" + defaults + "</r>"},
        {"scale past its range or no number", "<r scale_fac_id=\"3.5\"><NonAudioParameters/></r>",
         "<r><NonAudioParameters/>" + defaults + "</r>"},
        {"values of NonAudioParameters",
         "<r><NonAudioParameters soloNode=\"1\" x=\"2\" selectedFilter=\"-1\" selectedFilters=\"64\" "
         "selectedTab=\"5\"/><NonAudioParameters selectedTab=\"1\"/></r>",
         "<r><NonAudioParameters soloNode=\"1\" selectedFilter=\"-1\" selectedFilters=\"64\" selectedTab=\"5\"/>" +
             defaults + "</r>"},
        {"values of NonAudioParameters out of range",
         "<r><NonAudioParameters soloNode=\"2\" selectedFilter=\"6\" selectedFilters=\"1.0\" selectedTab=\"6\"/></r>",
         "<r><NonAudioParameters/>" + defaults + "</r>"},
    };
    // The result is compared as an exact string, so any change in the order or the number format
    // fails the test.
    for (const auto& c : cases)
        EXPECT_EQ(read(c.text), std::optional<std::string>(c.kept)) << c.name;
}
