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

// Where the tape read, `ahead` samples before the bank hears the same reads
// (the stages between the tape and the bank delay them).
std::vector<double> tapeReadsAhead(const std::vector<double>& origins, std::size_t ahead)
{
    std::vector<double> reads;
    for (std::size_t n = 0; n < origins.size(); ++n)
        reads.push_back(n + ahead < origins.size()
                            ? origins[n + ahead]
                            : origins.back() + static_cast<double>(n + ahead + 1 - origins.size()));
    return reads;
}

std::vector<double> reflected(const std::vector<double>& origins, std::vector<double> samples, std::size_t blockSize,
                              bool undoing = true, std::size_t ahead = 0)
{
    const auto tapeReads = tapeReadsAhead(origins, ahead);
    TurnReflection reflection;
    reflection.prepare(sampleRate);
    for (std::size_t start = 0; start < samples.size(); start += blockSize)
    {
        const auto length = std::min(blockSize, samples.size() - start);
        reflection.process(origins.data() + start, tapeReads.data() + start, samples.data() + start, length, undoing);
    }
    return samples;
}

// Backwards at `backwards` samples a sample to the turn, then forwards at real
// speed, with the moves the engine's origins make at the samples that straddle
// it (`movesAtTheTurn`, of which the first `movesBefore` come before sample
// turnAt, where the audio is heard forwards).
std::vector<double> turningRound(double backwards, const std::vector<double>& movesAtTheTurn, std::size_t movesBefore)
{
    std::vector<double> origins{20000.0};
    while (origins.size() + movesBefore < turnAt)
        origins.push_back(origins.back() - backwards);
    for (const auto move : movesAtTheTurn)
        origins.push_back(origins.back() + move);
    while (origins.size() < 6000)
        origins.push_back(origins.back() + 1.0);
    return origins;
}

std::vector<double> turningRound()
{
    return turningRound(1.0, {-0.83, -0.06, 0.84}, 2);
}

TEST(TurnReflection, TheOutputReflectsWhereTheReadTurnsRoundAtOnce)
{
    struct Turn
    {
        std::string name;
        std::vector<double> origins;
    };
    const std::vector<Turn> turns{
        {"the reverse run's end, at real speed", turningRound()},
        // Released while the tape winds backwards: forwards at real speed at once.
        {"from a fifth of real speed backwards", turningRound(0.2, {0.2, 0.8}, 0)},
        // A crawl turns round creeping forwards for a sample first.
        {"from a crawl backwards", turningRound(0.02, {0.03, 0.4, 0.9}, 1)},
    };
    for (const auto& turn : turns)
    {
        const auto& origins = turn.origins;
        const auto steadyStep = largestStep(toneAt(origins, 0.0), turnAt - 10, origins.size());
        // 70 degrees off before the turn, as a pulled +12 dB peak at 350 Hz leaves a 220 Hz tone.
        const auto heard = toneAt(origins, 70.0 * M_PI / 180.0);
        ASSERT_GT(largestStep(heard, turnAt - 10, turnAt + 10), 5.0 * steadyStep) << turn.name;
        for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{512}})
        {
            const auto output = reflected(origins, heard, blockSize);
            const auto name = turn.name + ", blocks of " + std::to_string(blockSize);
            EXPECT_LE(largestStep(output, turnAt - 10, output.size()), 1.1 * steadyStep) << name;
            const auto peak = std::abs(*std::max_element(output.begin() + turnAt, output.end(),
                                                         [](double a, double b) { return std::abs(a) < std::abs(b); }));
            EXPECT_LE(peak, 1.0) << name;
            // Once crossfaded, the bank's own output.
            EXPECT_EQ(output.back(), heard.back()) << name;
        }
    }
}

// The stages between the tape and the bank (the vibrato, Wow) read the tape's
// output between two of its samples: a sample that blends the last read
// before the turn with the first after it still moves the old way, by a
// fraction of a sample, but its audio turns on the corner the emphasised
// audio makes there, which an inverse passes whole (a pulled low shelf's, as
// far as the corner is steep). The tape turned before the bank hears it.
TEST(TurnReflection, ASampleThatBlendsBothSidesOfTheTurnIsMirroredToo)
{
    const auto origins = turningRound();
    const auto steadyStep = largestStep(toneAt(origins, 0.0), turnAt - 10, origins.size());
    auto heard = toneAt(origins, 70.0 * M_PI / 180.0);
    // The sample that moves by -0.06.
    heard[turnAt - 1] += 2.0 * steadyStep;
    // The default vibrato delays the tape's reads by 44 samples at the reverse run's end.
    for (const auto ahead : {std::size_t{1}, std::size_t{44}})
        for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{512}})
        {
            const auto output = reflected(origins, heard, blockSize, true, ahead);
            EXPECT_LE(largestStep(output, turnAt - 10, output.size()), 1.1 * steadyStep)
                << ahead << " samples ahead, blocks of " << blockSize;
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
    // The same at the shortest stop and recover times: the speed falls by a
    // 48th of real speed a sample, at 48 kHz.
    std::vector<double> quickTurn;
    for (std::size_t n = 0; n < 6000; ++n)
    {
        const auto t = static_cast<double>(n) - 3000.0;
        quickTurn.push_back(20000.0 - (std::abs(t) < 48.0 ? t * t / 96.0 : std::abs(t) - 24.0));
    }
    cases.push_back({"a gradual turn at the shortest times", quickTurn, true});
    // A looper's heads taking over from one another: a jump, back and forth.
    std::vector<double> jumps;
    for (std::size_t n = 0; n < 6000; ++n)
        jumps.push_back(static_cast<double>(n % 1000) + (n / 1000 % 2 == 0 ? 0.0 : 500.0));
    cases.push_back({"jumps back and forth", jumps, true});
    std::vector<double> forwards;
    for (std::size_t n = 0; n < 6000; ++n)
        forwards.push_back(static_cast<double>(n));
    cases.push_back({"forwards at real speed", forwards, true});
    // Backwards throughout, falling short for a sample as a read blended
    // across a turn does: the tape did not turn.
    std::vector<double> fallingShort{20000.0};
    while (fallingShort.size() < 6000)
        fallingShort.push_back(fallingShort.back() - (fallingShort.size() == turnAt - 1 ? 0.06 : 1.0));
    cases.push_back({"a read that falls short for a sample", fallingShort, true});

    for (const auto& c : cases)
    {
        const auto heard = toneAt(c.origins, 0.0);
        for (const auto ahead : {std::size_t{0}, std::size_t{44}})
            EXPECT_EQ(reflected(c.origins, heard, 32, c.undoing, ahead), heard) << c.name << ", " << ahead << " ahead";
    }
}
} // namespace
