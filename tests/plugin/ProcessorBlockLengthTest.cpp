// The processor driven as a host drives it with the runs cut into blocks of
// different lengths (support/BlockLengthRuns.h): prepared for the length of the
// blocks it is sent, each parameter set between blocks, a block ending where a
// parameter changes. Blocks of 64, 512 and 4096 samples and of 12,288 (longer
// than it prepares for: it runs them in pieces) must come out the same, bit for
// bit.

#include "plugin/PluginProcessor.h"
#include "support/BlockLengthRuns.h"
#include "support/ParameterJumps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
using namespace test::block_lengths;

constexpr double sampleRate = 48000.0;

void apply(Template01AudioProcessor& processor, const Settings& settings)
{
    for (const auto& [id, normalised] : settings)
    {
        auto* parameter = processor.apvts.getParameter(id);
        if (parameter == nullptr)
            throw std::invalid_argument("no parameter " + id);
        parameter->setValueNotifyingHost(normalised);
    }
}

Output render(const HostCase& c, const Input& input, int blockLength)
{
    Template01AudioProcessor processor;
    if (!test::setMainAndSidechain(processor, 2, 2))
        throw std::runtime_error("stereo buses with a stereo side-chain refused");
    apply(processor, c.settings);
    // Prepared twice, as hosts do: the equaliser's glide from nothing, which
    // only the first preparation after construction starts, still ends at a
    // block's start.
    processor.prepareToPlay(sampleRate, blockLength);
    processor.prepareToPlay(sampleRate, blockLength);

    const auto steps = stepsAt(sampleRate);
    Blocks blocks(blockLength, blockLength, steps);
    juce::AudioBuffer<float> buffer(4, blockLength);
    juce::MidiBuffer midi;
    Output output;
    size_t nextStep = 0;
    for (size_t position = 0; position < input.size();)
    {
        while (nextStep < steps.size() && steps[nextStep].at == position)
            apply(processor, steps[nextStep++].settings);

        const auto length = blocks.next(position, input.size() - position);
        buffer.setSize(4, static_cast<int>(length), false, false, true);
        for (size_t i = 0; i < length; ++i)
        {
            const auto index = static_cast<int>(i);
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample(channel, index, static_cast<float>(input.at(channel, position + i)));
            for (int channel = 2; channel < 4; ++channel)
                buffer.setSample(channel, index, input.keyAt(position + i));
        }
        processor.processBlock(buffer, midi);
        for (size_t i = 0; i < length; ++i)
            output.add(buffer.getSample(0, static_cast<int>(i)), buffer.getSample(1, static_cast<int>(i)));
        position += length;
    }
    return output;
}

class ProcessorAnyBlockLength : public ::testing::TestWithParam<HostCase>
{
};
} // namespace

TEST_P(ProcessorAnyBlockLength, GiveTheSameOutputBitForBit)
{
    expectEveryBlockLengthAsSixtyFour(GetParam(), sampleRate, render);
}

INSTANTIATE_TEST_SUITE_P(Settings, ProcessorAnyBlockLength, ::testing::ValuesIn(hostCases),
                         [](const auto& testInfo) { return test::jumps::testNameOf(testInfo.param.name); });
