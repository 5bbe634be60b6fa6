// The built VST3 given the runs cut into blocks of different lengths
// (support/BlockLengthRuns.h) as a host hands them over: blocks of one length,
// never cut for a change, and each parameter change as a point at its offset
// inside the block. Blocks of 64, 512 and 4096 samples and of 12,288 (longer
// than the plug-in prepares for: the wrapper runs them in pieces) must come out
// the same, bit for bit: each change takes effect at its own sample.

#include "Vst3BlockRuns.h"
#include "support/ParameterJumps.h"

#include <gtest/gtest.h>

namespace
{
using namespace test::block_lengths;

constexpr double sampleRate = 48000.0;

Output render(const HostCase& c, const Input& input, int blockLength)
{
    // Started twice, as hosts do: the equaliser's glide from nothing, which
    // only the first preparation after construction starts, still ends at a
    // block's start.
    const Vst3Playing playing{sampleRate, blockLength, 2, input.size()};
    return playThroughVst3(input, playing, c.settings, pointsOf(stepsAt(sampleRate)),
                           [blockLength](size_t) { return blockLength; });
}

class Vst3AnyBlockLength : public ::testing::TestWithParam<HostCase>
{
};
} // namespace

TEST_P(Vst3AnyBlockLength, GiveTheSameOutputBitForBitWithEachChangeAtItsSample)
{
    expectEveryBlockLengthAsSixtyFour(GetParam(), sampleRate, render);
}

INSTANTIATE_TEST_SUITE_P(Settings, Vst3AnyBlockLength, ::testing::ValuesIn(hostCases),
                         [](const auto& testInfo) { return test::jumps::testNameOf(testInfo.param.name); });
