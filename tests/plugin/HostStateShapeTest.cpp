#include "plugin/HostStateShape.h"
#include "support/SessionChunks.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string>

namespace
{
using quorin::XmlShape;

constexpr quorin::XmlLimits limits{4, 100};

// How deep JUCE's reader nests the elements it reads from `text` (0 when it reads none).
int depthJuceReads(const std::string& text)
{
    const auto deepest = [](const juce::XmlElement& element, auto& self) -> int
    {
        int below = 0;
        for (const auto* child : element.getChildIterator())
            below = std::max(below, self(*child, self));
        return 1 + below;
    };
    const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    return xml == nullptr ? 0 : deepest(*xml, deepest);
}

struct Case
{
    const char* name;
    std::string text;
    XmlShape shape;
};

const std::string tags = test::repeated("<a>", 10);
const std::string closedTags = tags + test::repeated("</a>", 10);
} // namespace

// Ten nested elements hidden where JUCE's reader reads them as no element, and where it does read
// them, though not as plain tags. Whatever this reader lets through, JUCE's reader nests no deeper than
// the limit; what cannot nest (comments, CDATA, instructions, values, references) passes.
TEST(HostStateShape, LetsThroughNothingThatJucesReaderNestsDeeper)
{
    const Case cases[] = {
        {"plain nesting", "<r>" + closedTags + "</r>", XmlShape::tooDeep},
        {"nesting within the limit", "<r><a><b/><c>text</c></a></r>", XmlShape::withinLimits},
        {"self-closing tags", "<r>" + test::repeated("<a/>", 20) + "</r>", XmlShape::withinLimits},
        {"more elements than allowed", "<r>" + test::repeated("<a/>", 100) + "</r>", XmlShape::tooManyElements},
        {"comment", "<r><!-- " + tags + " --></r>", XmlShape::withinLimits},
        {"comment before the root", "<?xml version=\"1.0\"?> <!-- " + tags + " --> <r/>", XmlShape::withinLimits},
        {"CDATA section", "<r><![CDATA[" + tags + "]]></r>", XmlShape::withinLimits},
        {"processing instruction", "<r><?x " + tags + "?></r>", XmlShape::withinLimits},
        {"attribute value", "<r a=\"/> " + tags + "\" b='>" + tags + "'/>", XmlShape::withinLimits},
        {"character references", "<r>&#60;a&#x3E;&lt;a&GT;&amp;</r>", XmlShape::withinLimits},
        {"closing tag up to its first '>'", "<r></r x=\">\"" + closedTags, XmlShape::withinLimits},
        // JUCE's reader takes an unknown entity's name as its text and reads elements from it.
        {"unknown entity", "<r>&" + closedTags + ";</r>", XmlShape::notReadable},
        {"entity of a document type", "<!DOCTYPE r [<!ENTITY e \"" + closedTags + "\">]><r>&e;</r>",
         XmlShape::notReadable},
        {"comment inside a tag", "<r <!-- x -->>" + closedTags + "</r>", XmlShape::notReadable},
        {"unquoted attribute value", "<r a=b>" + closedTags + "</r>", XmlShape::notReadable},
        {"unclosed comment", "<r><!-- " + closedTags + "</r>", XmlShape::notReadable},
        {"root not closed", "<r><a></a>", XmlShape::notReadable},
        {"start tag cut short", "<r a=\"1\"", XmlShape::notReadable},
        {"no element", "<?xml version=\"1.0\"?> text", XmlShape::notReadable},
    };

    for (const auto& c : cases)
    {
        const auto shape = quorin::checkXmlShape(c.text, limits);
        EXPECT_EQ(shape, c.shape) << c.name;
        if (shape == XmlShape::withinLimits)
        {
            EXPECT_LE(depthJuceReads(c.text), limits.deepestNesting) << c.name;
        }
    }
}
