#include "plugin/HostState.h"

#include "parameters/NodeGraphDescriptor.h"
#include "parameters/ValueConversions.h"
#include "plugin/HostStateShape.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace quorin
{
namespace
{
constexpr int numNodes = node_graph::numNodes;

const juce::Identifier& selectionId()
{
    static const juce::Identifier id{node_graph::NodeGraphDescriptor::selectedFilters.id};
    return id;
}

// A damaged or hand-edited chunk may hold "nan" or "inf" as a parameter value;
// the parameter state would pass it on and the engine would turn every sample
// into NaN. Such a parameter takes its default, as one without a value does.
void dropNonFiniteParameterValues(juce::ValueTree& tree)
{
    static const juce::Identifier parameterType{"PARAM"};
    static const juce::Identifier valueId{"value"};
    for (auto child : tree)
        if (child.hasType(parameterType) && child.hasProperty(valueId) &&
            !std::isfinite(static_cast<double>(child.getProperty(valueId))))
            child.removeProperty(valueId, nullptr);
}

// The magic number of JUCE's binary XML wrapper ("VC2!" in little-endian
// order), as `juce::AudioProcessor::copyXmlToBinary` writes it.
constexpr juce::uint32 xmlChunkMagic = 0x21324356;
constexpr size_t chunkHeaderSize = 8;

// A session of ours nests two levels (the root and its children) and holds one
// element per parameter and the non-audio values besides (127). The limits leave
// room for what later versions may add, and keep out what no session can be.
constexpr XmlLimits sessionLimits{8, 1024};

// The XML text of a whole chunk, as its bytes: the header (magic, then the
// text's length L), L bytes, then a zero byte. Anything a host appends behind
// that is padding. JUCE's own reader takes the text as far as the bytes go; a
// chunk cut short is empty here. Only the header and the frame are looked at.
std::string_view textOfWholeChunk(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= static_cast<int>(chunkHeaderSize))
        return {};

    const auto* bytes = static_cast<const char*>(data);
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    const auto* text = bytes + chunkHeaderSize;
    const auto fits = length > 0 && length <= static_cast<juce::uint32>(std::numeric_limits<int>::max()) &&
                      chunkHeaderSize + length + 1 <= static_cast<size_t>(sizeInBytes);
    if (juce::ByteOrder::littleEndianInt(bytes) != xmlChunkMagic || !fits || text[length] != 0)
        return {};

    return {text, length};
}

// UTF-8 without a zero among it, as the writer makes it.
bool isPlainUtf8(std::string_view text)
{
    return std::memchr(text.data(), 0, text.size()) == nullptr &&
           juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()));
}

// The document element of `text`, or null when the text is not one complete,
// well-formed document. JUCE's parser takes a document element cut short in its
// start tag or in its closing tag as complete (a text cut just after the root's
// name gives an empty root, which would reset every parameter), so the text
// must also end with the element's end.
std::unique_ptr<juce::XmlElement> parseCompleteDocument(const juce::String& text)
{
    auto xml = juce::parseXML(text);
    if (xml == nullptr)
        return nullptr;

    const auto end = text.trimEnd();
    const auto closed =
        end.endsWith("</" + xml->getTagName() + ">") || (xml->getFirstChildElement() == nullptr && end.endsWith("/>"));
    return closed ? std::move(xml) : nullptr;
}
} // namespace

int selectionToMask(const juce::var& selection)
{
    int mask = 0;
    if (const auto* flags = selection.getArray())
        for (int node = 0; node < std::min(numNodes, flags->size()); ++node)
            if (static_cast<bool>(flags->getReference(node)))
                mask |= 1 << node;
    return mask;
}

juce::var maskToSelection(int mask)
{
    juce::Array<juce::var> flags;
    flags.resize(numNodes);
    for (int node = 0; node < numNodes; ++node)
        if ((mask & (1 << node)) != 0)
            flags.set(node, true);
    return flags;
}

void writeHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination)
{
    auto copy = state.copyState();
    auto nonAudio = copy.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    nonAudio.setProperty(selectionId(), selectionToMask(nonAudio.getProperty(selectionId())), nullptr);

    if (const auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

bool readHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes)
{
    // The shape is read first, from the bytes as they are: a chunk that is refused
    // costs no more than the part of it that shows it is no session of ours.
    const auto text = textOfWholeChunk(data, sizeInBytes);
    if (text.empty() || checkXmlShape(text, sessionLimits) != XmlShape::withinLimits || !isPlainUtf8(text))
        return false;

    const auto xml = parseCompleteDocument(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    if (xml == nullptr)
        return false;

    // Another plug-in's chunk handed to us by mistake must not wipe the session.
    if (!xml->hasTagName(state.state.getType().toString()))
        return false;

    auto restored = juce::ValueTree::fromXml(*xml);
    dropNonFiniteParameterValues(restored);
    auto nonAudio = restored.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    const auto mask = static_cast<int>(nonAudio.getProperty(selectionId()));
    nonAudio.setProperty(selectionId(), maskToSelection(mask), nullptr);

    state.replaceState(restored);
    return true;
}
} // namespace quorin
