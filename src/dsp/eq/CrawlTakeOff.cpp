#include "dsp/eq/CrawlTakeOff.h"

#include "dsp/eq/HeardRuns.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// A crawl: a read as far below real speed as reads that play apart.
constexpr double crawlingBelow = 1.0 / playApartFactor;
// How many samples after the mix's first the latest read must play on
// without a jump, where the block holds them: the stages behind the tape
// spread a head's jump over three samples, the first of which can land
// within a sample of the crawl's place.
constexpr std::size_t playsOnFor = 3;
} // namespace

bool CrawlTakeOff::playsOn(const double* latest, std::size_t from, std::size_t numSamples) noexcept
{
    const auto until = std::min(numSamples, from + playsOnFor + 1);
    for (auto i = from + 1; i < until; ++i)
        if (!(std::abs(latest[i] - latest[i - 1]) <= fastestFollowedSpeed))
            return false;
    return true;
}

void CrawlTakeOff::follow(const double* earliest, const double* latest, std::size_t start, std::size_t end,
                          std::size_t numSamples) noexcept
{
    for (auto i = start; i < end; ++i)
    {
        if (earliest[i] == latest[i])
        {
            lastMove = earliest[i] - lastPlace;
            lastPlace = earliest[i];
            mixed = false;
            carriesOver = false;
            continue;
        }
        if (mixed)
            continue;
        // The mix's first sample (a place or move not yet known, NaN, compares false).
        mixed = true;
        const auto crawledForwards = lastMove > 0.0 && lastMove < crawlingBelow;
        carriesOver = crawledForwards && std::abs(latest[i] - lastPlace) <= fastestFollowedSpeed &&
                      playsOn(latest, i, numSamples);
    }
}
} // namespace quorin::node_graph
