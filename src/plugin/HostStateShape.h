#pragma once

#include <string_view>

namespace quorin
{
// How deep the elements of an XML document nest and how many there are, read from its text without
// building anything, in one pass that stops as soon as a limit is passed.
//
// JUCE's XML reader descends one level of recursion per nested element, on the thread that restores a
// session, so a document nested deep enough overflows that thread's stack; turning what it reads into
// a value tree then costs time in the square of the depth. A session is therefore read for its shape
// first, and refused before the XML reader sees it when it nests deeper or holds more elements than a
// session can.
//
// The text is taken as JUCE's reader takes it: the document element after an optional prolog of
// white space, processing instructions and comments; in elements, text with the five named entities
// and numeric character references, comments, CDATA sections and processing instructions, which hold
// no elements whatever they contain; attribute values in single or double quotes, which may hold '>'
// and '/'; self-closing tags. Anything else (a document type, another entity, a tag this reader does
// not take apart exactly as JUCE's reader would) is refused rather than guessed at, as is a document
// whose element is not closed: no session written by JUCE contains any of it.
struct XmlLimits
{
    int deepestNesting; // the document element is at depth 1
    int mostElements;
};

enum class XmlShape
{
    withinLimits,
    tooDeep,
    tooManyElements,
    notReadable
};

XmlShape checkXmlShape(std::string_view text, XmlLimits limits);
} // namespace quorin
