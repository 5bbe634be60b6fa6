/*
 * Decides whether a VST 3 host's block may reach the wrapper. prepare() records, per direction,
 * how many buses the processor has, the channel count of each bus's last enabled layout, and
 * whether each bus runs now. followRunningBuses() refreshes only those running flags, from the
 * host's thread. accepts() reads the recorded state on the audio thread and refuses every block
 * until a preparation with a positive size.
 */
#include "plugin/wrapper/Vst3BlockCheck.h"

#include "plugin/HostLimits.h"

#include <algorithm>

namespace quorin::wrapper
{
void Vst3BlockCheck::prepare(int maxBlockSize, const juce::AudioProcessor& processor)
{
    // A size of zero or less leaves the check unprepared, so even a flush is refused.
    prepared = maxBlockSize > 0;
    sampleSize = processor.isUsingDoublePrecision() ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    arrange(inputs, processor, true);
    arrange(outputs, processor, false);
}

void Vst3BlockCheck::followRunningBuses(const juce::AudioProcessor& processor) noexcept
{
    followRunning(inputs, processor, true);
    followRunning(outputs, processor, false);
}

bool Vst3BlockCheck::accepts(const Steinberg::Vst::ProcessData& data) const noexcept
{
    if (!prepared)
        return false;
    // A flush: nothing of its buses is read or written, whatever they hold.
    if (data.numSamples == 0)
        return true;
    return data.symbolicSampleSize == sampleSize && HostLimits::acceptsBlockLength(data.numSamples) &&
           busesFit(data.inputs, data.numInputs, inputs) && busesFit(data.outputs, data.numOutputs, outputs);
}

void Vst3BlockCheck::arrange(ArrangedBuses& arranged, const juce::AudioProcessor& processor, bool isInput)
{
    const auto numBuses = static_cast<size_t>(processor.getBusCount(isInput));
    // std::atomic cannot be moved, so the vector is built anew at the new count rather than
    // resized. An unchanged count keeps the existing buses.
    if (arranged.size() != numBuses)
        arranged = ArrangedBuses(numBuses);
    for (size_t index = 0; index < numBuses; ++index)
        arranged[index].numChannels = processor.getBus(isInput, static_cast<int>(index))->getLastEnabledLayout().size();
    // A freshly arranged bus starts out running or not as the processor has it now.
    followRunning(arranged, processor, isInput);
}

void Vst3BlockCheck::followRunning(ArrangedBuses& arranged, const juce::AudioProcessor& processor,
                                   bool isInput) noexcept
{
    // Before the first preparation nothing is arranged yet; preparing takes the state then.
    const auto numBuses = std::min(arranged.size(), static_cast<size_t>(processor.getBusCount(isInput)));
    for (size_t index = 0; index < numBuses; ++index)
        arranged[index].running.store(processor.getBus(isInput, static_cast<int>(index))->isEnabled(),
                                      std::memory_order_release);
}

bool Vst3BlockCheck::busesFit(const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses,
                              const ArrangedBuses& arranged) noexcept
{
    // Example: a host naming 2 buses where 1 was arranged is refused. A host naming 0 buses with a
    // null array passes.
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
        // A missing channel array also skips the count check, so a bus naming 8 channels without
        // an array passes.
        if (channels == nullptr)
            continue;
        // Example: for an arranged stereo bus, 3 channels always fail. 2 channels with a null
        // second pointer fail only while the bus runs.
        if (bus.numChannels > arrangedBus.numChannels ||
            (arrangedBus.running.load(std::memory_order_acquire) &&
             std::any_of(channels, channels + bus.numChannels, [](const auto* channel) { return channel == nullptr; })))
            return false;
    }
    return true;
}
} // namespace quorin::wrapper
