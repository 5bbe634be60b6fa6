#include "dsp/eq/SpreadJumpIn.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
void SpreadJumpIn::prepare(std::size_t maximumBlockSize)
{
    speeds.assign(std::max<std::size_t>(1, maximumBlockSize), 1.0);
}

bool SpreadJumpIn::jumpsWithinSpread(const double* latest, std::size_t landing, std::size_t numSamples) noexcept
{
    const auto until = std::min(numSamples, landing + spreadSamples + 1);
    for (auto i = landing + 1; i < until; ++i)
        if (std::abs(latest[i] - latest[i - 1]) > fastestFollowedSpeed)
            return true;
    return false;
}

const double* SpreadJumpIn::latestSpeedsOf(const HeardRuns& runs, std::size_t numSamples) noexcept
{
    numSamples = std::min(numSamples, speeds.size());
    const auto* earliest = runs.times();
    const auto* latest = runs.latestTimes();
    const auto* latestSpeeds = runs.latestSpeeds();
    auto* patched = static_cast<double*>(nullptr);
    for (std::size_t i = 1; i < numSamples; ++i)
    {
        // Where the sample before was one read, the latest read splits from it here.
        const auto splits = latest[i - 1] == earliest[i - 1] && latest[i] != earliest[i];
        const auto lands = splits && std::abs(latest[i] - latest[i - 1]) <= fastestFollowedSpeed &&
                           latestSpeeds[i] != runs.speeds()[i] && jumpsWithinSpread(latest, i, numSamples);
        if (!lands)
            continue;
        if (patched == nullptr)
        {
            patched = speeds.data();
            std::copy(latestSpeeds, latestSpeeds + numSamples, patched);
        }
        patched[i] = runs.speeds()[i];
    }
    return patched != nullptr ? patched : latestSpeeds;
}
} // namespace quorin::node_graph
