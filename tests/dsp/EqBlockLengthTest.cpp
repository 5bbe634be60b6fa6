/*
 * Renders the engine through a fixed schedule of equaliser changes, first in 512-sample blocks as
 * the reference and then with other prepared sizes and block lengths, and expects each later
 * render to match the reference bit for bit. eqSteps places the changes on samples, and render
 * applies each one just before the block that starts on its sample. Bisect builds the settings
 * from defaultsButTheNoise plus any pairs in the ON variable, and setting AGAIN makes render call
 * prepareAgain before it plays.
 */
#include "support/BlockLengthRuns.h"
#include "support/EngineWithSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The equaliser's automation through the engine: changes at grid points of the
// stream, the same output bit for bit whatever blocks the stream is cut into.
namespace
{
using namespace test::block_lengths;

std::vector<Step> eqSteps(double sampleRate)
{
    const std::vector<std::pair<double, Settings>> steps{
        {0.10, {{"filterGain1", 0.75f}, {"pull1", 1.0f}}},
        {0.20, {{"filterFreq1", 0.3f}}},
        {0.30, {{"filterType2", 0.75f}, {"filterGain2", 0.8f}}},
        {0.40, {{"filterQual1", 0.9f}, {"pull", 0.5f}}},
        {0.50, {{"filterGain2", 0.2f}, {"pull2", 0.3f}}},
        {0.60, {{"filterType1", 0.25f}}},
        {0.70, {{"filterGain1", 0.1f}, {"filterFreq2", 0.8f}}},
    };
    std::vector<Step> atSamples;
    for (const auto& [seconds, settings] : steps)
        atSamples.push_back({samplesOf(seconds, sampleRate) / 32 * 32, settings});
    return atSamples;
}

Output render(const Settings& settings, double sampleRate, const Input& input, int preparedSize, int blockLength)
{
    const auto steps = eqSteps(sampleRate);
    test::EngineWithSettings engine(settings, sampleRate, preparedSize);
    if (std::getenv("AGAIN"))
        engine.prepareAgain();
    Blocks blocks(blockLength, preparedSize, steps);
    Output output;
    size_t nextStep = 0;
    for (size_t position = 0; position < input.size();)
    {
        // A change is applied only when a block starts exactly on its sample, so the lengths
        // Blocks hands out must land on every step's position.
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

TEST(EqScratch, Bisect)
{
    Settings settings = test::block_lengths::defaultsButTheNoise();
    if (const char* on = std::getenv("ON"))
    {
        // ON holds comma-separated id=value pairs, each parsed with std::stof and appended after
        // the default settings.
        std::string list = on;
        size_t from = 0;
        while (from < list.size())
        {
            auto to = list.find(',', from);
            if (to == std::string::npos)
                to = list.size();
            const auto item = list.substr(from, to - from);
            const auto eq = item.find('=');
            settings.emplace_back(item.substr(0, eq), std::stof(item.substr(eq + 1)));
            from = to + 1;
        }
    }
    const double rate = 48000.0;
    const Input input(rate);
    const auto reference = render(settings, rate, input, 512, 512);
    // Each pair is the size the engine is prepared for and the length handed to Blocks; 512 with
    // 32 keeps the reference's preparation and changes only how the stream is cut.
    for (const auto& [prepared, length] : {std::pair{4096, 4096}, std::pair{64, 64}, std::pair{512, 32}, std::pair{4096, 0}})
    {
        const auto difference = differenceOf(reference, render(settings, rate, input, prepared, length));
        EXPECT_TRUE(difference.none()) << "blocks of " << length << ": " << difference;
    }
}
