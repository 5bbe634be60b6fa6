#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorin
{
// How much a session's XML text may hold. A session of ours is about 6 KB of text, nests two levels
// (the root and its children), holds 127 elements (the root, one "PARAM" per parameter,
// "NonAudioParameters"), at most four attributes on an element, values of at most 25 characters and
// no text but the white space a host may lay it out with. The limits leave room for a host's
// re-layout and for what later versions may add, and keep out what no session can be. The size is
// checked first, so a text of tens of megabytes costs nothing; the rest as the text is read, so a
// text that passes one is refused without reading further.
struct SessionLimits
{
    std::size_t largestText = 1 << 20; // bytes of the whole text
    int deepestNesting = 8;            // the root is at depth 1
    int mostElements = 1024;
    int mostAttributesPerElement = 16;
    std::size_t longestAttributeValue = 1024; // bytes, after references are replaced
    std::size_t longestTextRun = 4096;        // bytes of text between two tags
};

// The names JUCE's parameter state gives its parameters' elements and their attributes, and the
// editor's scale on the root.
struct SessionNames
{
    juce::Identifier parameter{"PARAM"};
    juce::Identifier parameterId{"id"};
    juce::Identifier parameterValue{"value"};
    juce::Identifier scale{"scale_fac_id"};
};

const SessionNames& sessionNames();

// A parameter as a session stores it: its id, the range its value (in its own units) must lie in,
// and the value it takes when the session holds none it can use.
struct SessionParameter
{
    std::string id;
    float lowest;
    float highest;
    float defaultValue;
};

// Reads the XML text of a session (UTF-8, as the host handed it back) into the state tree it
// describes, or gives nothing when the text is refused. Refused: text that is not strict UTF-8,
// not one well-formed XML document, holds a document type (and so any entity definition), passes a
// limit, repeats an attribute, or whose root is not `rootType`.
//
// What comes back holds only what a session of ours holds, whatever else the text carries: on the
// root, "scale_fac_id" when it is a number from 1 to 3; under it, in the text's order, one "PARAM"
// per parameter with its "id" and its "value" as a number (the parameter's default where the text
// gives no finite number in its range; the first element of an id counts), then the parameters the
// text lacks, at their defaults; and the first "NonAudioParameters" with those of its four values
// that are integers in their ranges ("selectedFilters" stays the integer mask it is in the text).
// Any other element, attribute or text is dropped.
//
// The text is read by expat in one pass, without recursion, in time linear in its length; the
// reading stops at the first fault.
std::optional<juce::ValueTree> readSessionText(std::string_view text, const juce::Identifier& rootType,
                                               const std::vector<SessionParameter>& parameters,
                                               const SessionLimits& limits = {});
} // namespace quorin
