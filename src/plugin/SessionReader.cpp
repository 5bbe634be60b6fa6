#include "plugin/SessionReader.h"

#include "parameters/NodeGraphDescriptor.h"
#include "parameters/TabManager.h"
#include "parameters/ValueConversions.h"
#include "plugin/StrictText.h"

#include <expat.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace quorin
{
namespace
{
using node_graph::NodeGraphDescriptor;

const SessionNames& names()
{
    return sessionNames();
}

bool isName(const XML_Char* name, const juce::Identifier& id) noexcept
{
    return std::strcmp(name, id.getCharPointer()) == 0;
}

// The values of "NonAudioParameters": each an integer in its range, the solo switch a flag.
std::optional<juce::var> nonAudioValue(const XML_Char* name, std::string_view text)
{
    constexpr int numTabs = 6;
    const auto number = readInteger(text);
    if (!number)
        return std::nullopt;
    const auto within = [&](int lowest, int highest) { return *number >= lowest && *number <= highest; };

    if (isName(name, NodeGraphDescriptor::soloNode.id))
        return within(0, 1) ? std::optional<juce::var>(*number == 1) : std::nullopt;
    if (isName(name, NodeGraphDescriptor::selectedFilter.id))
        return within(-1, node_graph::numNodes - 1) ? std::optional<juce::var>(*number) : std::nullopt;
    if (isName(name, afw::parameters::TabManager::sSelectedTab))
        return within(0, numTabs - 1) ? std::optional<juce::var>(*number) : std::nullopt;
    if (isName(name, NodeGraphDescriptor::selectedFilters.id))
        return juce::var(*number);
    return std::nullopt;
}

// Whether no tag of `text` holds more than `most` attributes, found without parsing it: expat collects
// every attribute of a tag before it hands them over, which for a tag of a hundred thousand costs a
// tenth of a second. In a well-formed start tag each attribute has one '=' outside the quoted values;
// comments, CDATA sections and processing instructions are stepped over whole. The count stops at a
// document type, which the reader refuses as soon as it gets to it. Each byte is looked at once or
// twice. Text that is not well-formed may be counted wrongly; the parser refuses it anyway.
bool tagsWithinAttributeLimit(std::string_view text, int most) noexcept
{
    constexpr auto none = std::string_view::npos;
    std::size_t at = 0;
    const auto opens = [&](std::string_view start) { return text.compare(at, start.size(), start) == 0; };
    const auto stepPast = [&](std::string_view start, std::string_view end)
    {
        const auto found = text.find(end, at + start.size());
        at = found == none ? text.size() : found + end.size();
    };

    while ((at = text.find('<', at)) != none)
    {
        if (opens("<!--"))
            stepPast("<!--", "-->");
        else if (opens("<![CDATA["))
            stepPast("<![CDATA[", "]]>");
        else if (opens("<?"))
            stepPast("<?", "?>");
        else if (opens("<!"))
            return true;
        else
        {
            int count = 0;
            char quote = 0;
            for (++at; at < text.size() && (quote != 0 || (text[at] != '>' && text[at] != '<')); ++at)
            {
                const auto c = text[at];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '=' && ++count > most)
                    return false;
            }
        }
    }
    return true;
}

struct ParserFree
{
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

class SessionTextReader
{
public:
    SessionTextReader(const juce::Identifier& rootTypeToRead, const std::vector<SessionParameter>& parametersToRead,
                      const SessionLimits& limitsToKeep)
        : rootType(rootTypeToRead)
        , parameters(parametersToRead)
        , limits(limitsToKeep)
        , parameterSeen(parameters.size(), false)
    {
        byId.reserve(parameters.size());
        for (std::size_t i = 0; i < parameters.size(); ++i)
            byId.push_back({parameters[i].id, i});
        std::sort(byId.begin(), byId.end());
    }

    std::optional<juce::ValueTree> read(std::string_view text)
    {
        if (text.size() > limits.largestText ||
            text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) || !isStrictUtf8(text) ||
            !tagsWithinAttributeLimit(text, limits.mostAttributesPerElement))
            return std::nullopt;

        // The encoding given here holds whatever the text's declaration says.
        const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate("UTF-8"));
        if (parser == nullptr)
            return std::nullopt;
        expat = parser.get();
        XML_SetUserData(expat, this);
        XML_SetElementHandler(expat, &SessionTextReader::started, &SessionTextReader::ended);
        XML_SetCharacterDataHandler(expat, &SessionTextReader::text);
        XML_SetStartDoctypeDeclHandler(expat, &SessionTextReader::documentType);

        // The whole text in one call: expat reads a long token once rather than again with each
        // piece it is handed.
        if (XML_Parse(expat, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK || refused)
            return std::nullopt;

        for (std::size_t i = 0; i < parameters.size(); ++i)
            if (!parameterSeen[i])
                addParameter(i, parameters[i].defaultValue);
        return root;
    }

private:
    static void XMLCALL started(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<SessionTextReader*>(self)->startElement(name, attributes);
    }

    static void XMLCALL ended(void* self, const XML_Char*)
    {
        auto& reader = *static_cast<SessionTextReader*>(self);
        --reader.depth;
        reader.textLength = 0;
    }

    static void XMLCALL text(void* self, const XML_Char*, int length)
    {
        auto& reader = *static_cast<SessionTextReader*>(self);
        reader.textLength += static_cast<std::size_t>(length);
        if (reader.textLength > reader.limits.longestTextRun)
            reader.refuse();
    }

    static void XMLCALL documentType(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<SessionTextReader*>(self)->refuse();
    }

    void refuse()
    {
        refused = true;
        XML_StopParser(expat, XML_FALSE);
    }

    void startElement(const XML_Char* name, const XML_Char** attributes)
    {
        textLength = 0;
        if (++depth > limits.deepestNesting || ++elements > limits.mostElements || !attributesWithinLimits(attributes))
            return refuse();

        if (depth == 1)
        {
            // Another plug-in's state handed to us by mistake must not replace the session.
            if (!isName(name, rootType))
                return refuse();
            root = juce::ValueTree(rootType);
            if (const auto* scale = valueOf(attributes, names().scale))
                if (const auto number = readFiniteNumber(scale); number && *number >= 1.0 && *number <= 3.0)
                    root.setProperty(names().scale, *number, nullptr);
        }
        else if (depth == 2 && isName(name, names().parameter))
        {
            readParameter(attributes);
        }
        else if (depth == 2 && isName(name, afw::parameters::sNonAudioParametersId) && !nonAudioSeen)
        {
            nonAudioSeen = true;
            juce::ValueTree nonAudio(afw::parameters::sNonAudioParametersId);
            for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
                if (const auto value = nonAudioValue(attribute[0], attribute[1]))
                    nonAudio.setProperty(juce::Identifier(attribute[0]), *value, nullptr);
            root.appendChild(nonAudio, nullptr);
        }
    }

    bool attributesWithinLimits(const XML_Char** attributes) const noexcept
    {
        int count = 0;
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            if (++count > limits.mostAttributesPerElement || std::strlen(attribute[1]) > limits.longestAttributeValue)
                return false;
        return true;
    }

    static const XML_Char* valueOf(const XML_Char** attributes, const juce::Identifier& name) noexcept
    {
        for (auto* attribute = attributes; *attribute != nullptr; attribute += 2)
            if (isName(attribute[0], name))
                return attribute[1];
        return nullptr;
    }

    void readParameter(const XML_Char** attributes)
    {
        const auto* id = valueOf(attributes, names().parameterId);
        if (id == nullptr)
            return;
        const auto found = std::lower_bound(byId.begin(), byId.end(), std::pair<std::string_view, std::size_t>{id, 0});
        if (found == byId.end() || found->first != id || parameterSeen[found->second])
            return;

        const auto& parameter = parameters[found->second];
        auto value = static_cast<double>(parameter.defaultValue);
        if (const auto* text = valueOf(attributes, names().parameterValue))
            if (const auto number = readFiniteNumber(text); number && inRange(*number, parameter))
                value = *number;
        addParameter(found->second, value);
    }

    // The range is a float one, and a value is written from a float: compared as a float, a value
    // written at the range's end is in it, however its decimals were rounded.
    static bool inRange(double value, const SessionParameter& parameter) noexcept
    {
        if (std::abs(value) > static_cast<double>(FLT_MAX))
            return false;
        const auto asFloat = static_cast<float>(value);
        return asFloat >= parameter.lowest && asFloat <= parameter.highest;
    }

    void addParameter(std::size_t index, double value)
    {
        parameterSeen[index] = true;
        juce::ValueTree element(names().parameter);
        element.setProperty(names().parameterId, juce::String(parameters[index].id), nullptr);
        element.setProperty(names().parameterValue, value, nullptr);
        root.appendChild(element, nullptr);
    }

    const juce::Identifier& rootType;
    const std::vector<SessionParameter>& parameters;
    const SessionLimits& limits;
    std::vector<std::pair<std::string_view, std::size_t>> byId;
    std::vector<bool> parameterSeen;
    bool nonAudioSeen = false;

    XML_Parser expat = nullptr;
    bool refused = false;
    int depth = 0;
    int elements = 0;
    std::size_t textLength = 0;
    juce::ValueTree root;
};
} // namespace

const SessionNames& sessionNames()
{
    static const SessionNames names;
    return names;
}

std::optional<juce::ValueTree> readSessionText(std::string_view text, const juce::Identifier& rootType,
                                               const std::vector<SessionParameter>& parameters,
                                               const SessionLimits& limits)
{
    return SessionTextReader(rootType, parameters, limits).read(text);
}
} // namespace quorin
