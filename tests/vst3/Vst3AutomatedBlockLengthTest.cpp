// The built VST3 under random automation, cut into blocks of any length: the first four equaliser
// nodes' type, frequency, gain, quality and pull and the main controls changed at random samples of
// the stream, alone and in bursts of consecutive samples, with Wow, Shake, Doubler, Detune,
// Saturation, Harm, Magnet, Resonator and Phaser on. Every block length carries the same points,
// each at its own sample; blocks of 1, 7, 64, 4096 and 12,288 samples and of random lengths must
// give the output of blocks of 512, bit for bit from the first sample after the one preparation.

#include "Vst3BlockRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace test::block_lengths;

// How much of the run is played, and how much in the shortest blocks (slow: a process call for a
// sample or a few, and the equaliser gliding from change to change all the time).
constexpr double playedSeconds = 1.0;
constexpr double singleSampleSeconds = 0.05, sevenSampleSeconds = 0.5;

// Each parameter changed at random samples and in one burst of a point on each of 16 consecutive
// samples somewhere in the run, the points in the order of their samples.
std::vector<StreamPoint> randomAutomation(size_t length, unsigned seed)
{
    constexpr int singlePoints = 30, burstPoints = 16;
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> anySample(0, length - burstPoints);
    std::vector<StreamPoint> points;
    for (const auto& id : hostAutomatedIds())
    {
        for (int i = 0; i < singlePoints; ++i)
            points.push_back({anySample(random), id, randomHostValueOf(id, random)});
        const auto burst = anySample(random);
        for (size_t i = 0; i < burstPoints; ++i)
            points.push_back({burst + i, id, randomHostValueOf(id, random)});
    }
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return points;
}

Output firstSamplesOf(const Output& output, size_t length)
{
    Output first;
    for (size_t i = 0; i < std::min(length, output.channels[0].size()); ++i)
        first.add(output.channels[0][i], output.channels[1][i]);
    return first;
}

// How a host cuts the stream: blocks of one length, or (0) of random lengths up to 4096.
struct Cutting
{
    int blockLength;
    double seconds;
};

std::string nameOf(const Cutting& cutting)
{
    return cutting.blockLength > 0 ? "blocks of " + std::to_string(cutting.blockLength) : "blocks of random lengths";
}

Output play(const Input& input, double sampleRate, const std::vector<StreamPoint>& points, const Cutting& cutting)
{
    constexpr int longestRandomBlock = 4096;
    const auto length = samplesOf(cutting.seconds, sampleRate);
    if (cutting.blockLength > 0)
        return playThroughVst3(input, {sampleRate, cutting.blockLength, 1, length}, delayingModulesOn(), points,
                               [&cutting](size_t) { return cutting.blockLength; });
    std::mt19937 random(9);
    return playThroughVst3(input, {sampleRate, longestRandomBlock, 1, length}, delayingModulesOn(), points,
                           [&random](size_t)
                           { return std::uniform_int_distribution<int>(1, longestRandomBlock)(random); });
}

class Vst3AnyBlockLengthUnderAutomation : public ::testing::TestWithParam<double>
{
};
} // namespace

TEST_P(Vst3AnyBlockLengthUnderAutomation, GivesTheOutputOfBlocksOf512BitForBit)
{
    const auto sampleRate = GetParam();
    const Input input(sampleRate);
    const auto points = randomAutomation(samplesOf(playedSeconds, sampleRate), 17);
    const auto reference = play(input, sampleRate, points, {512, playedSeconds});

    const Cutting cuttings[] = {{1, singleSampleSeconds}, {7, sevenSampleSeconds}, {64, playedSeconds},
                                {4096, playedSeconds},    {12288, playedSeconds},  {0, playedSeconds}};
    for (const auto& cutting : cuttings)
    {
        const auto output = play(input, sampleRate, points, cutting);
        const auto difference = differenceOf(firstSamplesOf(reference, output.channels[0].size()), output);
        EXPECT_TRUE(difference.none()) << nameOf(cutting) << " at " << sampleRate
                                       << " Hz against blocks of 512: " << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, Vst3AnyBlockLengthUnderAutomation, ::testing::Values(48000.0, 192000.0),
                         [](const auto& testInfo)
                         { return "At" + std::to_string(static_cast<int>(testInfo.param / 1000.0)) + "kHz"; });
