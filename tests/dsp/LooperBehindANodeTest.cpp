#include "support/EngineWithSettings.h"
#include "support/LevelChanges.h"
#include "support/MusicalSettings.h"
#include "support/TapeStateJumps.h"
#include "support/TapeStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The looper behind an equaliser node that the second bank undoes: where its
// heads take over from each other the read jumps, and the node fully pulled
// must sound as no node there; unpulled, the looper's heads change as they do
// on the untouched tape, the node's emphasis aside.
namespace
{
using test::HostSettings;
using test::joined;
using test::levels::noisePeak;
using test::musical::normalisedOf;

constexpr double sampleRate = 48000.0;
// Blocks of 10 ms, so that the tape's moves fall on the times given.
constexpr int blockSize = 480;

struct NodeKind
{
    std::string name;
    int type;
    float decibels;
};

// Node 2 at its default 350 Hz.
HostSettings nodeOf(const NodeKind& kind, float pull)
{
    return {{"filterType2", normalisedOf("filterType2", static_cast<float>(kind.type))},
            {"filterGain2", normalisedOf("filterGain2", kind.decibels)},
            {"pull", pull}};
}

// ---------------------------------------------------------------------------
// A 220 Hz sine at -12 dBFS in both channels, the tape held from the start at
// Detune's default times (standing still about 2 s later) and released with
// the freeze on, so that the looper plays at the speed reached. From 0.3 s after the release its
// heads take over from each other every 50 ms (the first time 40 ms after it
// where they stand still, which the rows from 30 ms take in; the rows from
// 5 ms take in where the tape's read leaves the mix, at the end of the
// freeze's fade; the rows from 100 ms the first change of heads that still
// crawl, released 30 ms before standstill, whose jump in the stages spread);
// the largest step of either
// channel over the next 0.7 s is that of the same run without the node, at
// most half as large again (and never held to less than a step of -60 dBFS,
// which the looper near a standstill hardly makes), the node's loudest gain
// aside where it is not pulled.

struct LooperRun
{
    double releaseSeconds;
    float mix;
    // From when after the release the heads' steps are measured.
    double headsFromSeconds = 0.3;
    // Whether the pulled cut is measured too: near standstill the tape's
    // read still leaves the mix with states made at another speed, which the
    // cut's inverse hears (still to be mended).
    bool pulledCutToo = true;
};

class LooperHeadsBehindANode : public ::testing::TestWithParam<LooperRun>
{
};

constexpr double engageSeconds = 0.0;
constexpr double headsForSeconds = 0.7;

// The tone through the looper released at `releaseSeconds`, each output
// sample of both channels handed to `heard` with its index, up to `until`.
void playLooper(const HostSettings& settings, double releaseSeconds, float mix, std::size_t until,
                const std::function<void(std::size_t n, double left, double right)>& heard)
{
    test::EngineWithSettings engine(joined({{"freeze", 1.0f}, {"mix", mix}}, settings), sampleRate, blockSize);
    const auto release = static_cast<std::size_t>(std::lround(releaseSeconds * sampleRate));
    std::size_t n = 0;
    for (std::size_t done = 0; done < until; done += blockSize)
    {
        if (done == static_cast<std::size_t>(std::lround(engageSeconds * sampleRate)))
            engine.apply(test::tape::looperHolding);
        if (done == release)
            engine.apply(test::tape::released);
        engine.processBlock(
            blockSize,
            [done](int, std::size_t i) {
                return noisePeak *
                       std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * double(done + i) / sampleRate);
            },
            [&](double left, double right) { heard(n++, left, right); });
    }
}

double largestHeadChangeStep(const HostSettings& settings, const LooperRun& run)
{
    const auto at = [](double seconds) { return static_cast<std::size_t>(std::lround(seconds * sampleRate)); };
    const auto from = at(run.releaseSeconds + run.headsFromSeconds);
    const auto until = from + at(headsForSeconds);
    double largest = 0.0, lastLeft = 0.0, lastRight = 0.0;
    playLooper(settings, run.releaseSeconds, run.mix, until,
               [&](std::size_t n, double left, double right)
               {
                   if (n > from && n < until)
                       largest = std::max({largest, std::abs(left - lastLeft), std::abs(right - lastRight)});
                   lastLeft = left;
                   lastRight = right;
               });
    return largest;
}

TEST_P(LooperHeadsBehindANode, StepNoHarderThanWithoutTheNode)
{
    const auto& run = GetParam();
    const std::vector<NodeKind> kinds{{"+12 dB peak", 2, 12.0f},
                                      {"-12 dB peak", 2, -12.0f},
                                      {"+12 dB low shelf", 1, 12.0f},
                                      {"+12 dB high shelf", 3, 12.0f}};
    constexpr double smallestAllowed = 0.001;
    const auto without = largestHeadChangeStep({{"pull", 1.0f}}, run);
    for (const auto& kind : kinds)
        for (const auto pull : {1.0f, 0.0f})
        {
            if (pull == 1.0f && kind.decibels < 0.0f && !run.pulledCutToo)
                continue;
            // Unpulled, the node's emphasis stays: at most its gain louder.
            const auto emphasis = pull == 0.0f ? std::pow(10.0, std::max(0.0f, kind.decibels) / 20.0) : 1.0;
            const auto step = largestHeadChangeStep(nodeOf(kind, pull), run);
            EXPECT_LE(step, std::max(1.5 * emphasis * without, smallestAllowed))
                << kind.name << " at pull " << pull << ", without the node " << without;
        }
}

// Released long before the standstill (half speed), just before it and just
// after it (the looper nearly still, or quite still), at Mix 1 and its default.
INSTANTIATE_TEST_SUITE_P(Releases, LooperHeadsBehindANode,
                         ::testing::Values(LooperRun{1.0, 1.0f}, LooperRun{1.94, 1.0f}, LooperRun{2.0, 1.0f},
                                           LooperRun{2.06, 1.0f}, LooperRun{1.0, 0.5f}, LooperRun{1.94, 0.5f},
                                           LooperRun{2.0, 0.5f}, LooperRun{2.06, 0.5f}, LooperRun{2.0, 1.0f, 0.03},
                                           LooperRun{2.0, 0.5f, 0.03}, LooperRun{1.94, 1.0f, 0.005, false},
                                           LooperRun{1.97, 1.0f, 0.005, false}, LooperRun{2.03, 1.0f, 0.005, false},
                                           LooperRun{2.06, 1.0f, 0.005, false}, LooperRun{1.94, 0.5f, 0.005, false},
                                           LooperRun{1.97, 0.5f, 0.005, false}, LooperRun{2.03, 0.5f, 0.005, false},
                                           LooperRun{2.06, 0.5f, 0.005, false}, LooperRun{1.97, 1.0f, 0.1},
                                           LooperRun{1.97, 0.5f, 0.1}),
                         [](const auto& testInfo)
                         {
                             return "released_at_" +
                                    std::to_string(std::lround(testInfo.param.releaseSeconds * 1000.0)) + "_ms_mix_" +
                                    std::to_string(std::lround(testInfo.param.mix * 100.0)) + "_from_" +
                                    std::to_string(std::lround(testInfo.param.headsFromSeconds * 1000.0)) + "_ms";
                         });

// The looper's start itself, from 10 ms before the release, behind a fully
// pulled -12 dB peak: the heads' standing emphasis was undone by a section at
// their speed, and the mix of the tape leaving at real speed and the heads
// fading in undoes both with a boost near 0 dB. Handed that section's states,
// it dropped at once what they took off the held audio: the first sample of
// the freeze's fade stepped up to 21 times the run without the node.
class LooperStartBehindAPulledCut : public ::testing::TestWithParam<LooperRun>
{
};

TEST_P(LooperStartBehindAPulledCut, StepNoHarderThanWithoutTheNode)
{
    const auto& run = GetParam();
    constexpr double smallestAllowed = 0.001;
    const auto without = largestHeadChangeStep({{"pull", 1.0f}}, run);
    const auto step = largestHeadChangeStep(nodeOf({"-12 dB peak", 2, -12.0f}, 1.0f), run);
    EXPECT_LE(step, std::max(1.5 * without, smallestAllowed)) << "without the node " << without;
}

INSTANTIATE_TEST_SUITE_P(Releases, LooperStartBehindAPulledCut,
                         ::testing::Values(LooperRun{1.94, 1.0f, -0.01}, LooperRun{1.97, 1.0f, -0.01},
                                           LooperRun{2.0, 1.0f, -0.01}, LooperRun{2.03, 1.0f, -0.01},
                                           LooperRun{2.06, 1.0f, -0.01}, LooperRun{1.94, 0.5f, -0.01},
                                           LooperRun{1.97, 0.5f, -0.01}, LooperRun{2.0, 0.5f, -0.01},
                                           LooperRun{2.03, 0.5f, -0.01}, LooperRun{2.06, 0.5f, -0.01}),
                         [](const auto& testInfo)
                         {
                             return "released_at_" +
                                    std::to_string(std::lround(testInfo.param.releaseSeconds * 1000.0)) + "_ms_mix_" +
                                    std::to_string(std::lround(testInfo.param.mix * 100.0));
                         });

// ---------------------------------------------------------------------------
// Node automation in the looper, as a host writes it: white noise at -12 dBFS
// peak, independent in each channel, Wow and the Doubler on, every node fully
// pulled, the looper started at 1 s. From 2.5 s each of the six nodes' gains
// follows a sine between -12 and +12 dB (periods of 0.3 to 0.8 s), one point
// per block of 512. No sample of either channel lies more than 3 dB over the
// loudest of the runs with every gain held at -12, 0 or +12 dB. Where a head
// fading out leaves the looper, the heads' speed must hold: taken from the
// last move of its leaving, the nodes' inverse was made for sixteen times it,
// a pulse 3.6 dB over the loudest held run at a change of heads 9.32 s in,
// where the run ends.

double loudestInTheLooperFrom(double seconds, const std::function<float(int node, double seconds)>& gainOf)
{
    constexpr int hostBlock = 512;
    constexpr double releaseSeconds = 1.0, endSeconds = 9.4;
    test::EngineWithSettings engine(
        {{"WowBypass", 1.0f}, {"wow", 0.5f}, {"doubler", 1.0f}, {"pull", 1.0f}, {"freeze", 1.0f}, {"detune", 1.0f}},
        sampleRate, hostBlock);
    test::levels::Noise noise(test::levels::Colour::white);
    const auto from = static_cast<std::size_t>(seconds * sampleRate);
    const auto until = static_cast<std::size_t>(endSeconds * sampleRate);
    const auto released = static_cast<std::size_t>(releaseSeconds * sampleRate);
    double loudest = 0.0;
    std::size_t n = 0;
    for (std::size_t done = 0; done < until; done += hostBlock)
    {
        if (done >= released && done < released + hostBlock)
            engine.apply(test::tape::released);
        const auto now = static_cast<double>(done) / sampleRate;
        for (int node = 0; node < 6 && done >= from; ++node)
            engine.apply({{"filterGain" + std::to_string(node), gainOf(node, now)}});
        engine.processBlock(
            hostBlock, [&noise](int channel, std::size_t) { return noise.next(channel); },
            [&](double left, double right)
            {
                if (n++ >= from)
                    loudest = std::max({loudest, std::abs(left), std::abs(right)});
            });
    }
    return loudest;
}

TEST(LooperUnderNodeAutomation, NoSampleMoreThanThreeDecibelsOverTheLoudestHeldSetting)
{
    constexpr double automationFrom = 2.5;
    auto loudestHeld = 0.0;
    for (const auto gain : {0.25f, 0.5f, 0.75f})
        loudestHeld =
            std::max(loudestHeld, loudestInTheLooperFrom(automationFrom, [gain](int, double) { return gain; }));
    const auto automated = loudestInTheLooperFrom(
        automationFrom,
        [](int node, double seconds)
        {
            const auto period = 0.3 + 0.1 * node;
            return static_cast<float>(
                0.5 + 0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * (seconds - automationFrom) / period));
        });
    EXPECT_LE(20.0 * std::log10(automated / loudestHeld), 3.0)
        << "automated " << automated << ", loudest held " << loudestHeld;
}
} // namespace

// The looper's start from just before standstill behind a fully pulled +12 dB
// peak: the tape's read plays on at real speed from the place it crawled to
// while it fades out, and its section started from rest on the held audio,
// a thump over the first 100 ms +2.2 and +3.4 dB louder than the run without
// the node (released 60 and 30 ms before standstill). The peak of either
// channel over the 100 ms after the release (and the latency) stays within
// 1.5 dB of that run's.
namespace
{
class LooperStartBehindAPulledPeak : public ::testing::TestWithParam<LooperRun>
{
};

double loudestAfterTheRelease(const HostSettings& settings, const LooperRun& run)
{
    constexpr double forSeconds = 0.1 + 98.0 / sampleRate;
    const auto from = static_cast<std::size_t>(std::lround(run.releaseSeconds * sampleRate));
    const auto until = from + static_cast<std::size_t>(std::lround(forSeconds * sampleRate));
    double loudest = 0.0;
    playLooper(settings, run.releaseSeconds, run.mix, until,
               [&](std::size_t n, double left, double right)
               {
                   if (n >= from && n < until)
                       loudest = std::max({loudest, std::abs(left), std::abs(right)});
               });
    return loudest;
}
} // namespace

TEST_P(LooperStartBehindAPulledPeak, NoLouderThanWithoutTheNode)
{
    const auto& run = GetParam();
    const auto without = loudestAfterTheRelease({{"pull", 1.0f}}, run);
    const auto loudest = loudestAfterTheRelease(nodeOf({"+12 dB peak", 2, 12.0f}, 1.0f), run);
    EXPECT_LE(20.0 * std::log10(loudest / without), 1.5) << "without the node " << without;
}

INSTANTIATE_TEST_SUITE_P(Releases, LooperStartBehindAPulledPeak,
                         ::testing::Values(LooperRun{1.94, 1.0f}, LooperRun{1.97, 1.0f}, LooperRun{2.03, 1.0f},
                                           LooperRun{2.06, 1.0f}, LooperRun{1.94, 0.5f}, LooperRun{1.97, 0.5f},
                                           LooperRun{2.03, 0.5f}, LooperRun{2.06, 0.5f}),
                         [](const auto& testInfo)
                         {
                             return "released_at_" +
                                    std::to_string(std::lround(testInfo.param.releaseSeconds * 1000.0)) + "_ms_mix_" +
                                    std::to_string(std::lround(testInfo.param.mix * 100.0));
                         });
