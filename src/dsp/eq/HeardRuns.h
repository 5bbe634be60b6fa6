#pragma once

#include "dsp/eq/BankAHistory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorin::node_graph
{
// The fastest a read is followed at: a move of more samples than this from one
// sample to the next is a jump to another place (a looper's head taking over),
// not a speed.
inline constexpr double fastestFollowedSpeed = 8.0;

// Whether a read moving from `before` to `now` jumps rather than plays.
inline bool jumps(double now, double before) noexcept
{
    return std::abs(now - before) > fastestFollowedSpeed;
}

// How many samples the stages behind the tape spread a looper's head jumping
// in over, its first sample landing short of a jump.
inline constexpr std::size_t spreadJumpSamples = 3;

// Whether a read at `places` jumps within the spreadJumpSamples samples after
// sample `from`, as far as the `numSamples` samples of the block hold them.
inline bool jumpsSoonAfter(const double* places, std::size_t from, std::size_t numSamples) noexcept
{
    const auto until = std::min(numSamples, from + spreadJumpSamples + 1);
    for (auto i = from + 1; i < until; ++i)
        if (jumps(places[i], places[i - 1]))
            return true;
    return false;
}

// A read that turns round at once (the tape at the end of its reverse run)
// moves by far less than its speed in the one or two samples that straddle
// the turn, each an interpolated read from both sides of it, though the audio
// in them still plays at that speed: by less than this share of it, or the
// other way.
inline constexpr double turnFall = 0.5;

// Whether two reads mixed into one sample play at speeds so far apart (three
// octaves and more: the looper's heads standing still as the tape fades out
// at real speed) that an inverse made for one of them leaves the other's
// emphasis in place: each must be undone at its own speed. Nearer speeds (the
// Doubler's two delays, Wow swinging them, a looper keeping half the speed)
// share one inverse.
inline constexpr double playApartFactor = 8.0;

inline bool playApart(double oneSpeed, double otherSpeed) noexcept
{
    return std::max(oneSpeed, otherSpeed) > playApartFactor * std::min(oneSpeed, otherSpeed);
}

// How long the tape stages take to fade one read in for another, straight
// (the freeze letting go of the looper, the looper's heads taking over from
// each other): the reads' shares of such a mix, which its origins do not tell.
inline constexpr float readFadeSeconds = 0.01f;

// Whether two sections' frequencies lie as far apart as the frequencies of one
// emphasis heard by two reads that play apart (playApart()): the state one
// section built up would ring in the other.
inline bool designedApart(double oneFrequency, double otherFrequency) noexcept
{
    return std::max(oneFrequency, otherFrequency) > playApartFactor * std::min(oneFrequency, otherFrequency);
}

// A stretch of one channel's block whose samples went through the same part
// of the first bank's history.
struct HeardRun
{
    enum class Kind
    {
        // Every sample read from one place at a time after the entry's nodes
        // came to rest: they all went through the same settings.
        resting,
        // Every sample read from one place within the entry, while some node
        // still moved: each went through the values of its own moment.
        moving,
        // Samples mixed from reads at several places (a crossfade of the tape
        // with the input or between the looper's heads, a module fading in or
        // out), over which the first bank's nodes were not the same, or which
        // play apart.
        mixed
    };

    std::size_t start = 0;
    std::size_t end = 0;
    Kind kind = Kind::resting;
    // The entries heard, by age (the newest is 0): oldestAge >= newestAge.
    std::size_t oldestAge = 0;
    std::size_t newestAge = 0;
    // The earliest and the latest input sample the run's audio came from.
    double earliest = 0.0;
    double latest = 0.0;
    // Whether the run's audio was recorded under other settings than the
    // present ones, and then the most it may meet of the output gain set now
    // (SettingsBound), at its first sample and at its last, between which it
    // moves straight.
    bool bounded = false;
    double outputShare = 1.0;
    double outputShareAtEnd = 1.0;
};

// Splits one channel's block into runs by the entries of the first bank's
// history its samples went through, from the origins they carry. Origins
// mostly move on by about a sample per sample, so each sample costs a
// comparison; a jump costs a search of the history. Nothing allocates after
// prepare().
class HeardRuns
{
public:
    HeardRuns();

    void prepare(std::size_t maximumBlockSize, double sampleRate);

    // Splits samples [0, numSamples) by their origins. A sample with no origin
    // (a delay line still empty: silence) goes with the origin before it.
    void split(const double* earliest, const double* latest, std::size_t numSamples,
               const BankAHistory& history) noexcept;

    std::size_t size() const noexcept { return count; }
    HeardRun& operator[](std::size_t index) noexcept { return runs[index]; }
    const HeardRun& operator[](std::size_t index) const noexcept { return runs[index]; }
    HeardRun* begin() noexcept { return runs.data(); }
    HeardRun* end() noexcept { return runs.data() + count; }
    const HeardRun* begin() const noexcept { return runs.data(); }
    const HeardRun* end() const noexcept { return runs.data() + count; }

    // The origin of each sample of the last split, one read's (the earliest
    // of a mix), with the gaps filled as split() fills them.
    const double* times() const noexcept { return filledEarliest.data(); }
    // The same for the latest read of each sample (its earliest where it is one read).
    const double* latestTimes() const noexcept { return filledLatest.data(); }

    // How fast each sample's origin moved on: the speed, forwards or
    // backwards alike, at which the tape played the audio back (1 = as
    // recorded), held to 1/4096..8; a move of more than 8 samples is a jump to
    // another place (a looper's head taking over), which keeps the speed
    // before it. An earliest read that jumps to within a move of the latest,
    // which plays on (a head fading out), has ended, and takes the latest's
    // speed; short of the latest's place, it keeps it through its next move,
    // which still blends the place it left. The stages behind the tape spread
    // a jump over a few samples, whose moves rise suddenly before it: a jump
    // that comes within four samples of a sudden rise (to more than twice the
    // speed, in a sample of two reads) returns to the speed before that rise.
    // A rise towards the other read's place, a jump away and far faster than
    // that read moves (a head leaving for the place of one standing still),
    // keeps the speed before it through those four samples; and a rise by
    // less than a sample within four samples after the read's own jump is
    // that jump settling, no speed.
    // A read that turns round at once keeps its speed through the turn: a move
    // that falls below half the speed is followed only from its third sample
    // on.
    // Where a latest read jumps in beside the earliest at another speed, not
    // as far as playApart(), it is fading in for it (the tape taking over from
    // the looper's heads as a freeze ends): the sample, undone with one
    // inverse, plays at a speed that moves from the earliest's to the
    // latest's, evenly in octaves, over the fade (readFadeSeconds), as the
    // latest's share rises; and at the latest's while the mix lasts beyond it.
    const double* speeds() const noexcept { return speedOf.data(); }
    // The same for the latest read of each sample, by the same rules: where
    // reads are mixed (a fade from the tape into the looper's heads standing
    // still), each may play at a speed of its own. A latest read that jumps
    // while the earliest moves on takes the earliest's speed, and keeps it
    // through its next move, which still blends the place it left.
    const double* latestSpeeds() const noexcept
    {
        return latestMovedAsEarliest ? speedOf.data() : latestSpeedOf.data();
    }

    // Goes on from another channel's runs, as a channel that sounded alike
    // until now takes over.
    void continueFrom(const HeardRuns& other) noexcept
    {
        lastEarliest = other.lastEarliest;
        lastLatest = other.lastLatest;
        earliestRead = other.earliestRead;
        latestRead = other.latestRead;
        latestJumpedInAt = other.latestJumpedInAt;
        samplesSplit = other.samplesSplit;
    }

private:
    // How one read's speed is followed from its moves (see speeds()).
    struct FollowedRead
    {
        static constexpr std::int64_t neverRose = std::numeric_limits<std::int64_t>::min() / 2;

        double speed = 1.0;
        // Samples for which the speed has been kept through a sudden fall.
        int fallHeld = 0;
        // The speed before the last sudden rise, and the sample it rose at.
        double speedBeforeRise = 0.0;
        std::int64_t riseAt = neverRose;
        // Whether that rise heads for the other read's place, a jump away.
        bool riseHeadsForOther = false;
        // The sample of the read's last jump.
        std::int64_t jumpedAt = neverRose;
        // Whether the next move (not a jump) keeps the speed: the read has
        // just jumped, and that move still blends the place it left.
        bool keepsNextMove = false;

        // `other`: where the sample's other read is (`now` where it is one
        // read), which was at `otherBefore` the sample before.
        void follow(double now, double before, std::int64_t sample, double other, double otherBefore) noexcept;
        // Whether a jump at `sample` would be the end of a rise.
        bool risingAt(std::int64_t sample) const noexcept;
        // Whether this read and `other` follow their moves from `sample` on alike.
        bool followsAs(const FollowedRead& other, std::int64_t sample) const noexcept;
    };

    // The speed of a sample of two reads, at `sample`, the earliest at
    // `earliestSpeed` and the latest at `latestSpeed`.
    double mixSpeedAt(std::int64_t sample, double earliestSpeed, double latestSpeed) const noexcept;

    // split(), following the latest read's speed too or, where it moves as
    // the earliest read does, the earliest read's alone: then it stops,
    // returning false, at the first sample that is not one read.
    template<bool followsLatest>
    bool splitFollowing(const double* earliest, const double* latest, std::size_t numSamples,
                        const BankAHistory& history) noexcept;

    std::vector<HeardRun> runs;
    std::vector<double> filledEarliest;
    std::vector<double> filledLatest;
    std::vector<double> speedOf;
    std::vector<double> latestSpeedOf;
    // Whether the last split's latest reads moved as its earliest did: their
    // speeds are then those in speedOf.
    bool latestMovedAsEarliest = false;
    std::size_t count = 0;
    double lastEarliest;
    double lastLatest;
    FollowedRead earliestRead;
    FollowedRead latestRead;
    // Samples split so far: where each read's rises lie.
    std::int64_t samplesSplit = 0;
    // Where the latest read of the mix going on last jumped in, if it did.
    static constexpr std::int64_t neverJumpedIn = std::numeric_limits<std::int64_t>::min();
    std::int64_t latestJumpedInAt = neverJumpedIn;
    // The samples the tape stages take to fade a read in (readFadeSeconds).
    double readFadeSamples = 1.0;
};
} // namespace quorin::node_graph
