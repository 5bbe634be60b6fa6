#include "dsp/eq/HeardRuns.h"

#include "dsp/Invariant.h"

#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// The slowest speed a tape plays back at, as far as it is followed: a tape
// coming to a standstill plays for a while at a hundredth of real time and
// less, where a shelf's emphasis lies at a few hertz and most of the audio
// around it; held any faster, the inverse would miss it there.
constexpr double slowestSpeed = 1.0 / 4096.0;
// A move that falls below `turnFall` of the speed followed is taken as the
// read's speed only once it lasts longer than a turn: a read that truly slows
// at once is followed that much later.
constexpr int turnSamples = 2;

// A jump the stages behind the tape spread over samples (a looper's head
// fading in beside the head before, its origin blended with that head's)
// first shows as moves that rise suddenly, by far more than the read plays
// at, for a few samples before they pass the fastest speed followed. A move
// above this many times the speed followed, in a sample of two reads, starts
// such a rise; a jump within `spreadSamples` samples of it returns the read
// to the speed before it.
constexpr double suddenRise = 1.0 / turnFall;
constexpr std::int64_t spreadSamples = 4;

} // namespace

bool HeardRuns::FollowedRead::risingAt(std::int64_t sample) const noexcept
{
    return sample - riseAt <= spreadSamples;
}

bool HeardRuns::FollowedRead::followsAs(const FollowedRead& other, std::int64_t sample) const noexcept
{
    const auto rising = risingAt(sample);
    const auto settling = sample - jumpedAt <= spreadSamples;
    return speed == other.speed && fallHeld == other.fallHeld && keepsNextMove == other.keepsNextMove &&
           rising == other.risingAt(sample) && settling == (sample - other.jumpedAt <= spreadSamples) &&
           (!settling || jumpedAt == other.jumpedAt) &&
           (!rising || (riseAt == other.riseAt && speedBeforeRise == other.speedBeforeRise &&
                        riseHeadsForOther == other.riseHeadsForOther));
}

// Follows the speed on by the read's move from `before` to `now`, at `sample`
// (of two reads where the `other` read lies elsewhere); a jump keeps it, and so does a move that
// `keepsNextMove` marks, and a sudden fall for as long as a turn takes
// (`fallHeld` counts the samples it has been kept so).
inline void HeardRuns::FollowedRead::follow(double now, double before, std::int64_t sample, double other,
                                            double otherBefore) noexcept
{
    const auto moved = std::abs(now - before);
    const auto mixed = now != other;
    if (jumps(now, before))
    {
        if (risingAt(sample))
            speed = speedBeforeRise;
        riseAt = neverRose;
        jumpedAt = sample;
        return;
    }
    if (keepsNextMove)
    {
        // Still a blend of the place left and the place reached.
        keepsNextMove = false;
        return;
    }
    if (moved < turnFall * speed && fallHeld < turnSamples)
    {
        ++fallHeld;
        return;
    }
    // The stages behind the tape spread a jump over samples, the last of
    // which still blend the place left into the one reached: a sudden rise
    // by less than a sample that soon after the jump settles it, and is no
    // speed (a read that jumped in to play on moves by its speed, a sample
    // or more, as the tape catching up or the untouched input do).
    if (mixed && moved > suddenRise * speed && moved < 1.0 && sample - jumpedAt <= spreadSamples)
        return;
    if (mixed && moved > suddenRise * speed && !risingAt(sample))
    {
        speedBeforeRise = speed;
        riseAt = sample;
        riseHeadsForOther = jumps(other, now) && (other - now) * (now - before) > 0.0 && !jumps(other, otherBefore) &&
                            moved > suddenRise * std::abs(other - otherBefore);
    }
    // A rise towards the other read's place, a jump away, far faster than
    // that read moves, is how a read leaving a mix begins (its origin
    // blending into the other's), not a speed the two come to share: until
    // it has lasted longer than such a leaving takes, it keeps the speed
    // before.
    if (riseHeadsForOther && sample - riseAt < spreadSamples)
        return;
    fallHeld = 0;
    speed = std::max(moved, slowestSpeed);
}

namespace
{
// The entry in effect at an origin, found again only when the origin leaves it.
struct EntryCursor
{
    const BankAHistory& history;
    std::size_t age = 0;
    double from = std::numeric_limits<double>::infinity();
    double until = -std::numeric_limits<double>::infinity();
    // The origin from which the entry's nodes rest.
    double settledFrom = 0.0;

    std::size_t find(double time) noexcept
    {
        if (!(time >= from && time < until))
        {
            age = history.ageAt(time);
            const auto& entry = history.entry(age);
            from =
                age + 1 >= history.size() ? -std::numeric_limits<double>::infinity() : static_cast<double>(entry.time);
            until = static_cast<double>(history.endOf(age));
            settledFrom = static_cast<double>(entry.time) + entry.settlesAfter - 1.0;
        }
        return age;
    }
};
} // namespace

HeardRuns::HeardRuns()
    : lastEarliest(std::numeric_limits<double>::max())
    , lastLatest(std::numeric_limits<double>::max())
{
}

void HeardRuns::prepare(std::size_t maximumBlockSize, double sampleRate)
{
    // As many samples as the tape stages' fades take.
    readFadeSamples = std::max(1.0, std::floor(sampleRate * static_cast<double>(readFadeSeconds)));
    latestJumpedInAt = neverJumpedIn;
    runs.assign(std::max<std::size_t>(1, maximumBlockSize), {});
    filledEarliest.assign(std::max<std::size_t>(1, maximumBlockSize), 0.0);
    filledLatest.assign(std::max<std::size_t>(1, maximumBlockSize), 0.0);
    speedOf.assign(std::max<std::size_t>(1, maximumBlockSize), 1.0);
    latestSpeedOf.assign(std::max<std::size_t>(1, maximumBlockSize), 1.0);
    earliestRead = latestRead = {};
    samplesSplit = 0;
    latestMovedAsEarliest = false;
    count = 0;
    lastEarliest = lastLatest = std::numeric_limits<double>::max();
}

void HeardRuns::split(const double* earliest, const double* latest, std::size_t numSamples,
                      const BankAHistory& history) noexcept
{
    // Prepared for the longest block: samples past it would meet no run.
    VORNALT_INVARIANT(numSamples <= runs.size());
    numSamples = std::min(numSamples, runs.size());

    // Where every sample is one read, and the earliest and the latest read
    // stood at the same place at the same speed (and held it alike through a
    // fall) before, the latest read moves as the earliest does, step for step:
    // its speeds are the earliest's, and only those are followed. A sample of two reads (or none) ends that
    // split, and the block is split again following both.
    if (lastEarliest == lastLatest && earliestRead.followsAs(latestRead, samplesSplit))
    {
        const auto earliestBefore = lastEarliest;
        const auto readBefore = earliestRead;
        if (splitFollowing<false>(earliest, latest, numSamples, history))
        {
            latestRead = earliestRead;
            latestJumpedInAt = neverJumpedIn;
            latestMovedAsEarliest = true;
            samplesSplit += static_cast<std::int64_t>(numSamples);
            return;
        }
        lastEarliest = lastLatest = earliestBefore;
        earliestRead = readBefore;
    }
    splitFollowing<true>(earliest, latest, numSamples, history);
    latestMovedAsEarliest = false;
    samplesSplit += static_cast<std::int64_t>(numSamples);
}

double HeardRuns::mixSpeedAt(std::int64_t sample, double earliestSpeed, double latestSpeed) const noexcept
{
    if (latestJumpedInAt == neverJumpedIn || earliestSpeed == latestSpeed || playApart(earliestSpeed, latestSpeed))
        return earliestSpeed;
    // The fades are straight: the latest's share rises by as much each
    // sample. One inverse for two reads misses each by its share times the
    // octaves between their speeds; at this speed the two misses cancel.
    const auto share = std::min(1.0, static_cast<double>(sample - latestJumpedInAt) / readFadeSamples);
    return earliestSpeed * std::pow(latestSpeed / earliestSpeed, share);
}

template<bool followsLatest>
bool HeardRuns::splitFollowing(const double* earliest, const double* latest, std::size_t numSamples,
                               const BankAHistory& history) noexcept
{
    count = 0;
    EntryCursor cursor{history};
    const auto firstSample = samplesSplit;

    for (std::size_t i = 0; i < numSamples; ++i)
    {
        auto first = earliest[i];
        auto last = latest[i];
        if constexpr (followsLatest)
        {
            if (std::isnan(first) || std::isnan(last))
            {
                first = lastEarliest;
                last = lastLatest;
            }
            else if (lastEarliest != std::numeric_limits<double>::max())
            {
                const auto sample = firstSample + static_cast<std::int64_t>(i);
                earliestRead.follow(first, lastEarliest, sample, last, lastLatest);
                latestRead.follow(last, lastLatest, sample, first, lastEarliest);
                // A latest read that jumps while the earliest plays on (the
                // untouched input fading in beside the tape, a head taking
                // over from the tape fading out) has no speed of its own yet,
                // and the place it left (a tape standing still) tells nothing
                // of it: it plays at the earliest's speed until it moves. Its
                // first move still blends the two places (the stages behind
                // the tape spread the jump: a still head's origin shifts by
                // six samples, a slow head's moves half a sample), so its
                // speed is taken from the move after that.
                // The earliest read jumping away (the looper's heads, older
                // than the tape) plays on at the speed of the place it left.
                if (jumps(last, lastLatest))
                    latestJumpedInAt = sample;
                if (jumps(last, lastLatest) && !jumps(first, lastEarliest))
                {
                    latestRead.speed = earliestRead.speed;
                    latestRead.fallHeld = 0;
                    latestRead.keepsNextMove = true;
                }
                // An earliest read that jumps to within a move of the latest
                // while the latest plays on (a head fading out behind the one
                // that takes over) has ended: what is left is the latest
                // read, at its speed. The stages behind the tape may spread
                // the leaving: short of the latest's place, its last move,
                // short of a jump, still blends the two places (a head at half
                // speed moved nearly eight samples), and keeps the speed too.
                // A read that landed on the latest's place moves as it does.
                else if (jumps(first, lastEarliest) && !jumps(last, lastLatest) && jumps(lastLatest, lastEarliest) &&
                         !jumps(last, first))
                {
                    earliestRead = latestRead;
                    earliestRead.keepsNextMove = first != last;
                }
            }
        }
        else
        {
            // Not one read, or none (NaN).
            if (!(first == last))
                return false;
            if (lastEarliest != std::numeric_limits<double>::max())
                earliestRead.follow(first, lastEarliest, firstSample + static_cast<std::int64_t>(i), first,
                                    lastEarliest);
        }
        lastEarliest = first;
        lastLatest = last;
        filledEarliest[i] = first;
        filledLatest[i] = last;
        speedOf[i] = earliestRead.speed;
        if constexpr (followsLatest)
        {
            latestSpeedOf[i] = latestRead.speed;
            // One read again: the mix, and the fade, are over.
            if (first == last)
                latestJumpedInAt = neverJumpedIn;
            else
                speedOf[i] =
                    mixSpeedAt(firstSample + static_cast<std::int64_t>(i), earliestRead.speed, latestRead.speed);
        }

        HeardRun sample;
        sample.start = i;
        sample.end = i + 1;
        sample.earliest = first;
        sample.latest = last;
        sample.oldestAge = cursor.find(first);
        if (last < cursor.until)
        {
            sample.newestAge = sample.oldestAge;
            // A mix of reads within one entry went through the same settings
            // once its nodes rested: from its earliest read on, as long as
            // they play near enough one speed to be undone as one.
            const auto oneRead = !followsLatest || first == last;
            const auto resting =
                first >= cursor.settledFrom && (oneRead || !playApart(earliestRead.speed, latestRead.speed));
            sample.kind =
                resting ? HeardRun::Kind::resting : (oneRead ? HeardRun::Kind::moving : HeardRun::Kind::mixed);
        }
        else
        {
            sample.newestAge = history.ageAt(last);
            sample.kind = HeardRun::Kind::mixed;
        }

        if (count > 0)
        {
            auto& run = runs[count - 1];
            if (run.kind == sample.kind && run.oldestAge == sample.oldestAge && run.newestAge == sample.newestAge)
            {
                run.end = sample.end;
                run.earliest = std::min(run.earliest, first);
                run.latest = std::max(run.latest, last);
                continue;
            }
        }
        runs[count++] = sample;
    }
    return true;
}
} // namespace quorin::node_graph
