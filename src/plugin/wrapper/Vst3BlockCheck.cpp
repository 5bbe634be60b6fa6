#include "plugin/wrapper/Vst3BlockCheck.h"

#include "plugin/HostLimits.h"

#include <algorithm>

namespace quorin::wrapper
{
void Vst3BlockCheck::prepare(int maxBlockSize, const juce::AudioProcessor& processor)
{
    prepared = maxBlockSize > 0;
    sampleSize = processor.isUsingDoublePrecision() ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    inputs = arrangedBusesOf(processor, true);
    outputs = arrangedBusesOf(processor, false);
}

bool Vst3BlockCheck::accepts(const Steinberg::Vst::ProcessData& data) const noexcept
{
    return prepared && data.symbolicSampleSize == sampleSize && HostLimits::acceptsBlockLength(data.numSamples) &&
           busesFit(data.inputs, data.numInputs, inputs) && busesFit(data.outputs, data.numOutputs, outputs);
}

Vst3BlockCheck::ArrangedBuses Vst3BlockCheck::arrangedBusesOf(const juce::AudioProcessor& processor, bool isInput)
{
    ArrangedBuses arranged;
    for (int index = 0; index < processor.getBusCount(isInput); ++index)
    {
        const auto* bus = processor.getBus(isInput, index);
        arranged.push_back({bus->getLastEnabledLayout().size(), bus->isEnabled()});
    }
    return arranged;
}

bool Vst3BlockCheck::busesFit(const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses,
                              const ArrangedBuses& arranged) noexcept
{
    if (numBuses < 0 || static_cast<size_t>(numBuses) > arranged.size() || (numBuses > 0 && buses == nullptr))
        return false;

    for (Steinberg::int32 index = 0; index < numBuses; ++index)
    {
        const auto& bus = buses[index];
        const auto& arrangedBus = arranged[static_cast<size_t>(index)];
        // The 32- and 64-bit channel arrays share one pointer.
        auto* const* channels = bus.channelBuffers32;
        if (bus.numChannels < 0)
            return false;
        if (channels == nullptr)
            continue;
        if (bus.numChannels > arrangedBus.numChannels ||
            (arrangedBus.running &&
             std::any_of(channels, channels + bus.numChannels, [](const auto* channel) { return channel == nullptr; })))
            return false;
    }
    return true;
}
} // namespace quorin::wrapper
