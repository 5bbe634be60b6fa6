#include "support/BlockLengthRuns.h"
#include "support/EngineWithSettings.h"
#include "support/ParameterJumps.h"

#include <gtest/gtest.h>

#include <ostream>

// The engine's rows of the runs cut into blocks of different lengths
// (support/BlockLengthRuns.h): the same output, bit for bit, in blocks of 64,
// 512 and 4096 samples (the longest the engine is prepared for; a host's
// longer block reaches it in pieces of that length) and of random lengths.
namespace
{
using namespace test::block_lengths;

struct EngineCase
{
    const char* name;
    Settings settings;
    double sampleRate;
};

void PrintTo(const EngineCase& engineCase, std::ostream* out)
{
    *out << engineCase.name;
}

// Every module on at full amount, Hiss and Squeal included: the engine seeds
// their noise, so that runs side by side hear the same.
Settings everyModuleOn()
{
    Settings settings;
    for (const auto& setting : test::everyModuleAtFullAmount())
        settings.emplace_back(setting.id, setting.normalised);
    return settings;
}

const EngineCase engineCases[] = {
    {"defaults", {}, 48000.0},
    {"every module on", everyModuleOn(), 48000.0},
    {"every module on at 44.1 kHz", everyModuleOn(), 44100.0},
    {"every module on at 96 kHz", everyModuleOn(), 96000.0},
};

// `blockLength` 0: random lengths up to `preparedSize`.
Output render(const EngineCase& c, const Input& input, int preparedSize, int blockLength)
{
    const auto steps = stepsAt(c.sampleRate);
    test::EngineWithSettings engine(c.settings, c.sampleRate, preparedSize);
    // The equaliser's glide from nothing, which only the first preparation
    // after construction starts, still ends at a block's start: a second
    // preparation leaves it out.
    engine.prepareAgain();

    Blocks blocks(blockLength, preparedSize, steps);
    return playSteps(engine, input, steps, blocks);
}

class EngineAnyBlockLength : public ::testing::TestWithParam<EngineCase>
{
};

TEST_P(EngineAnyBlockLength, GiveTheSameOutputBitForBit)
{
    const auto& c = GetParam();
    const Input input(c.sampleRate);
    const auto reference = render(c, input, 64, 64);

    struct Plan
    {
        const char* name;
        int preparedSize, blockLength;
    };
    for (const auto& plan : {Plan{"512", 512, 512}, Plan{"4096", 4096, 4096}, Plan{"random", 4096, 0}})
    {
        const auto difference = differenceOf(reference, render(c, input, plan.preparedSize, plan.blockLength));
        EXPECT_TRUE(difference.none()) << c.name << ", blocks of " << plan.name << " against 64: " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineAnyBlockLength, ::testing::ValuesIn(engineCases),
                         [](const auto& testInfo) { return test::jumps::testNameOf(testInfo.param.name); });
} // namespace
