#pragma once

#include "dsp/eq/HeardRuns.h"

#include <cstddef>
#include <vector>

namespace quorin::node_graph
{
// The latest read's speeds of a split block, but where a head jumping in
// beside one read is spread by the stages behind the tape so that its first
// sample lands within a move of that read: moved by less than a jump, that
// sample would play at a speed of its own (a head joining a looper that
// crawls took 0.93 times real speed, a mix playing apart for one sample,
// undone for a read that is not there). Its jump follows within the next few
// samples of the block (jumpsSoonAfter()); until then it plays at the
// earliest read's speed, as a read that jumps in does. Nothing allocates
// after prepare().
class SpreadJumpIn
{
public:
    void prepare(std::size_t maximumBlockSize);

    // The latest read's speed for each of the `numSamples` samples `runs` last split.
    const double* latestSpeedsOf(const HeardRuns& runs, std::size_t numSamples) noexcept;

private:
    std::vector<double> speeds;
};
} // namespace quorin::node_graph
