#include "support/EngineWithSettings.h"
#include "support/TapeStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Six fully pulled nodes whose gains a host draws on sines of 0.3 to 0.8 s,
// +-24 dB, a new value at every block from the first one on: every node glides
// all the time and no glide ever arrives. The net response stays flat, so the
// output keeps the level of the same nodes held still, in every tape state;
// and where nothing between the banks bends the level (no saturation, the
// tape straight through) it is the held run's, sample for sample.
namespace
{
using Settings = test::HostSettings;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numNodes = 6;

Settings operator+(Settings a, const Settings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A low shelf, four peaks and a high shelf, each at its own frequency, all
// fully pulled.
Settings sixPulledNodes()
{
    const float types[] = {0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f};
    const float frequencies[] = {0.25f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    Settings settings{{"pull", 1.0f}};
    for (int node = 0; node < numNodes; ++node)
    {
        const auto index = std::to_string(node);
        settings.push_back({"filterType" + index, types[node]});
        settings.push_back({"filterFreq" + index, frequencies[node]});
        settings.push_back({"pull" + index, 1.0f});
    }
    return settings;
}

// The host-normalised gains at `sample`: a sine per node, or all held at `held`.
using Gains = std::function<float(int node, std::size_t sample)>;

const Gains sines = [](int node, std::size_t sample)
{
    const auto period = 0.3 + 0.1 * node;
    return static_cast<float>(0.5 + 0.5 * std::sin(2.0 * M_PI * static_cast<double>(sample) / sampleRate / period));
};

Gains heldAt(float held)
{
    return [held](int, std::size_t) { return held; };
}

struct Run
{
    std::vector<double> left;
    double peakAfter(std::size_t from) const
    {
        auto peak = 0.0;
        for (auto i = from; i < left.size(); ++i)
            peak = std::max(peak, std::abs(left[i]));
        return peak;
    }
};

// A 220 Hz sine at -12 dBFS through the engine for `seconds`.
Run play(const Settings& settings, const Gains& gains, double seconds)
{
    test::EngineWithSettings engine(settings, sampleRate, blockSize);
    Run run;
    const auto total = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t start = 0; start < total; start += blockSize)
    {
        Settings values;
        for (int node = 0; node < numNodes; ++node)
            values.push_back({"filterGain" + std::to_string(node), gains(node, start)});
        engine.apply(values);
        engine.processBlock(
            blockSize,
            [start](int, std::size_t i)
            { return 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * double(start + i) / sampleRate)); },
            [&run](double left, double) { run.left.push_back(left); });
    }
    return run;
}

TEST(PulledNodesAutomated, WithNothingBetweenTheBanksTheOutputIsTheHeldRuns)
{
    const auto settings = sixPulledNodes() + Settings{{"saturation", 0.0f}};
    const auto moved = play(settings, sines, 2.0);
    const auto held = play(settings, heldAt(0.5f), 2.0);
    // From 0.1 s on: a fresh bank takes its first values in a start-up glide
    // of its own, as it always has, which the second bank meets as at rest.
    auto worst = 0.0;
    std::size_t at = 0;
    for (auto i = static_cast<std::size_t>(0.1 * sampleRate); i < moved.left.size(); ++i)
        if (std::abs(moved.left[i] - held.left[i]) > worst)
        {
            worst = std::abs(moved.left[i] - held.left[i]);
            at = i;
        }
    EXPECT_LT(worst, 1.0e-6) << "the largest difference from the held run, at sample " << at;
}

struct TapeCase
{
    std::string name;
    Settings settings;
};

class PulledNodesAutomatedInTapeStates : public ::testing::TestWithParam<TapeCase>
{
};

TEST_P(PulledNodesAutomatedInTapeStates, NoSampleRisesOverTheLoudestHeldRun)
{
    const auto settings = sixPulledNodes() + GetParam().settings;
    const auto from = static_cast<std::size_t>(sampleRate);
    auto loudestHeld = 0.0;
    for (const auto held : {0.0f, 0.5f, 1.0f})
        loudestHeld = std::max(loudestHeld, play(settings, heldAt(held), 3.0).peakAfter(from));
    const auto moved = play(settings, sines, 3.0).peakAfter(from);
    EXPECT_LT(20.0 * std::log10(moved / loudestHeld), 3.0)
        << "moved peaks at " << moved << ", the loudest held run at " << loudestHeld;
}

INSTANTIATE_TEST_SUITE_P(
    States, PulledNodesAutomatedInTapeStates,
    ::testing::Values(TapeCase{"plain", {}}, TapeCase{"wow_and_shake", {{"wow", 1.0f}, {"shake", 1.0f}}},
                      TapeCase{"doubler", {{"doubler", 1.0f}}},
                      TapeCase{"looper_with_wow_and_the_doubler",
                               test::tape::looperHolding + Settings{{"wow", 0.6f}, {"doubler", 1.0f}}}),
    [](const auto& testInfo) { return testInfo.param.name; });
} // namespace
