#include "support/EngineWithSettings.h"
#include "support/LevelChanges.h"
#include "support/MusicalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The tape's own moves (a release and the catch-up after it, the looper taking
// over, a stopped tape) with equaliser nodes between the two banks: the level
// the settings give, no harsher switching, and silence where the tape is silent.
namespace
{
using test::HostSettings;
using test::joined;
using test::musical::normalisedOf;
using test::musical::Settings;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Node 2 as a type (0 low-pass ... 4 high-pass), a frequency in Hz and a gain in dB.
HostSettings node(int type, float hz, float db)
{
    return {{"filterType2", normalisedOf("filterType2", static_cast<float>(type))},
            {"filterFreq2", normalisedOf("filterFreq2", hz)},
            {"filterGain2", normalisedOf("filterGain2", db)}};
}

constexpr int lowShelf = 1, peak = 2, highShelf = 3;
const HostSettings fullPull{{"pull", 1.0f}, {"pull2", 1.0f}};

// A timeline of settings, each from its time on (whole blocks), played over
// `input(channel, index)`; every output sample pair goes to `output`.
struct TimedSettings
{
    double atSeconds;
    HostSettings settings;
};

void play(const HostSettings& start, const std::vector<TimedSettings>& moves, double endSeconds,
          const std::function<double(int, size_t)>& input, const std::function<void(double, double)>& output)
{
    test::EngineWithSettings engine(start, sampleRate, blockSize);
    auto next = moves.begin();
    const auto end = static_cast<size_t>(endSeconds * sampleRate);
    for (size_t done = 0; done < end; done += blockSize)
    {
        for (; next != moves.end() && static_cast<double>(done) / sampleRate >= next->atSeconds; ++next)
            engine.apply(next->settings);
        engine.processBlock(
            blockSize, [&](int channel, size_t i) { return input(channel, done + i); }, output);
    }
}

std::string testNameOf(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// ---------------------------------------------------------------------------
// A fully pulled node sounds flat through the release and the catch-up: the
// tape held from 1 s to 5 s with the default times rewinds at up to five times
// real speed. Each 100 ms window of white noise is compared with the same run
// without the node.

struct NodeCase
{
    std::string name;
    HostSettings node;
    // Further settings of the run, the same with the node and without it.
    HostSettings others;
};

class PulledNodeThroughTheRelease : public ::testing::TestWithParam<NodeCase>
{
};

std::vector<double> windowLevels(const HostSettings& settings)
{
    constexpr double windowSeconds = 0.1;
    const auto windowSamples = static_cast<size_t>(windowSeconds * sampleRate);
    test::levels::Noise noise(test::levels::Colour::white);
    std::vector<double> levels;
    double energy = 0.0;
    size_t inWindow = 0;
    play(
        settings, {{1.0, {{"detune", 1.0f}}}, {5.0, {{"detune", 0.0f}}}}, 7.5,
        [&noise](int channel, size_t) { return noise.next(channel); },
        [&](double left, double right)
        {
            energy += left * left + right * right;
            if (++inWindow == windowSamples)
            {
                levels.push_back(10.0 * std::log10(std::max(energy / (2.0 * windowSamples), 1.0e-24)));
                energy = 0.0;
                inWindow = 0;
            }
        });
    return levels;
}

TEST_P(PulledNodeThroughTheRelease, EveryWindowWithinOneAndAHalfDecibelsOfTheRunWithoutIt)
{
    const auto& c = GetParam();
    const auto with = windowLevels(joined(joined(fullPull, c.others), c.node));
    const auto without = windowLevels(joined(fullPull, c.others));
    ASSERT_EQ(with.size(), without.size());
    for (size_t w = 0; w < with.size(); ++w)
        EXPECT_NEAR(with[w], without[w], 1.5)
            << c.name << ", window ending at " << 0.1 * static_cast<double>(w + 1) << " s";
}

const HostSettings rewindOff{{"uptime2", 0.0f}};

INSTANTIATE_TEST_SUITE_P(Nodes, PulledNodeThroughTheRelease,
                         ::testing::Values(NodeCase{"high shelf 12 dB at 1500 Hz", node(highShelf, 1500.0f, 12.0f), {}},
                                           NodeCase{"low shelf -8.4 dB at 6600 Hz", node(lowShelf, 6600.0f, -8.4f), {}},
                                           NodeCase{"peak 12 dB at 1000 Hz", node(peak, 1000.0f, 12.0f), {}},
                                           NodeCase{"peak -12 dB at 300 Hz", node(peak, 300.0f, -12.0f), {}},
                                           NodeCase{"high shelf 12 dB at 1500 Hz with the rewind off",
                                                    node(highShelf, 1500.0f, 12.0f), rewindOff}),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.name); });
} // namespace

// ---------------------------------------------------------------------------
// Switching the looper or the Doubler in with a +12 dB peak (node 2 at its
// default 350 Hz) in front of the tape, fully pulled or not pulled at all: a
// 220 Hz sine at -12 dBFS steps from one sample to the next no more around the
// switch than it does held before it or settled after it.

namespace
{
struct SwitchCase
{
    std::string name;
    HostSettings settings;
    std::vector<TimedSettings> moves;
    double switchSeconds;
    // The same switch in a run that must sound alike (the node fully pulled
    // sounds as no node); without one, the sound settled a second later.
    std::optional<HostSettings> alike;
};

class SwitchingWithANode : public ::testing::TestWithParam<SwitchCase>
{
};

// The largest step of the left channel from 20 ms before to 300 ms after the
// switch, and over 300 ms from a second after it, of a 220 Hz sine at -12 dBFS.
std::pair<double, double> largestSteps(const HostSettings& settings, const SwitchCase& c)
{
    const auto sine = [](int, size_t i)
    { return test::levels::noisePeak * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * i / sampleRate); };
    const auto at = [](double seconds) { return static_cast<size_t>(seconds * sampleRate); };
    const auto around = std::make_pair(at(c.switchSeconds - 0.02), at(c.switchSeconds + 0.3));
    const auto settled = std::make_pair(at(c.switchSeconds + 1.0), at(c.switchSeconds + 1.3));
    double aroundStep = 0.0, settledStep = 0.0, previous = 0.0;
    size_t n = 0;
    const auto within = [&n](const std::pair<size_t, size_t>& span) { return n >= span.first && n < span.second; };
    play(settings, c.moves, c.switchSeconds + 1.3, sine,
         [&](double left, double)
         {
             const auto step = std::abs(left - previous);
             if (within(around))
                 aroundStep = std::max(aroundStep, step);
             if (within(settled))
                 settledStep = std::max(settledStep, step);
             previous = left;
             ++n;
         });
    return {aroundStep, settledStep};
}

TEST_P(SwitchingWithANode, StepsNoLargerThanASoundAlike)
{
    const auto& c = GetParam();
    const auto [around, settled] = largestSteps(c.settings, c);
    const auto allowed = c.alike ? largestSteps(*c.alike, c).first : settled;
    EXPECT_LE(around, 1.1 * allowed) << c.name;
}

// A function, not a value made while the program starts: the parameters it
// reads must not be made then.
HostSettings boost()
{
    return node(peak, 350.0f, 12.0f);
}
const HostSettings looperOn{{"freeze", 1.0f}};
const std::vector<TimedSettings> looperAfterOneSecond{{0.5, {{"detune", 1.0f}}}, {1.5, {{"detune", 0.0f}}}};
const std::vector<TimedSettings> doublerOn{{1.0, {{"doubler", 1.0f}}}};

INSTANTIATE_TEST_SUITE_P(Switches, SwitchingWithANode,
                         ::testing::Values(SwitchCase{"looper starting behind a fully pulled boost",
                                                      joined(joined(boost(), fullPull), looperOn), looperAfterOneSecond,
                                                      1.5, joined(fullPull, looperOn)},
                                           SwitchCase{"doubler switched on behind a fully pulled boost",
                                                      joined(boost(), fullPull), doublerOn, 1.0, fullPull},
                                           SwitchCase{"doubler switched on behind an unpulled boost",
                                                      joined(boost(), {{"pull", 0.0f}}), doublerOn, 1.0, std::nullopt}),
                         [](const auto& testInfo) { return testNameOf(testInfo.param.name); });

// ---------------------------------------------------------------------------
// The looper starting as the held tape is released, behind a fully pulled
// +12 dB peak: while the tape fades into the looper the mix holds reads at
// real speed beside the looper's heads standing still, and the pulled node
// must come off both. The loudest sample of either channel over the 100 ms
// after the release, of pink noise held from 2 s, is that of the same release
// without the node, wherever in its course the release falls.

class LooperStartBehindAPulledBoost : public ::testing::TestWithParam<double>
{
};

double peakAfterRelease(const HostSettings& settings, double releaseSeconds)
{
    test::levels::Noise noise(test::levels::Colour::pink);
    const auto from = static_cast<size_t>(releaseSeconds * sampleRate);
    const auto until = from + static_cast<size_t>(0.1 * sampleRate);
    double loudest = 0.0;
    size_t n = 0;
    play(
        settings, {{2.0, {{"detune", 1.0f}}}, {releaseSeconds, {{"detune", 0.0f}}}}, releaseSeconds + 0.1,
        [&noise](int channel, size_t) { return noise.next(channel); },
        [&](double left, double right)
        {
            if (n >= from && n < until)
                loudest = std::max({loudest, std::abs(left), std::abs(right)});
            ++n;
        });
    return 20.0 * std::log10(std::max(loudest, 1.0e-12));
}

TEST_P(LooperStartBehindAPulledBoost, PeaksAsTheSameStartWithoutTheNode)
{
    const auto release = GetParam();
    const auto with = peakAfterRelease(joined(joined(boost(), fullPull), looperOn), release);
    const auto without = peakAfterRelease(joined(fullPull, looperOn), release);
    EXPECT_NEAR(with, without, 1.5) << "released at " << release << " s";
}

INSTANTIATE_TEST_SUITE_P(Releases, LooperStartBehindAPulledBoost,
                         ::testing::Values(3.85, 3.9, 3.95, 4.0, 4.05, 4.1, 4.15),
                         [](const auto& testInfo)
                         { return "at_" + std::to_string(std::lround(testInfo.param * 1000.0)) + "_ms"; });

// ---------------------------------------------------------------------------
// With the tape-stop option the tape at standstill is silent, and so is what
// leaves the engine, whatever the nodes between the banks.

class StoppedTape : public ::testing::TestWithParam<NodeCase>
{
};

TEST_P(StoppedTape, GivesExactSilence)
{
    const auto& c = GetParam();
    test::levels::Noise noise(test::levels::Colour::white);
    // The default stop time of 2 s; silent from there, 10 ms later.
    double loudest = 0.0;
    size_t n = 0;
    play(
        joined(joined(c.node, c.others), {{"tapeStop", 1.0f}, {"detune", 1.0f}}), {}, 3.0,
        [&noise](int channel, size_t) { return noise.next(channel); },
        [&](double left, double right)
        {
            if (n++ >= static_cast<size_t>(2.5 * sampleRate))
                loudest = std::max({loudest, std::abs(left), std::abs(right)});
        });
    EXPECT_EQ(loudest, 0.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, StoppedTape,
    ::testing::Values(NodeCase{"no node", {}, {}}, NodeCase{"fully pulled boost", boost(), fullPull},
                      NodeCase{"half pulled boost", boost(), {{"pull", 0.5f}}},
                      NodeCase{"fully pulled low shelf at 30 Hz", node(lowShelf, 30.0f, 12.0f), fullPull}),
    [](const auto& testInfo) { return testNameOf(testInfo.param.name); });
} // namespace
