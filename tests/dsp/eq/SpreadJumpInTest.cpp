#include "dsp/eq/SpreadJumpIn.h"

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/HeardRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// The latest read's speeds the second bank designs with: a head jumping in
// beside a crawling head, spread by the stages so that its first sample lands
// within a move of it, plays at the crawl until its jump; a read that plays
// on at its own speed before it leaves keeps that speed.
namespace
{
using namespace quorin::node_graph;

constexpr double crawl = 0.015;

struct Reads
{
    std::string name;
    std::vector<double> earliest;
    std::vector<double> latest;
    // The samples whose latest speed the bank must take as the crawl, and
    // those whose speed it must leave as the split gave it.
    std::size_t crawlsFrom, crawlsUntil;
    std::size_t keepsFrom, keepsUntil;
};

// One read crawling until `from`, then the earliest crawling on while the
// latest makes `moves` from the place the sample before was at, then crawls.
Reads splitting(std::string name, std::size_t from, const std::vector<double>& moves)
{
    Reads reads{std::move(name), {}, {}, 0, 0, 0, 0};
    auto place = 1000.0, latest = 0.0;
    for (std::size_t n = 0; n < 200; ++n)
    {
        place += crawl;
        const auto k = n - from;
        latest = n < from ? place : latest + (k < moves.size() ? moves[k] : crawl);
        reads.earliest.push_back(place);
        reads.latest.push_back(latest);
    }
    return reads;
}

TEST(SpreadJumpIn, AHeadLandingBesideACrawlPlaysAtTheCrawlUntilItsJump)
{
    constexpr std::size_t from = 100;
    // The engine's own moves at a change of heads crawling at 0.015: the
    // first lands 0.93 samples on, then the jump of 2400 spread over three.
    auto landing = splitting("a head jumping in", from, {0.928 - crawl, 486.7, 1623.3, 289.1});
    landing.crawlsFrom = from;
    landing.crawlsUntil = from + 1;
    // The tape's read playing on at real speed beside the heads, then leaving
    // for their place: its moves before the leaving are its speed.
    auto leaving = splitting("the tape playing on, then leaving", from,
                             {0.12, 0.5, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, -56.9, -263.5, -1200.0});
    leaving.keepsFrom = from + 3;
    leaving.keepsUntil = from + 10;

    BankAHistory history;
    history.prepare();
    history.record(0, {});
    for (const auto& reads : {landing, leaving})
        for (const auto blockSize : {std::size_t{32}, std::size_t{7}})
        {
            HeardRuns runs;
            runs.prepare(512, 48000.0);
            SpreadJumpIn spread;
            spread.prepare(512);
            for (std::size_t start = 0; start < reads.earliest.size(); start += blockSize)
            {
                const auto numSamples = std::min(blockSize, reads.earliest.size() - start);
                runs.split(reads.earliest.data() + start, reads.latest.data() + start, numSamples, history);
                const auto* speeds = spread.latestSpeedsOf(runs, numSamples);
                for (std::size_t i = 0; i < numSamples; ++i)
                {
                    const auto n = start + i;
                    const auto where =
                        reads.name + ", blocks of " + std::to_string(blockSize) + ", sample " + std::to_string(n);
                    if (n >= reads.crawlsFrom && n < reads.crawlsUntil)
                        EXPECT_NEAR(speeds[i], crawl, 1.0e-6) << where;
                    if (n >= reads.keepsFrom && n < reads.keepsUntil)
                        EXPECT_EQ(speeds[i], runs.latestSpeeds()[i]) << where;
                }
            }
        }
}
} // namespace
