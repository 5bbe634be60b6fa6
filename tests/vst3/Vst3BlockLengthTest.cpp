// The built VST3 given the runs cut into blocks of different lengths
// (support/BlockLengthRuns.h) as a host hands them over: blocks of one length,
// never cut for a change, and each parameter change as a point at its offset
// inside the block. Blocks of 64, 512 and 4096 samples and of 12,288 (longer
// than the plug-in prepares for: the wrapper runs them in pieces) must come out
// the same, bit for bit: each change takes effect at its own sample.

#include "Vst3RawHost.h"
#include "support/BlockLengthRuns.h"
#include "support/ParameterJumps.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using host::Vst3RawHost;
using namespace test::block_lengths;

constexpr double sampleRate = 48000.0;

struct Vst3Case
{
    const char* name;
    Settings settings;
};

void PrintTo(const Vst3Case& vst3Case, std::ostream* out)
{
    *out << vst3Case.name;
}

const Vst3Case vst3Cases[] = {
    {"defaults but the noise", defaultsButTheNoise()},
    {"every module on but the noise", everyModuleOnButTheNoise()},
};

std::vector<Vst3RawHost::ParameterChange> changesOf(const Settings& settings, int offset)
{
    std::vector<Vst3RawHost::ParameterChange> changes;
    for (const auto& [id, normalised] : settings)
        changes.push_back({Vst3RawHost::parameterIdOf(id.c_str()), offset, normalised});
    return changes;
}

Output render(const Vst3Case& c, const Input& input, int blockLength)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    // Started twice, as hosts do: the equaliser's glide from nothing, which
    // only the first preparation after construction starts, still ends at a
    // block's start.
    if (!plugin.isLoaded() || !plugin.prepare(sampleRate, blockLength, true) || !plugin.restart())
        throw std::runtime_error(std::string("cannot load and prepare ") + VORNALT_VST3_BUNDLE);

    const auto steps = stepsAt(sampleRate);
    juce::AudioBuffer<float> in(4, blockLength), out(2, blockLength);
    auto changes = changesOf(c.settings, 0);
    Output output;
    size_t nextStep = 0;
    for (size_t position = 0; position < input.size();)
    {
        const auto length = std::min(static_cast<size_t>(blockLength), input.size() - position);
        for (; nextStep < steps.size() && steps[nextStep].at < position + length; ++nextStep)
        {
            const auto stepChanges =
                changesOf(steps[nextStep].settings, static_cast<int>(steps[nextStep].at - position));
            changes.insert(changes.end(), stepChanges.begin(), stepChanges.end());
        }
        for (size_t i = 0; i < length; ++i)
        {
            for (int channel = 0; channel < 2; ++channel)
                in.setSample(channel, static_cast<int>(i), static_cast<float>(input.at(channel, position + i)));
            for (int channel = 2; channel < 4; ++channel)
                in.setSample(channel, static_cast<int>(i), input.keyAt(position + i));
        }
        if (plugin.process(static_cast<int>(length), in.getArrayOfWritePointers(), in.getArrayOfWritePointers() + 2,
                           out.getArrayOfWritePointers(), changes) != Steinberg::kResultTrue)
            throw std::runtime_error("a block was refused");
        changes.clear();
        for (size_t i = 0; i < length; ++i)
            output.add(out.getSample(0, static_cast<int>(i)), out.getSample(1, static_cast<int>(i)));
        position += length;
    }
    return output;
}

class Vst3AnyBlockLength : public ::testing::TestWithParam<Vst3Case>
{
};
} // namespace

TEST_P(Vst3AnyBlockLength, GiveTheSameOutputBitForBitWithEachChangeAtItsSample)
{
    const auto& c = GetParam();
    const Input input(sampleRate);
    const auto reference = render(c, input, 64);
    for (const auto blockLength : {512, 4096, 12288})
    {
        const auto difference = differenceOf(reference, render(c, input, blockLength));
        EXPECT_TRUE(difference.none()) << c.name << ", blocks of " << blockLength << " against 64: " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, Vst3AnyBlockLength, ::testing::ValuesIn(vst3Cases),
                         [](const auto& testInfo) { return test::jumps::testNameOf(testInfo.param.name); });
