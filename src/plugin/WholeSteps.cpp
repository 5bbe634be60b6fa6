#include "plugin/WholeSteps.h"

#include "dsp/Invariant.h"

#include <algorithm>

namespace quorin
{
void WholeSteps::prepare(int maximumHostBlock)
{
    maximumHost = std::max(maximumHostBlock, 1);
    main.setSize(numChannels, maximumEngineBlock(), false, true, true);
    side.setSize(numChannels, maximumEngineBlock(), false, true, true);
    // The output holds at most a step that went out late, and the steps of one host piece.
    const auto outputRoom = maximumEngineBlock() + latency + 1;
    output.setSize(numChannels, outputRoom, false, true, true);
    outputFifo.setTotalSize(outputRoom);
    reset();
}

void WholeSteps::reset() noexcept
{
    gathered = 0;
    main.clear();
    side.clear();
    output.clear();
    outputFifo.reset();
    // The step of silence the output starts late by.
    outputFifo.finishedWrite(latency);
}

int WholeSteps::take(int numSamples) noexcept
{
    // Less than a step is left gathered between host pieces, and a piece is at
    // most what was prepared for: together they fit the engine's longest
    // block. Past it, samples would be lost.
    VORNALT_INVARIANT(numSamples >= 0 && gathered + numSamples <= maximumEngineBlock());
    gathered = std::min(gathered + numSamples, maximumEngineBlock());
    return gathered / ControlGrid::spacing * ControlGrid::spacing;
}

juce::dsp::AudioBlock<double> WholeSteps::mainSteps(int numSamples) noexcept
{
    return juce::dsp::AudioBlock<double>(main).getSubBlock(0, static_cast<size_t>(numSamples));
}

juce::dsp::AudioBlock<const float> WholeSteps::sideSteps(int numSamples, int channels) const noexcept
{
    return juce::dsp::AudioBlock<const float>(side.getArrayOfReadPointers(),
                                              static_cast<size_t>(std::clamp(channels, 0, numChannels)),
                                              static_cast<size_t>(numSamples));
}

void WholeSteps::processed(int numSamples) noexcept
{
    // The output's room holds a step that went out late besides the steps of
    // one host piece, and only samples gathered can have been processed.
    VORNALT_INVARIANT(numSamples <= gathered && numSamples <= outputFifo.getFreeSpace());
    const auto write = outputFifo.write(numSamples);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        if (write.blockSize1 > 0)
            output.copyFrom(channel, write.startIndex1, main, channel, 0, write.blockSize1);
        if (write.blockSize2 > 0)
            output.copyFrom(channel, write.startIndex2, main, channel, write.blockSize1, write.blockSize2);
    }

    const auto left = gathered - numSamples;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        std::copy_n(main.getReadPointer(channel, numSamples), left, main.getWritePointer(channel));
        std::copy_n(side.getReadPointer(channel, numSamples), left, side.getWritePointer(channel));
    }
    gathered = left;
}

void WholeSteps::readOutput(juce::AudioBuffer<float>& destination, int numOutputs, int start, int numSamples) noexcept
{
    // A step of output waits from the start, and every host piece is processed
    // before its output is read, so the output always has as many samples
    // ready as a piece asks for; otherwise what it gave back last time would
    // be heard again.
    VORNALT_INVARIANT(numSamples <= outputFifo.getNumReady());
    const auto read = outputFifo.read(numSamples);
    const auto channels = std::min(numOutputs, numChannels);
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* samples = destination.getWritePointer(channel, start);
        const auto copy = [&](int from, int count, int to)
        {
            const auto* source = output.getReadPointer(channel, from);
            for (int i = 0; i < count; ++i)
                samples[to + i] = static_cast<float>(source[i]);
        };
        if (read.blockSize1 > 0)
            copy(read.startIndex1, read.blockSize1, 0);
        if (read.blockSize2 > 0)
            copy(read.startIndex2, read.blockSize2, read.blockSize1);
    }
}
} // namespace quorin
