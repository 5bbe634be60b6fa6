#include "dsp/ControlGrid.h"
#include "support/BlockLengthRuns.h"
#include "support/EngineWithSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>

// The engine handed blocks that start and end on the control grid, as the
// processor hands them: under random automation of the main controls and the
// first four equaliser nodes (types, frequencies, gains, qualities and pulls,
// every change at a grid point), with the delaying stages and the tape on, the
// same output bit for bit however the grid steps are grouped into blocks,
// from the first block after construction on.
namespace
{
using namespace test::block_lengths;

std::vector<Step> stepsOnTheGrid(double sampleRate)
{
    constexpr size_t grid = quorin::ControlGrid::spacing;
    const auto gridPoints = samplesOf(1.0, sampleRate) / grid;
    std::mt19937 random(17);
    std::map<size_t, Settings> bySample;
    for (const auto& id : hostAutomatedIds())
        for (int i = 0; i < 30; ++i)
        {
            const auto at = std::uniform_int_distribution<size_t>(0, gridPoints - 1)(random) * grid;
            bySample[at].emplace_back(id, randomHostValueOf(id, random));
        }
    std::vector<Step> steps;
    for (auto& [at, settings] : bySample)
        steps.push_back({at, settings});
    return steps;
}

Output render(double sampleRate, const Input& input, int preparedSize, int blockLength)
{
    const auto steps = stepsOnTheGrid(sampleRate);
    test::EngineWithSettings engine(delayingModulesOn(), sampleRate, preparedSize);
    Blocks blocks(blockLength, preparedSize, steps);
    return playSteps(engine, input, steps, blocks);
}
} // namespace

TEST(EngineOnTheGrid, GivesTheSameOutputHoweverTheGridStepsAreGroupedIntoBlocks)
{
    for (const auto rate : {48000.0})
    {
        const Input input(rate);
        const auto reference = render(rate, input, 512, 512);
        for (const auto& [prepared, length] : {std::pair{32, 32}, std::pair{64, 64}, std::pair{4096, 4096}})
        {
            const auto difference = differenceOf(reference, render(rate, input, prepared, length));
            EXPECT_TRUE(difference.none()) << rate << " Hz, blocks of " << length << " against 512: " << difference;
        }
    }
}
