#include "plugin/HostState.h"

#include "parameters/NodeGraphDescriptor.h"
#include "parameters/ValueConversions.h"
#include "plugin/SessionReader.h"

#include <limits>
#include <string_view>
#include <vector>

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

// The magic number of JUCE's binary XML wrapper ("VC2!" in little-endian
// order), as `juce::AudioProcessor::copyXmlToBinary` writes it.
constexpr juce::uint32 xmlChunkMagic = 0x21324356;
constexpr size_t chunkHeaderSize = 8;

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

// The value a parameter holding `value` is restored to and saved at again ever after. A restore
// hands a saved value to its parameter normalised, and the parameter state reads it back: the round
// trip through the range in floats may move a value by a step (on a logarithmic range), and a value
// the host set has been through it only once. A few more round trips land on a value that maps onto
// itself, which every later restore keeps as it is; a restore of the value as held reaches that same
// value, so a session restores to what it did.
float valueARestoreKeeps(const juce::RangedAudioParameter& parameter, float value)
{
    // Three are the most a float of our ranges takes; the bound only keeps a range that never
    // settles from holding the host.
    constexpr int mostRoundTrips = 8;
    for (int trip = 0; trip < mostRoundTrips; ++trip)
    {
        const auto roundTrip = parameter.convertFrom0to1(parameter.convertTo0to1(value));
        if (roundTrip == value)
            break;
        value = roundTrip;
    }
    return value;
}

// What the session stores of each of the processor's parameters.
std::vector<SessionParameter> sessionParametersOf(juce::AudioProcessorValueTreeState& state)
{
    std::vector<SessionParameter> parameters;
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const auto& range = ranged->getNormalisableRange();
            parameters.push_back({ranged->paramID.toStdString(), range.start, range.end,
                                  ranged->convertFrom0to1(ranged->getDefaultValue())});
        }
    return parameters;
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

void writeHostState(juce::AudioProcessorValueTreeState& state, juce::MemoryBlock& destination,
                    const HeldHostValues* held)
{
    auto copy = state.copyState();

    // Each parameter's value is written as the parameter holds it, settled where a restore keeps it.
    // The tree may still hold the text a session was restored from: a value that rounds to the one
    // the parameter held before never reaches the parameter, so the parameter never writes it back.
    const auto& names = sessionNames();
    for (auto element : copy)
        if (element.hasType(names.parameter))
        {
            const auto id = element.getProperty(names.parameterId).toString();
            if (const auto* parameter = state.getParameter(id))
            {
                const auto heldValue = held != nullptr ? held->heldValue(parameter->getParameterIndex()) : std::nullopt;
                const auto value =
                    heldValue ? parameter->convertFrom0to1(*heldValue) : state.getRawParameterValue(id)->load();
                element.setProperty(names.parameterValue, valueARestoreKeeps(*parameter, value), nullptr);
            }
        }

    auto nonAudio = copy.getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    nonAudio.setProperty(selectionId(), selectionToMask(nonAudio.getProperty(selectionId())), nullptr);

    if (const auto xml = copy.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, destination);
}

bool readHostState(juce::AudioProcessorValueTreeState& state, const void* data, int sizeInBytes, HeldHostValues* held)
{
    const auto text = textOfWholeChunk(data, sizeInBytes);
    if (text.empty())
        return false;

    auto restored = readSessionText(text, state.state.getType(), sessionParametersOf(state));
    if (!restored)
        return false;

    auto nonAudio = restored->getOrCreateChildWithName(afw::parameters::sNonAudioParametersId, nullptr);
    const auto mask = static_cast<int>(nonAudio.getProperty(selectionId()));
    nonAudio.setProperty(selectionId(), maskToSelection(mask), nullptr);

    // The loaded state is the host's word now, over any value it gave before: what was carried is
    // dropped before the parameters change, so that none of it comes after them.
    if (held != nullptr)
        held->stateLoadBegins();
    state.replaceState(*restored);
    return true;
}
} // namespace quorin
