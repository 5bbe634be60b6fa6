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

std::vector<std::string> automatedIds()
{
    std::vector<std::string> ids{"input", "mix", "output", "color", "saturation", "pull", "speed"};
    for (int node = 0; node < 4; ++node)
        for (const std::string parameter : {"filterType", "filterFreq", "filterGain", "filterQual", "pull"})
            ids.push_back(parameter + std::to_string(node));
    return ids;
}

std::vector<Step> stepsOnTheGrid(double sampleRate)
{
    constexpr size_t grid = quorin::ControlGrid::spacing;
    const auto gridPoints = samplesOf(1.0, sampleRate) / grid;
    std::mt19937 random(17);
    std::map<size_t, Settings> bySample;
    for (const auto& id : automatedIds())
        for (int i = 0; i < 30; ++i)
        {
            const auto at = std::uniform_int_distribution<size_t>(0, gridPoints - 1)(random) * grid;
            auto value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            if (id.rfind("filterType", 0) == 0)
                value = static_cast<float>(std::uniform_int_distribution<int>(0, 4)(random)) / 4.0f;
            if (id == "input")
                value = 0.25f + 0.5f * value;
            bySample[at].emplace_back(id, value);
        }
    std::vector<Step> steps;
    for (auto& [at, settings] : bySample)
        steps.push_back({at, settings});
    return steps;
}

// Wow, Shake, the Doubler, the tape and the rest on; Hiss and Squeal off, whose noise differs
// between instances.
Settings modulesOn()
{
    Settings settings{{"HissBypass", 0.0f}, {"SquealBypass", 0.0f}, {"doubler", 1.0f}, {"detune", 1.0f}};
    for (const std::string module : {"Wow", "Shake", "Harm", "Magnet", "Resonator", "Phase"})
        settings.emplace_back(module + "Bypass", 1.0f);
    for (const std::string amount : {"wow", "shake", "harm", "magnet", "resonator", "phase", "saturation"})
        settings.emplace_back(amount, 0.6f);
    return settings;
}

Output render(double sampleRate, const Input& input, int preparedSize, int blockLength)
{
    const auto steps = stepsOnTheGrid(sampleRate);
    test::EngineWithSettings engine(modulesOn(), sampleRate, preparedSize);
    Blocks blocks(blockLength, preparedSize, steps);
    Output output;
    size_t nextStep = 0;
    for (size_t position = 0; position < input.size();)
    {
        while (nextStep < steps.size() && steps[nextStep].at == position)
            engine.apply(steps[nextStep++].settings);
        const auto length = blocks.next(position, input.size() - position);
        engine.processBlock(
            length, [&](int channel, size_t i) { return input.at(channel, position + i); },
            [&](size_t i) { return input.keyAt(position + i); },
            [&](double left, double right) { output.add(left, right); });
        position += length;
    }
    return output;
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
