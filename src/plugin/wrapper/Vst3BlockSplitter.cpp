#include "plugin/wrapper/Vst3BlockSplitter.h"

#include <algorithm>
#include <optional>

// The pieces of a long block carry no events; a plug-in that takes or makes MIDI
// would need them split too.
static_assert(!JucePlugin_WantsMidiInput && !JucePlugin_ProducesMidiOutput,
              "the VST3 block splitter does not split MIDI events");

namespace quorin::wrapper
{
void Vst3BlockSplitter::prepare(int maxBlockSize, juce::AudioProcessor& processor,
                                const juce::Array<Steinberg::Vst::ParamID>& hostIds, Steinberg::Vst::ParamID bypassId)
{
    blockCheck.prepare(maxBlockSize, processor);
    preparedSize = maxBlockSize;
    singlePrecision = !processor.isUsingDoublePrecision();
    clock = dynamic_cast<const StreamClock*>(&processor);
    inputs.reserve(processor, true);
    outputs.reserve(processor, false);
    gridChanges.prepare({hostIds.begin(), hostIds.end()}, maxBlockSize);

    auto* holder = dynamic_cast<HoldsHostValues*>(&processor);
    if (heldValues != nullptr)
        for (const auto index : shownParameters)
            heldValues->release(index);
    heldValues = holder != nullptr ? &holder->heldHostValues() : nullptr;
    statesLoadedSeen = heldValues != nullptr ? heldValues->statesLoaded() : 0;
    presetsLoadedSeen = heldValues != nullptr ? heldValues->presetsLoaded() : 0;
    bypassParameterId = bypassId;

    // The processor's parameters, then the host's Bypass past them.
    const auto numParameters = std::min(processor.getParameters().size(), hostIds.size());
    const auto numHeld = numParameters + 1;
    parameterIndices.clear();
    for (int index = 0; index < numParameters; ++index)
        parameterIndices.emplace_back(hostIds[index], index);
    parameterIndices.emplace_back(bypassId, heldValues != nullptr ? heldValues->bypassIndex() : numParameters);
    std::sort(parameterIndices.begin(), parameterIndices.end());
    shownParameters.clear();
    shownParameters.reserve(static_cast<size_t>(numHeld));
    lastShown.assign(static_cast<size_t>(numHeld), 0);
    showing = 0;
}

void Vst3BlockSplitter::dropCarriedAfterLoad() noexcept
{
    if (heldValues == nullptr)
        return;
    const auto states = heldValues->statesLoaded();
    const auto presets = heldValues->presetsLoaded();
    if (states != statesLoadedSeen)
        gridChanges.forgetCarried();
    else if (presets != presetsLoadedSeen)
        gridChanges.forgetCarriedExcept(bypassParameterId);
    statesLoadedSeen = states;
    presetsLoadedSeen = presets;
}

int Vst3BlockSplitter::indexOfParameter(Steinberg::Vst::ParamID id) const noexcept
{
    const auto found =
        std::lower_bound(parameterIndices.begin(), parameterIndices.end(), id,
                         [](const auto& entry, Steinberg::Vst::ParamID key) { return entry.first < key; });
    return found != parameterIndices.end() && found->first == id ? found->second : -1;
}

void Vst3BlockSplitter::publishCarried() noexcept
{
    if (heldValues == nullptr)
        return;
    // A state loaded while this block ran replaces what it carries; one loaded from now on waits
    // until what is carried is shown, and then drops it.
    const HeldHostValues::HandOver handOver(*heldValues);
    dropCarriedAfterLoad();

    // Stamps tell the parameters shown now from those shown before; a stamp that wraps starts anew.
    if (++showing == 0)
    {
        std::fill(lastShown.begin(), lastShown.end(), 0);
        showing = 1;
    }
    for (const auto& change : gridChanges.carriedChanges())
        if (const auto index = indexOfParameter(change.id); index >= 0)
        {
            heldValues->hold(index, static_cast<float>(change.value));
            lastShown[static_cast<size_t>(index)] = showing;
        }
    for (const auto index : shownParameters)
        if (lastShown[static_cast<size_t>(index)] != showing)
            heldValues->release(index);

    // The carry holds at most one point per parameter, so the list stays within the room prepared
    // (one entry per parameter) and never allocates here.
    shownParameters.clear();
    for (const auto& change : gridChanges.carriedChanges())
        if (const auto index = indexOfParameter(change.id); index >= 0)
            shownParameters.push_back(index);
}

Steinberg::tresult Vst3BlockSplitter::process(Steinberg::Vst::ProcessData& data, ProcessPiece processPiece)
{
    if (!blockCheck.accepts(data))
        return Steinberg::kResultFalse;

    if (!singlePrecision)
        return processPiece(data);

    const auto result = processWhole(data, processPiece);
    publishCarried();
    return result;
}

Steinberg::tresult Vst3BlockSplitter::processWhole(Steinberg::Vst::ProcessData& data, ProcessPiece processPiece)
{
    if (data.numSamples == 0)
    {
        auto flush = data;
        flush.inputParameterChanges = &gridChanges.flush(data.inputParameterChanges);
        return processPiece(flush);
    }

    // Blocks are never much longer than a million samples, so this cannot overflow.
    for (Steinberg::int32 start = 0, length = 0; start < data.numSamples; start += length)
    {
        length = std::min(preparedSize, data.numSamples - start);
        // The block check passes no block before a preparation of some size; were the prepared size
        // ever nothing, the rest of the block is refused rather than cut into empty chunks for ever.
        if (length <= 0)
            return Steinberg::kResultFalse;
        if (const auto result = processChunk(data, start, length, processPiece); result != Steinberg::kResultTrue)
            return result;
    }
    return Steinberg::kResultTrue;
}

Steinberg::tresult Vst3BlockSplitter::processChunk(Steinberg::Vst::ProcessData& data, Steinberg::int32 start,
                                                   Steinberg::int32 length, ProcessPiece processPiece)
{
    // Where the stream stands now, after the chunks before this one.
    const auto position = streamPosition();
    if (data.inputParameterChanges != nullptr)
        gridChanges.readChunk(*data.inputParameterChanges, start, length, data.numSamples, position);
    else
        gridChanges.readEmptyChunk(length, position);

    const auto lastChunk = start + length == data.numSamples;
    auto piece = data;
    piece.inputEvents = nullptr;
    piece.outputEvents = nullptr;
    for (Steinberg::int32 pieceStart = 0, pieceEnd = 0; pieceStart < length; pieceStart = pieceEnd)
    {
        pieceEnd = gridChanges.pieceEnd(pieceStart);
        piece.numSamples = pieceEnd - pieceStart;
        piece.inputs = inputs.from(data.inputs, data.numInputs, start + pieceStart);
        piece.outputs = outputs.from(data.outputs, data.numOutputs, start + pieceStart);
        // The wrapper reports the parameters the plug-in changed once, with the block's last piece.
        piece.outputParameterChanges = lastChunk && pieceEnd == length ? data.outputParameterChanges : nullptr;

        // What was carried over reaches the parameters only if no state was loaded since; a load
        // that begins meanwhile waits until the piece has set them, and then sets its own.
        std::optional<HeldHostValues::HandOver> handOver;
        if (heldValues != nullptr && gridChanges.handsOverCarriedAt(pieceStart))
        {
            handOver.emplace(*heldValues);
            dropCarriedAfterLoad();
        }
        piece.inputParameterChanges = &gridChanges.changesAt(pieceStart);
        if (const auto result = processPiece(piece); result != Steinberg::kResultTrue)
            return result;
    }
    return Steinberg::kResultTrue;
}

void Vst3BlockSplitter::BusesFromOffset::reserve(const juce::AudioProcessor& processor, bool isInput)
{
    const auto numBuses = processor.getBusCount(isInput);
    int numChannels = 0;
    for (int bus = 0; bus < numBuses; ++bus)
        numChannels += processor.getBus(isInput, bus)->getLastEnabledLayout().size();

    buses.resize(static_cast<size_t>(numBuses));
    channels.resize(static_cast<size_t>(numChannels));
}

Steinberg::Vst::AudioBusBuffers*
Vst3BlockSplitter::BusesFromOffset::from(const Steinberg::Vst::AudioBusBuffers* hostBuses, Steinberg::int32 numBuses,
                                         Steinberg::int32 offset) noexcept
{
    auto* room = channels.data();
    for (Steinberg::int32 bus = 0; bus < numBuses; ++bus)
    {
        const auto& host = hostBuses[bus];
        auto& piece = buses[static_cast<size_t>(bus)];
        piece = host;
        if (host.channelBuffers32 == nullptr)
            continue;

        piece.channelBuffers32 = room;
        for (Steinberg::int32 channel = 0; channel < host.numChannels; ++channel)
        {
            auto* samples = host.channelBuffers32[channel];
            *room++ = samples != nullptr ? samples + offset : nullptr;
        }
    }
    return buses.data();
}

bool bypassToSave(juce::AudioProcessor& processor, bool liveBypass) noexcept
{
    if (auto* holder = dynamic_cast<HoldsHostValues*>(&processor))
    {
        const auto& held = holder->heldHostValues();
        if (const auto value = held.heldValue(held.bypassIndex()))
            return *value >= 0.5f;
    }
    return liveBypass;
}
} // namespace quorin::wrapper
