// The parameter jumps of support/ParameterJumps.h through the built VST3, as a
// host hands a preset load or an automation jump over: each setting a parameter
// change of one block, in single-precision buffers.

#include "Vst3RawHost.h"
#include "support/ParameterJumps.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using host::Vst3RawHost;
using namespace test::jumps;
using Changes = std::vector<Vst3RawHost::ParameterChange>;

// A fresh instance of the built plug-in fed the noise in blocks; the changes
// handed to `apply` go with the next block. A refused block or output that is
// no finite number throws, so that the row fails naming it.
class PluginRun
{
public:
    explicit PluginRun(const Changes& settings)
        : pending(settings)
    {
        if (!plugin.isLoaded() || !plugin.prepare(sampleRate, blockSize, false))
            throw std::runtime_error(std::string("cannot load and prepare ") + VORNALT_VST3_BUNDLE);
    }

    void apply(const Changes& changes) { pending = changes; }

    // Runs `seconds` of the noise and returns the peak of both channels.
    double run(double seconds)
    {
        const auto total = static_cast<int>(seconds * sampleRate);
        double peak = 0.0;
        for (int done = 0; done < total; done += blockSize)
        {
            const auto length = std::min(blockSize, total - done);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < length; ++i)
                    input.setSample(channel, i, static_cast<float>(noise.next(channel)));
            if (plugin.process(length, input.getArrayOfWritePointers(), nullptr, output.getArrayOfWritePointers(),
                               pending) != Steinberg::kResultTrue)
                throw std::runtime_error("a block was refused");
            pending.clear();
            if (const auto fault = test::findOutputFault(output, 2, length, std::numeric_limits<float>::infinity());
                !fault.empty())
                throw std::runtime_error(fault);
            for (int channel = 0; channel < 2; ++channel)
                peak = std::max(peak, static_cast<double>(output.getMagnitude(channel, 0, length)));
        }
        return peak;
    }

private:
    Vst3RawHost plugin{VORNALT_VST3_BUNDLE};
    juce::AudioBuffer<float> input{2, blockSize}, output{2, blockSize};
    Noise noise;
    Changes pending;
};

// The settings as the changes of a block, each at `offset`.
Changes changesOf(const Settings& settings, int offset)
{
    Changes changes;
    for (const auto& [id, normalised] : settings)
        changes.push_back({Vst3RawHost::parameterIdOf(id.c_str()), offset, normalised});
    return changes;
}

struct PluginJumpCase
{
    JumpCase jump;
    int offset; // where B's changes fall in their block
};

const PluginJumpCase pluginJumpCases[]{
    {peakToHighShelf, 0},
    {bandStopToBandPass, 0},
    {bypassBehindTheDoubler, 0},
    {inputDownOutputUpBehindTheDoubler, 0},
    {saturationLoweredUnderARisingInput, 0},
    {colorHalfToFull, 0},
    {colorFullToHalf, 0},
    {mixRaisedUnderFullColor, 0},
    {shelfBypassedAsALowPassTurnsShelf, 0},
    {boostOffWhileTheOutputRisesBehindWowAndShake, 0},
    {boostOffWhileTheOutputRisesBehindTheDoubler, 0},
    {pulledCutMovedDownBehindTheDoubler, 0},
    {pulledCutMovedDownBehindWowAndShake, 0},
    // A host's automation jump lands inside a block (JUCE's wrapper applies a
    // block's last point from the block's first sample).
    {gainSwapAtFullPull, 200},
};

void PrintTo(const PluginJumpCase& c, std::ostream* out)
{
    *out << c.jump.name << " at offset " << c.offset;
}

class Vst3ParameterJumps : public ::testing::TestWithParam<PluginJumpCase>
{
};
} // namespace

TEST_P(Vst3ParameterJumps, PeakAfterTheJumpStaysNearTheLouderSetting)
{
    const auto& [jump, offset] = GetParam();
    const auto peaks = measureCase<PluginRun>(jump, changesOf(jump.from, 0), changesOf(jump.to, offset));
    std::cout << "[ figures  ] " << jump.name << " at offset " << offset << ": " << peaks << ", "
              << peaks.overLouderDb() << " dB over the louder\n";
    EXPECT_LE(peaks.overLouderDb(), allowedOverLouderDb) << jump.name << " at offset " << offset << ": " << peaks;
}

namespace
{
const auto nameOfPluginCase = [](const auto& testInfo)
{ return testNameOf(testInfo.param.jump.name) + "_at_" + std::to_string(testInfo.param.offset); };
} // namespace

INSTANTIATE_TEST_SUITE_P(Reproductions, Vst3ParameterJumps, ::testing::ValuesIn(pluginJumpCases), nameOfPluginCase);

namespace
{
// A node's gain and pull changed together behind the oversampled Doubler, and
// musical pairs that burst there the same way.
std::vector<PluginJumpCase> burstingBehindTheOversampledDoubler()
{
    return {
        {gainAndPullBehindTheDoublerAtX2, 0},
        {gainAndPullBehindTheDoublerAtX8, 0},
        {musicalPairBehindTheOversampledDoubler("musical pair 101 behind the oversampled doubler", 101), 0},
        {musicalPairBehindTheOversampledDoubler("musical pair 282 behind the oversampled doubler", 282), 0},
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(BehindTheOversampledDoubler, Vst3ParameterJumps,
                         ::testing::ValuesIn(burstingBehindTheOversampledDoubler()), nameOfPluginCase);
