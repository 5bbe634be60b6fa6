#include "dsp/eq/HeardRuns.h"
#include "dsp/eq/BankAHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// The speeds the heard runs give each sample's earliest and latest read, over
// streams whose reads move together, apart, jump or have gaps, split in blocks
// of any length: a block whose reads move as one takes a shorter road, and
// must give what following each read on its own gives.
namespace
{
using namespace quorin::node_graph;

constexpr double noOrigin = std::numeric_limits<double>::quiet_NaN();

struct Stream
{
    std::string name;
    std::function<std::pair<double, double>(std::size_t)> originsAt;
};

// Each read's speed followed sample by sample over the whole stream: how far
// its origin moved since the sample before, held to 1/4096..8; a move of more
// than 8 is a jump and keeps the speed before; a sample without an origin
// takes the origins before it and keeps both speeds.
std::pair<std::vector<double>, std::vector<double>> followedSpeeds(const std::vector<double>& earliest,
                                                                   const std::vector<double>& latest)
{
    const auto follow = [](double now, double before, double speed)
    {
        const auto moved = std::abs(now - before);
        return moved <= 8.0 ? std::max(moved, 1.0 / 4096.0) : speed;
    };
    std::vector<double> earliestSpeeds, latestSpeeds;
    auto speed = 1.0, latestSpeed = 1.0;
    auto before = std::numeric_limits<double>::quiet_NaN(), latestBefore = before;
    for (std::size_t i = 0; i < earliest.size(); ++i)
    {
        auto first = earliest[i], last = latest[i];
        if (std::isnan(first) || std::isnan(last))
        {
            first = before;
            last = latestBefore;
        }
        else if (!std::isnan(before))
        {
            speed = follow(first, before, speed);
            latestSpeed = follow(last, latestBefore, latestSpeed);
        }
        before = first;
        latestBefore = last;
        earliestSpeeds.push_back(speed);
        latestSpeeds.push_back(latestSpeed);
    }
    return {earliestSpeeds, latestSpeeds};
}

TEST(HeardRuns, EachReadsSpeedIsFollowedAsAloneWhateverTheBlocks)
{
    const std::vector<Stream> streams{
        {"one read at real speed",
         [](std::size_t n) {
             return std::pair{double(n), double(n)};
         }},
        {"one read slowing, then jumping back",
         [](std::size_t n) {
             return n < 2000 ? std::pair{0.5 * n, 0.5 * n} : std::pair{n - 1500.0, n - 1500.0};
         }},
        {"a fade into heads standing still, from the middle of a block",
         [](std::size_t n)
         {
             if (n < 1300)
                 return std::pair{double(n), double(n)};
             return n < 1800 ? std::pair{1300.0, double(n)} : std::pair{1300.0, 1300.0};
         }},
        {"a jump at a block's start, then a second read",
         [](std::size_t n)
         {
             if (n < 370)
                 return std::pair{n + 2000.0, n + 2000.0};
             return n < 380 ? std::pair{0.25 * n, 0.25 * n} : std::pair{0.25 * n, 0.25 * n + 50.0};
         }},
        {"two reads at first, one later",
         [](std::size_t n) {
             return n < 600 ? std::pair{n - 300.0, double(n)} : std::pair{double(n), double(n)};
         }},
        {"gaps without an origin, in one read or both",
         [](std::size_t n)
         {
             if (n % 97 == 5)
                 return std::pair{noOrigin, noOrigin};
             return n % 89 == 7 ? std::pair{double(n), noOrigin} : std::pair{double(n), double(n)};
         }},
    };
    constexpr std::size_t length = 4000;

    BankAHistory history;
    history.prepare();
    history.record(0, {});

    for (const auto& stream : streams)
    {
        std::vector<double> earliest, latest;
        for (std::size_t n = 0; n < length; ++n)
        {
            const auto [first, last] = stream.originsAt(n);
            earliest.push_back(first);
            latest.push_back(last);
        }
        const auto [expectedEarliest, expectedLatest] = followedSpeeds(earliest, latest);

        for (const auto blockSize : {std::size_t{1}, std::size_t{37}, std::size_t{512}})
        {
            HeardRuns runs;
            runs.prepare(512);
            for (std::size_t start = 0; start < length; start += blockSize)
            {
                const auto numSamples = std::min(blockSize, length - start);
                runs.split(earliest.data() + start, latest.data() + start, numSamples, history);
                for (std::size_t i = 0; i < numSamples; ++i)
                {
                    ASSERT_EQ(runs.speeds()[i], expectedEarliest[start + i])
                        << stream.name << ", blocks of " << blockSize << ", sample " << start + i;
                    ASSERT_EQ(runs.latestSpeeds()[i], expectedLatest[start + i])
                        << stream.name << ", blocks of " << blockSize << ", sample " << start + i;
                }
            }
        }
    }
}
} // namespace
