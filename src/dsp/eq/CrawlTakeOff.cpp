#include "dsp/eq/CrawlTakeOff.h"

#include "dsp/eq/HeardRuns.h"

namespace quorin::node_graph
{
namespace
{
// A crawl: a read as far below real speed as reads that play apart.
constexpr double crawlingBelow = 1.0 / playApartFactor;
} // namespace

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
        // A head jumping in can land near the place too: it jumps soon after.
        carriesOver = crawledForwards && !jumps(latest[i], lastPlace) && !jumpsSoonAfter(latest, i, numSamples);
    }
}
} // namespace quorin::node_graph
