#include "dsp/eq/EqBanksInSeries.h"
#include "dsp/eq/SpeedFollowing.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The second bank behind a tape of the test's own, with every node fully
// pulled: whatever the first bank does, and however the tape reads its output
// back, the second bank hands on what went in.
namespace
{
using namespace eq_test;

constexpr double sampleRate = 48000.0;

struct Tape
{
    std::string name;
    // The input sample that output sample `n` reads.
    std::function<double(std::size_t)> readAt;
};

// The worst difference of level, in dB, between `out` and `reference` over
// windows of `window` samples from `from` on, and the residual's level below
// the reference's over the same stretch.
struct Deviation
{
    double worstWindowDb = 0.0;
    double residualDb = -1000.0;
};

Deviation deviationOf(const std::vector<double>& out, const std::vector<double>& reference, std::size_t from,
                      std::size_t window)
{
    Deviation deviation;
    double residual = 0.0, total = 0.0;
    for (auto start = from; start + window <= out.size(); start += window)
    {
        double outPower = 0.0, referencePower = 0.0;
        for (auto i = start; i < start + window; ++i)
        {
            outPower += out[i] * out[i];
            referencePower += reference[i] * reference[i];
            residual += (out[i] - reference[i]) * (out[i] - reference[i]);
        }
        total += referencePower;
        if (referencePower > 0.0)
            deviation.worstWindowDb = std::max(
                deviation.worstWindowDb, std::abs(10.0 * std::log10(std::max(outPower, 1.0e-30) / referencePower)));
    }
    deviation.residualDb = 10.0 * std::log10(std::max(residual, 1.0e-30) / total);
    return deviation;
}

// How far the moves below go: steep enough that the second bank follows the
// speed at its finest step, or gentle enough that it follows at coarser ones.
struct NodeMoves
{
    float gainDb;
    float qualitySpan;
};
constexpr NodeMoves steepMoves{15.0f, 3.0f};
constexpr NodeMoves gentleMoves{2.0f, 0.3f};

// Two nodes moved every 50 ms as a host's automation would: frequency,
// quality, gain, shelf and peak traded, switched off and on.
void moveNodes(EqBanksInSeries& banks, std::mt19937& random, const NodeMoves& moves = steepMoves)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const auto node : {2, 4})
    {
        const auto index = juce::String(node);
        switch (random() % 5)
        {
            case 0:
                banks.set("filterFreq" + index, 200.0f * std::pow(40.0f, unit(random)));
                break;
            case 1:
                banks.set("filterQual" + index, 0.4f + moves.qualitySpan * unit(random));
                break;
            case 2:
                banks.set("filterGain" + index, -moves.gainDb + 2.0f * moves.gainDb * unit(random));
                break;
            case 3:
                banks.set("filterType" + index, static_cast<float>(1 + random() % 3));
                break;
            default:
                banks.set("^filterBypass" + index, random() % 4 == 0 ? 1.0f : 0.0f);
                break;
        }
    }
}

class EqBankBFollowsTheTape : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

const std::vector<Tape>& tapes()
{
    static const std::vector<Tape> all{
        {"straight through", [](std::size_t n) { return static_cast<double>(n); }},
        {"a fixed delay of 1000.5 samples", [](std::size_t n) { return static_cast<double>(n) - 1000.5; }},
        // Wow: the delay swings 0 to 4 ms at 0.7 Hz.
        {"a swinging delay",
         [](std::size_t n) {
             return static_cast<double>(n) -
                    96.0 * (1.0 - std::cos(test::twoPi * 0.7 * static_cast<double>(n) / sampleRate));
         }},
    };
    return all;
}

TEST_P(EqBankBFollowsTheTape, UndoesEveryMoveOfFullyPulledNodes)
{
    const auto [tapeIndex, blockSize] = GetParam();
    const auto& tape = tapes()[static_cast<std::size_t>(tapeIndex)];
    EqBanksInSeries banks(sampleRate, blockSize);
    banks.set("pull", 1.0f);
    banks.setNode(2, sFilterTypesEnum::highShelf, 1500.0f, 0.7f, -12.0f);
    banks.setNode(4, sFilterTypesEnum::peak, 400.0f, 1.0f, 9.0f);

    const auto length = static_cast<int>(4.0 * sampleRate);
    const auto input = test::makeNoise<double>(length, 7, 0.25);
    std::mt19937 random(3);
    const auto stepSamples = static_cast<std::size_t>(0.05 * sampleRate);
    const auto out =
        banks.run(input, tape.readAt,
                  [&](std::size_t start)
                  {
                      if (start / stepSamples != (start + static_cast<std::size_t>(blockSize)) / stepSamples)
                          moveNodes(banks, random);
                  });

    std::vector<double> reference(input.size());
    for (std::size_t n = 0; n < reference.size(); ++n)
        reference[n] = EqBanksInSeries::readTape(input, tape.readAt(n));

    // After the first banks' start-up glide and the tape's first fill.
    const auto deviation = deviationOf(out, reference, 4096, static_cast<std::size_t>(0.01 * sampleRate));
    RecordProperty("worstWindowDb", std::to_string(deviation.worstWindowDb));
    std::cout << tape.name << ", blocks of " << blockSize << ": worst 10 ms window " << deviation.worstWindowDb
              << " dB, residual " << deviation.residualDb << " dB\n";
    EXPECT_LT(deviation.worstWindowDb, 0.5) << tape.name;
    EXPECT_LT(deviation.residualDb, -30.0) << tape.name;
}

INSTANTIATE_TEST_SUITE_P(TapesAndBlocks, EqBankBFollowsTheTape,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(64, 512)));

// A swinging tape moves a pulled node's frequency with the speed (here by up
// to 0.9 %), and the second bank follows it: at the finest step where the
// node is steep, at a coarser one where it is gentle. A sine on the node's
// steepest flank, where a design left at another speed errs the most, comes
// back at its level within the node's bound (a design left at the widest
// step errs by 0.75 dB for the peak, 0.3 dB for the shelf and 0.028 dB for
// the gentle peak).
TEST(EqBankBFollowsASwingingTape, ASineOnTheFlankOfASteepOrAGentleNode)
{
    struct Case
    {
        const char* name;
        sFilterTypesEnum type;
        float frequency, quality, gainDb;
        double sineHz, allowedDb;
    };
    const Case cases[] = {
        {"a steep peak", sFilterTypesEnum::peak, 3000.0f, 5.0f, 24.0f, 3300.0, 0.1},
        {"a steep shelf", sFilterTypesEnum::lowShelf, 500.0f, 3.0f, -18.0f, 560.0, 0.1},
        // The bound, and a little for the tape's reading between samples.
        {"a gentle peak", sFilterTypesEnum::peak, 3000.0f, 0.707f, 3.0f, 5000.0, 1.25 * followedResponseChange},
    };
    const auto& swinging = tapes()[2];
    for (const auto& c : cases)
    {
        EqBanksInSeries banks(sampleRate, 512);
        banks.set("pull", 1.0f);
        banks.setNode(2, c.type, c.frequency, c.quality, c.gainDb);
        const auto input = test::makeSine(c.sineHz, sampleRate, static_cast<int>(3.0 * sampleRate), 0.25);
        const auto out = banks.run(input, swinging.readAt, [](std::size_t) {});
        std::vector<double> reference(input.size());
        for (std::size_t n = 0; n < reference.size(); ++n)
            reference[n] = EqBanksInSeries::readTape(input, swinging.readAt(n));
        const auto deviation = deviationOf(out, reference, 4096, static_cast<std::size_t>(0.01 * sampleRate));
        EXPECT_LT(deviation.worstWindowDb, c.allowedDb) << c.name;
    }
}

// Automation faster than a glide, from the first block on, as a host draws
// it: six nodes' gains on sines of 0.3 to 0.8 s, ±24 dB, a new value at every
// block, so that every node glides all the time and no glide ever arrives
// (the first of them the glide a fresh bank takes to its first values). Each
// of the second bank's sections runs its first-bank section backwards, so
// behind a tape that hands on whole samples the input comes back exact; one
// that reads between samples blurs what the first bank did, and the second
// bank's answer only as much.
class EqBankBUndoesGlidesThatNeverArrive : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P(EqBankBUndoesGlidesThatNeverArrive, SixNodesMovedAtEveryBlock)
{
    const auto [tapeIndex, blockSize] = GetParam();
    const auto& tape = tapes()[static_cast<std::size_t>(tapeIndex)];
    EqBanksInSeries banks(sampleRate, blockSize);
    banks.set("pull", 1.0f);
    const sFilterTypesEnum types[] = {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::peak,
                                      sFilterTypesEnum::peak,     sFilterTypesEnum::peak, sFilterTypesEnum::highShelf};
    const float frequencies[] = {120.0f, 300.0f, 700.0f, 1500.0f, 4000.0f, 9000.0f};
    for (int node = 0; node < 6; ++node)
        banks.setNode(node, types[node], frequencies[node], 2.0f, 0.0f);

    const auto gainAt = [](int node, std::size_t sample)
    {
        const auto period = 0.3 + 0.1 * node;
        return static_cast<float>(24.0 * std::sin(test::twoPi * static_cast<double>(sample) / sampleRate / period));
    };
    const auto length = static_cast<int>(3.0 * sampleRate);
    const auto input = test::makeNoise<double>(length, 11, 0.25);
    const auto out = banks.run(input, tape.readAt,
                               [&](std::size_t start)
                               {
                                   for (int node = 0; node < 6; ++node)
                                       banks.set("filterGain" + juce::String(node), gainAt(node, start));
                               });

    std::vector<double> reference(input.size());
    for (std::size_t n = 0; n < reference.size(); ++n)
        reference[n] = EqBanksInSeries::readTape(input, tape.readAt(n));

    const auto deviation = deviationOf(out, reference, 4096, static_cast<std::size_t>(0.01 * sampleRate));
    std::cout << tape.name << ", blocks of " << blockSize << ": worst 10 ms window " << deviation.worstWindowDb
              << " dB, residual " << deviation.residualDb << " dB\n";
    const auto wholeSamples = tapeIndex == 0;
    EXPECT_LT(deviation.worstWindowDb, wholeSamples ? 1.0e-4 : 0.5) << tape.name;
    EXPECT_LT(deviation.residualDb, wholeSamples ? -120.0 : -30.0) << tape.name;
}

// Two nodes changed a block apart share the history's entries from the second
// change on, and arrive at different samples: the first arrives inside a
// block while the second still glides. Each glide passes 0 dB on its way, where
// the first bank's section still moves its states. Each node is undone sample
// for sample up to its own arrival, at every block length, as the tape hands
// on whole samples.
TEST(EqBankBUndoesGlidesThatArriveApart, EachNodeUpToItsOwnArrival)
{
    for (const auto blockSize : {37, 100, 512})
    {
        EqBanksInSeries banks(sampleRate, blockSize);
        banks.set("pull", 1.0f);
        banks.setNode(2, sFilterTypesEnum::peak, 700.0f, 2.0f, -18.0f);
        banks.setNode(4, sFilterTypesEnum::highShelf, 3000.0f, 0.7f, 12.0f);
        const auto input = test::makeNoise<double>(static_cast<int>(sampleRate), 5, 0.25);
        const auto blocksApart = std::max(1, 50 / blockSize);
        std::size_t block = 0;
        const auto out = banks.run(input, tapes()[0].readAt,
                                   [&](std::size_t)
                                   {
                                       // Every 40 blocks the first node moves, and a block or
                                       // more later the second.
                                       const auto phase = block++ % 40;
                                       const auto up = (block / 40) % 2 == 0;
                                       if (phase == 5)
                                           banks.set("filterGain2", up ? 18.0f : -18.0f);
                                       if (phase == 5 + static_cast<std::size_t>(blocksApart))
                                           banks.set("filterGain4", up ? -12.0f : 12.0f);
                                   });
        const auto deviation = deviationOf(out, input, 4096, static_cast<std::size_t>(0.01 * sampleRate));
        EXPECT_LT(deviation.residualDb, -120.0) << "blocks of " << blockSize;
        EXPECT_LT(deviation.worstWindowDb, 1.0e-4) << "blocks of " << blockSize;
    }
}

// The two channels come different ways, and the bank takes them one at a
// time, the nodes moved every 50 ms: the straight one and one behind a
// swinging delay (the Doubler), and one that jumps at a block's start half a
// second back, onto settings the other, half a second behind all along, has
// just met; the nodes steep (the second bank follows the speed at its finest
// step) or gentle (it follows at coarser ones, and keeps designs from one run
// to the next). What one channel leaves in the bank (its designs among them)
// changes nothing for the other: each gets the very samples it gets alone.
TEST(EqBankBChannelsApart, EachChannelAsItSoundsAlone)
{
    constexpr std::size_t jumpAt = 47 * 512;
    constexpr std::size_t halfSecond = 24000;
    const Tape jumpingBack{"jumping back half a second",
                           [](std::size_t n) { return static_cast<double>(n < jumpAt ? n : n - halfSecond); }};
    const Tape behind{"half a second behind",
                      [](std::size_t n) { return static_cast<double>(n) - static_cast<double>(halfSecond); }};
    const std::array<std::array<Tape, 2>, 2> cases{{{tapes()[0], tapes()[2]}, {jumpingBack, behind}}};
    for (const auto* moves : {&steepMoves, &gentleMoves})
        for (const auto& ways : cases)
            for (const auto& [rate, blockSize] : {std::pair{44100.0, 64}, std::pair{48000.0, 512}})
            {
                const auto gentle = moves == &gentleMoves;
                EqBanksInSeries both(rate, blockSize);
                std::array<EqBanksInSeries, 2> alone{EqBanksInSeries(rate, blockSize),
                                                     EqBanksInSeries(rate, blockSize)};
                const auto everyBank = [&](const std::function<void(EqBanksInSeries&)>& act)
                {
                    act(both);
                    for (auto& banks : alone)
                        act(banks);
                };
                everyBank(
                    [gentle](EqBanksInSeries& banks)
                    {
                        banks.set("pull", 1.0f);
                        banks.setNode(2, sFilterTypesEnum::highShelf, 1500.0f, 0.7f, gentle ? -2.0f : -12.0f);
                        banks.setNode(4, sFilterTypesEnum::peak, 400.0f, gentle ? 0.5f : 1.0f, gentle ? 1.5f : 9.0f);
                    });

                const auto input = test::makeNoise<double>(static_cast<int>(2.0 * rate), 9, 0.25);
                const auto size = input.size();
                std::array<std::vector<double>, 2> apart{std::vector<double>(size), std::vector<double>(size)};
                std::array<std::vector<double>, 2> single{std::vector<double>(size), std::vector<double>(size)};
                std::array<std::vector<double>, 3> tapesOut{input, input, input};
                HeardRuns secondRuns;
                secondRuns.prepare(static_cast<std::size_t>(blockSize), rate);
                std::mt19937 random(5);
                const auto stepSamples = static_cast<std::size_t>(0.05 * rate);

                for (std::size_t start = 0; start < size; start += static_cast<std::size_t>(blockSize))
                {
                    const auto length = std::min(static_cast<std::size_t>(blockSize), size - start);
                    if (start / stepSamples != (start + length) / stepSamples)
                    {
                        const auto seed = random();
                        everyBank(
                            [seed, moves](EqBanksInSeries& banks)
                            {
                                std::mt19937 same(seed);
                                moveNodes(banks, same, *moves);
                            });
                    }
                    for (std::size_t b = 0; b < 3; ++b)
                    {
                        auto& banks = b == 0 ? both : alone[b - 1];
                        double* channels[] = {tapesOut[b].data() + start};
                        banks.runA(juce::dsp::AudioBlock<double>(channels, 1, length));
                    }
                    for (std::size_t c = 0; c < 2; ++c)
                        alone[c].runB(tapesOut[c + 1], ways[c].readAt, single[c], start, length);

                    juce::AudioBuffer<double> buffer(2, static_cast<int>(length));
                    auto& origins = both.originsBuffer;
                    origins.startBlock(0, length);
                    for (std::size_t i = 0; i < length; ++i)
                        for (std::size_t c = 0; c < 2; ++c)
                        {
                            const auto at = ways[c].readAt(start + i);
                            buffer.setSample(static_cast<int>(c), static_cast<int>(i),
                                             EqBanksInSeries::readTape(tapesOut[0], at));
                            origins.block().set(c, i, at);
                        }
                    const juce::dsp::AudioBlock<double> audio(buffer);
                    both.runs.split(origins.block().earliest(0), origins.block().latest(0), length, both.history);
                    secondRuns.split(origins.block().earliest(1), origins.block().latest(1), length, both.history);
                    both.bankB.beginBlock(both.nodesB, both.history);
                    both.bankB.process(audio, 0, 1, both.runs, both.history, both.runs.times());
                    both.bankB.process(audio, 1, 1, secondRuns, both.history, secondRuns.times());
                    both.bankB.endBlock(both.nodesB, audio);
                    for (std::size_t c = 0; c < 2; ++c)
                        for (std::size_t i = 0; i < length; ++i)
                            apart[c][start + i] = buffer.getSample(static_cast<int>(c), static_cast<int>(i));
                }

                for (std::size_t c = 0; c < 2; ++c)
                    EXPECT_EQ(apart[c], single[c]) << ways[c].name << ", " << rate << " Hz, blocks of " << blockSize
                                                   << (gentle ? ", gentle nodes" : ", steep nodes");
            }
}

INSTANTIATE_TEST_SUITE_P(TapesAndBlocks, EqBankBUndoesGlidesThatNeverArrive,
                         ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Values(64, 512)));
} // namespace
