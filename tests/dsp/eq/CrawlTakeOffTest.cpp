#include "dsp/eq/CrawlTakeOff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Where a mix of reads begins behind a tape that crawled near standstill, the
// states built at the crawl carry over to the latest read only where it plays
// on from the crawl's place, and the tape crawled forwards.
namespace
{
using quorin::node_graph::CrawlTakeOff;

struct MixStart
{
    std::string name;
    // The one read's move per sample before the mix.
    double crawl;
    // The latest read's first place, from the crawl's last, and its moves after.
    double latestLandsAt;
    double latestMovesBy;
    // Where its first few moves are (0: every one plays on) a jump of this many samples.
    double jumpAfterLanding = 0.0;
    bool carriesOver;
};

bool carriesOverAtTheMix(const MixStart& start, std::size_t blockSize)
{
    constexpr std::size_t crawlSamples = 40, mixSamples = 30;
    std::vector<double> earliest, latest;
    double place = 1000.0;
    for (std::size_t i = 0; i < crawlSamples; ++i)
    {
        place += start.crawl;
        earliest.push_back(place);
        latest.push_back(place);
    }
    // The heads come in 2400 samples older and stay at the crawl.
    auto head = place - 2400.0;
    auto read = place + start.latestLandsAt;
    for (std::size_t i = 0; i < mixSamples; ++i)
    {
        head += start.crawl;
        earliest.push_back(head);
        latest.push_back(read);
        read += (i == 0 ? start.jumpAfterLanding : 0.0) + start.latestMovesBy;
    }

    CrawlTakeOff takeOff;
    auto carried = false;
    for (std::size_t block = 0; block < earliest.size(); block += blockSize)
    {
        const auto numSamples = std::min(blockSize, earliest.size() - block);
        // As the bank follows it: up to each run's start (here: each sample), then the block's end.
        for (std::size_t i = 0; i < numSamples; ++i)
        {
            takeOff.follow(earliest.data() + block, latest.data() + block, i, i + 1, numSamples);
            if (block + i == crawlSamples)
                carried = takeOff.statesCarryOver();
        }
    }
    return carried;
}

TEST(CrawlTakeOff, CarriesOverOnlyToTheReadThatPlaysOnFromACrawlForwards)
{
    const std::vector<MixStart> starts{
        {"the tape playing on at real speed", 0.015, 0.12, 1.0, 0.0, true},
        {"the tape playing on, its first move spread", 0.03, 0.1, 0.5, 0.0, true},
        {"a crawl backwards", -0.015, -0.12, 1.0, 0.0, false},
        {"a tape at half speed", 0.5, 0.5, 1.0, 0.0, false},
        {"a head jumping in, spread to land near the place", 0.015, 0.93, 0.015, 2400.0, false},
        {"a head jumping in from elsewhere", 0.015, 2400.0, 0.015, 0.0, false},
    };
    for (const auto& start : starts)
        for (const std::size_t blockSize : {std::size_t{32}, std::size_t{7}})
            EXPECT_EQ(carriesOverAtTheMix(start, blockSize), start.carriesOver)
                << start.name << ", blocks of " << blockSize;
}
} // namespace
