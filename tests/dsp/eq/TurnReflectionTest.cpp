#include "dsp/eq/TurnReflection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The output after a read that turns round at once starts as the mirror of the
// output before it; every other move of the read leaves the samples alone.
namespace
{
using quorin::node_graph::TurnReflection;

constexpr double sampleRate = 48000.0;
constexpr double toneHz = 220.0;
constexpr std::size_t turnAt = 3000;

// A tone recorded on a tape and read at `origins`, as the second bank hands it
// on: its backwards part `backwardsPhase` off, as a forward inverse leaves
// backwards audio.
std::vector<double> toneAt(const std::vector<double>& origins, double backwardsPhase)
{
    std::vector<double> samples;
    for (std::size_t n = 0; n < origins.size(); ++n)
    {
        const auto phase = 2.0 * M_PI * toneHz * origins[n] / sampleRate;
        samples.push_back(std::sin(phase + (n < turnAt ? backwardsPhase : 0.0)));
    }
    return samples;
}

double largestStep(const std::vector<double>& samples, std::size_t from, std::size_t to)
{
    auto step = 0.0;
    for (auto n = from + 1; n < to; ++n)
        step = std::max(step, std::abs(samples[n] - samples[n - 1]));
    return step;
}

std::vector<double> reflected(const std::vector<double>& origins, std::vector<double> samples, std::size_t blockSize,
                              bool undoing = true)
{
    TurnReflection reflection;
    reflection.prepare(sampleRate);
    for (std::size_t start = 0; start < samples.size(); start += blockSize)
    {
        const auto length = std::min(blockSize, samples.size() - start);
        reflection.process(origins.data() + start, samples.data() + start, length, undoing);
    }
    return samples;
}

// Backwards at real speed to the turn, then forwards, with the origins the
// engine gives the samples that straddle it.
std::vector<double> turningRound()
{
    std::vector<double> origins;
    for (std::size_t n = 0; n + 2 < turnAt; ++n)
        origins.push_back(20000.0 - static_cast<double>(n));
    for (const auto move : {-0.83, -0.06})
        origins.push_back(origins.back() + move);
    origins.push_back(origins.back() + 0.84);
    while (origins.size() < 6000)
        origins.push_back(origins.back() + 1.0);
    return origins;
}

TEST(TurnReflection, TheOutputReflectsWhereTheReadTurnsRoundAtOnce)
{
    const auto origins = turningRound();
    const auto steadyStep = largestStep(toneAt(origins, 0.0), 0, turnAt - 100);
    // 70 degrees off before the turn, as a pulled +12 dB peak at 350 Hz leaves a 220 Hz tone.
    const auto heard = toneAt(origins, 70.0 * M_PI / 180.0);
    ASSERT_GT(largestStep(heard, turnAt - 10, turnAt + 10), 5.0 * steadyStep);
    for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{512}})
    {
        const auto output = reflected(origins, heard, blockSize);
        const auto name = "blocks of " + std::to_string(blockSize);
        EXPECT_LE(largestStep(output, turnAt - 10, output.size()), 1.1 * steadyStep) << name;
        const auto peak = std::abs(*std::max_element(output.begin() + turnAt, output.end(),
                                                     [](double a, double b) { return std::abs(a) < std::abs(b); }));
        EXPECT_LE(peak, 1.0) << name;
        // Once crossfaded, the bank's own output.
        EXPECT_EQ(output.back(), heard.back()) << name;
    }
}

TEST(TurnReflection, OtherMovesOfTheReadPassUntouched)
{
    struct Case
    {
        std::string name;
        std::vector<double> origins;
        bool undoing;
    };
    std::vector<Case> cases;
    cases.push_back({"a turn where the bank undoes nothing", turningRound(), false});
    // Slowing to a standstill and winding backwards from it: the turn is gradual.
    std::vector<double> gradual;
    for (std::size_t n = 0; n < 6000; ++n)
    {
        const auto t = static_cast<double>(n) - 3000.0;
        gradual.push_back(20000.0 - t * t / 6000.0);
    }
    cases.push_back({"a gradual turn at standstill", gradual, true});
    // A looper's heads taking over from one another: a jump, back and forth.
    std::vector<double> jumps;
    for (std::size_t n = 0; n < 6000; ++n)
        jumps.push_back(static_cast<double>(n % 1000) + (n / 1000 % 2 == 0 ? 0.0 : 500.0));
    cases.push_back({"jumps back and forth", jumps, true});
    std::vector<double> forwards;
    for (std::size_t n = 0; n < 6000; ++n)
        forwards.push_back(static_cast<double>(n));
    cases.push_back({"forwards at real speed", forwards, true});

    for (const auto& c : cases)
    {
        const auto heard = toneAt(c.origins, 0.0);
        EXPECT_EQ(reflected(c.origins, heard, 32, c.undoing), heard) << c.name;
    }
}
} // namespace
