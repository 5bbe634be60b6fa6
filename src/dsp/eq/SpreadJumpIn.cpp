/*
 * Gives back the runs' own latest-speed array untouched unless some sample in the block needs the
 * earliest read's speed instead. Only then is the array copied, once, into the buffer prepare()
 * sized, and patched there.
 */
#include "dsp/eq/SpreadJumpIn.h"

#include <algorithm>

namespace quorin::node_graph
{
void SpreadJumpIn::prepare(std::size_t maximumBlockSize)
{
    speeds.assign(std::max<std::size_t>(1, maximumBlockSize), 1.0);
}

const double* SpreadJumpIn::latestSpeedsOf(const HeardRuns& runs, std::size_t numSamples) noexcept
{
    // Patching, and the copy it starts, never reach past the buffer prepare() sized.
    numSamples = std::min(numSamples, speeds.size());
    const auto* earliest = runs.times();
    const auto* latest = runs.latestTimes();
    const auto* latestSpeeds = runs.latestSpeeds();
    const auto* earliestSpeeds = runs.speeds();
    auto* patched = static_cast<double*>(nullptr);
    for (std::size_t i = 1; i < numSamples; ++i)
    {
        // Where the sample before was one read, the latest read splits from it here.
        const auto splits = latest[i - 1] == earliest[i - 1] && latest[i] != earliest[i];
        const auto lands = splits && !jumps(latest[i], latest[i - 1]) && latestSpeeds[i] != earliestSpeeds[i] &&
                           jumpsSoonAfter(latest, i, numSamples);
        if (!lands)
            continue;
        // The copy is made only at the first sample that lands, so a block without one costs no
        // copy; later patches write into the same copy.
        if (patched == nullptr)
        {
            patched = speeds.data();
            std::copy(latestSpeeds, latestSpeeds + numSamples, patched);
        }
        patched[i] = earliestSpeeds[i];
    }
    return patched != nullptr ? patched : latestSpeeds;
}
} // namespace quorin::node_graph
