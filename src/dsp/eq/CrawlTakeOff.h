#pragma once

#include <cstddef>
#include <limits>

namespace quorin::node_graph
{
// Whether the states the second bank's sections built on a tape crawling near
// standstill still hold the audio of a read that plays on from the crawl's
// place at speed: the freeze let go near standstill, the tape's read playing
// on at real speed as it fades out while the looper's heads come in at the
// crawl.
//
// A section's states hold the course of the audio on the tape, not in time: a
// tape played slower or faster leaves them as true as they were. They hold
// the audio that led up to the read's place only where the tape played it
// forwards (backwards, they hold what follows it), and only for the read that
// goes on from that place: not for a head jumping in from elsewhere.
class CrawlTakeOff
{
public:
    // Follows the reads of the audio reaching the bank over samples [start,
    // end) of a block of `numSamples`: each sample's earliest and latest
    // origin (the same where it is one read).
    void follow(const double* earliest, const double* latest, std::size_t start, std::size_t end,
                std::size_t numSamples) noexcept;

    // Whether the mix of reads now began with the latest read playing on from
    // the place one read crawled forwards to (not a head's jump in, spread by
    // the stages to start there).
    bool statesCarryOver() const noexcept { return carriesOver; }

private:
    static constexpr double nowhere = std::numeric_limits<double>::quiet_NaN();

    // The one read's last place and move, before any mix.
    double lastPlace = nowhere;
    double lastMove = nowhere;
    bool mixed = false;
    bool carriesOver = false;
};
} // namespace quorin::node_graph
