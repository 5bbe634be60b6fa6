#include "plugin/wrapper/Vst3BlockSplitter.h"

#include <algorithm>

// The pieces of a long block carry no events; a plug-in that takes or makes MIDI
// would need them split too.
static_assert(!JucePlugin_WantsMidiInput && !JucePlugin_ProducesMidiOutput,
              "the VST3 block splitter does not split MIDI events");

namespace quorin::wrapper
{
void Vst3BlockSplitter::prepare(int maxBlockSize, const juce::AudioProcessor& processor)
{
    blockCheck.prepare(maxBlockSize, processor);
    preparedSize = maxBlockSize;
    singlePrecision = !processor.isUsingDoublePrecision();
    inputs.reserve(processor, true);
    outputs.reserve(processor, false);
    // A host sends at most one queue per parameter, the wrapper's bypass and program among them; the
    // room for twice as many takes in a careless host that sends a parameter in several queues.
    constexpr int wrapperParameters = 2;
    const auto numQueues = 2 * (processor.getParameters().size() + wrapperParameters);
    changeOffsets.prepare(numQueues);
    parameterChanges.prepare(numQueues);
}

Steinberg::int32 Vst3BlockSplitter::pieceEnd(const Steinberg::Vst::ProcessData& data, Steinberg::int32 start) noexcept
{
    // The block's pieces of the prepared size (blocks are never much longer than a million samples, so
    // this cannot overflow), each cut again where a parameter changes.
    const auto endOfPreparedPiece = (start / preparedSize + 1) * preparedSize;
    const auto longest = std::min(endOfPreparedPiece, data.numSamples);
    return data.inputParameterChanges != nullptr ? changeOffsets.nextAfter(start, longest) : longest;
}

Steinberg::tresult Vst3BlockSplitter::process(Steinberg::Vst::ProcessData& data, ProcessPiece processPiece)
{
    if (!blockCheck.accepts(data))
        return Steinberg::kResultFalse;

    if (!singlePrecision || data.numSamples == 0)
        return processPiece(data);

    if (data.inputParameterChanges != nullptr)
        changeOffsets.start(*data.inputParameterChanges);
    if (pieceEnd(data, 0) == data.numSamples)
        return processPiece(data);

    auto piece = data;
    piece.inputEvents = nullptr;
    piece.outputEvents = nullptr;
    // The wrapper reports the parameters the plug-in changed once, with the last piece.
    piece.outputParameterChanges = nullptr;
    for (Steinberg::int32 start = 0, end = 0; start < data.numSamples; start = end)
    {
        end = pieceEnd(data, start);
        piece.numSamples = end - start;
        const auto lastPiece = end == data.numSamples;
        piece.inputs = inputs.from(data.inputs, data.numInputs, start);
        piece.outputs = outputs.from(data.outputs, data.numOutputs, start);
        if (data.inputParameterChanges != nullptr)
        {
            parameterChanges.select(*data.inputParameterChanges, start, piece.numSamples, start == 0, lastPiece);
            piece.inputParameterChanges = &parameterChanges;
        }
        if (lastPiece)
            piece.outputParameterChanges = data.outputParameterChanges;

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
} // namespace quorin::wrapper
