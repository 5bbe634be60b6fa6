#include "dsp/eq/HeardRuns.h"
#include "dsp/eq/BankAHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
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
// than 8 is a jump and keeps the speed before (the latest read jumping while
// the earliest moves on takes the earliest's, and keeps it through its next
// move; the earliest read jumping to within a move of the latest, which moves
// on, follows as the latest from there, and keeps its speed through its next
// move unless it landed on the latest's place), unless it comes within four
// samples of a move above twice the speed in a sample of two reads (a jump
// spread over samples), which returns to the speed before that rise (a rise
// towards the other read, a jump away, more than twice as far as that read
// moved, keeps the speed before it for its first four samples; such a rise
// by less than a sample within four samples after the read's own jump is
// none); a move under half the speed keeps it for two samples (a turn); a
// sample without an origin takes the origins before it and keeps both speeds. A sample of two
// reads whose latest jumped in, at a speed of its own but not eight times
// apart, plays at a speed that moves from the earliest's to the latest's, by
// equal steps in octaves, over the tape stages' fade, then stays the
// latest's until the sample is one read again.
struct FollowedRead
{
    double speed = 1.0;
    int held = 0;
    double beforeRise = 0.0;
    long riseAt = -100;
    bool riseLeaves = false;
    long jumpedAt = -100;
    bool skipsMove = false;

    void follow(double now, double before, long sample, double other, double otherBefore)
    {
        const auto moved = std::abs(now - before);
        const auto mixed = now != other;
        if (skipsMove && moved <= 8.0)
        {
            skipsMove = false;
            return;
        }
        const auto rising = sample - riseAt <= 4;
        if (moved > 8.0)
        {
            if (rising)
                speed = beforeRise;
            riseAt = -100;
            jumpedAt = sample;
            return;
        }
        if (moved < 0.5 * speed && held < 2)
        {
            ++held;
            return;
        }
        if (mixed && moved > 2.0 * speed && moved < 1.0 && sample - jumpedAt <= 4)
            return;
        if (mixed && moved > 2.0 * speed && !rising)
        {
            beforeRise = speed;
            riseAt = sample;
            riseLeaves = std::abs(other - now) > 8.0 && (other - now) * (now - before) > 0.0 &&
                         std::abs(other - otherBefore) <= 8.0 && moved > 2.0 * std::abs(other - otherBefore);
        }
        if (riseLeaves && sample - riseAt < 4)
            return;
        held = 0;
        speed = std::max(moved, 1.0 / 4096.0);
    }
};

std::pair<std::vector<double>, std::vector<double>> followedSpeeds(const std::vector<double>& earliest,
                                                                   const std::vector<double>& latest)
{
    FollowedRead first, last;
    std::vector<double> earliestSpeeds, latestSpeeds;
    auto before = std::numeric_limits<double>::quiet_NaN(), latestBefore = before;
    const auto fadeSamples = std::floor(48000.0 * static_cast<double>(readFadeSeconds));
    std::optional<std::size_t> jumpedInAt;
    for (std::size_t i = 0; i < earliest.size(); ++i)
    {
        auto now = earliest[i], latestNow = latest[i];
        if (std::isnan(now) || std::isnan(latestNow))
        {
            now = before;
            latestNow = latestBefore;
        }
        else if (!std::isnan(before))
        {
            first.follow(now, before, static_cast<long>(i), latestNow, latestBefore);
            last.follow(latestNow, latestBefore, static_cast<long>(i), now, before);
            if (std::abs(latestNow - latestBefore) > 8.0)
                jumpedInAt = i;
            if (std::abs(latestNow - latestBefore) > 8.0 && std::abs(now - before) <= 8.0)
            {
                last.speed = first.speed;
                last.held = 0;
                last.skipsMove = true;
            }
            else if (std::abs(now - before) > 8.0 && std::abs(latestNow - latestBefore) <= 8.0 &&
                     std::abs(latestNow - now) <= 8.0 && std::abs(latestBefore - before) > 8.0)
            {
                first = last;
                first.skipsMove = now != latestNow;
            }
        }
        before = now;
        latestBefore = latestNow;
        auto speed = first.speed;
        if (now == latestNow)
            jumpedInAt.reset();
        else if (jumpedInAt && first.speed != last.speed && !playApart(first.speed, last.speed))
        {
            const auto share = std::min(1.0, static_cast<double>(i - *jumpedInAt) / fadeSamples);
            speed = first.speed * std::pow(last.speed / first.speed, share);
        }
        earliestSpeeds.push_back(speed);
        latestSpeeds.push_back(last.speed);
    }
    return {earliestSpeeds, latestSpeeds};
}

// How far a read's origin has moved by sample `n`, making `moves`, one a
// sample, from sample `from` on.
double movedAlong(const std::vector<double>& moves, std::size_t n, std::size_t from)
{
    auto moved = 0.0;
    for (std::size_t k = 0; k < moves.size() && from + k < n; ++k)
        moved += moves[k];
    return moved;
}

// How far a read's origin has moved `n` samples into a jump of 2400 samples
// from sample `from` on, as the stages behind the tape spread a looper's head
// fading in: moves that rise over twenty samples, then fall (the engine's own
// moves at such a head change).
double spreadJump(std::size_t n, std::size_t from)
{
    static const std::vector<double> moves{1.52,  2.32,  7.96,  13.9,  61.0, 87.9, 151.8, 197.4, 244.5, 293.7, 316.1,
                                           297.0, 283.0, 154.6, 131.7, 72.9, 48.7, 22.5,  10.1,  4.25,  0.8};
    return movedAlong(moves, n, from);
}

// How far a read's origin has moved `n` samples into its leaving from sample
// `from` on, as the stages behind the tape spread a looper's head fading out
// behind the one 2400 samples on, which takes over: moves beyond a jump, then
// one short of it that still blends the two places (the engine's own moves at
// such a head change, the heads' own speed aside).
double spreadLeaving(std::size_t n, std::size_t from)
{
    static const std::vector<double> moves{334.33, 813.48, 786.42, 373.08, 85.35, 7.34};
    return movedAlong(moves, n, from);
}

// The same beside a head standing still, 2400 samples on: the leaving's first
// move is short of a jump, but far faster than the standing head moves (the
// engine's own moves at a standing looper's head change).
double spreadLeavingBesideAStandingHead(std::size_t n, std::size_t from)
{
    static const std::vector<double> moves{6.23, 144.38, 1700.0, 549.39};
    return movedAlong(moves, n, from);
}

// How far a read's origin has moved `n` samples into a jump of 2400 samples
// from sample `from` on, beside a head standing still: two moves beyond a
// jump, then two short of it that still blend the place left, the last by a
// fraction of a sample (the engine's own moves at a standing looper's head
// change).
double spreadJumpBesideAStandingHead(std::size_t n, std::size_t from)
{
    static const std::vector<double> moves{2170.38, 224.13, 5.45, 0.038};
    return movedAlong(moves, n, from);
}

// Splits the reads in blocks of `blockSize`, as a host's blocks would, and
// hands `check` each sample's index and the runs it was split into.
template<typename Check>
void splitInBlocks(const std::vector<double>& earliest, const std::vector<double>& latest, std::size_t blockSize,
                   const BankAHistory& history, Check&& check)
{
    HeardRuns runs;
    runs.prepare(512, 48000.0);
    for (std::size_t start = 0; start < earliest.size(); start += blockSize)
    {
        const auto numSamples = std::min(blockSize, earliest.size() - start);
        runs.split(earliest.data() + start, latest.data() + start, numSamples, history);
        for (std::size_t i = 0; i < numSamples && !::testing::Test::HasFatalFailure(); ++i)
            check(start + i, i, runs);
    }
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
        {"the input fading in beside a tape that stood still and plays on",
         [](std::size_t n)
         {
             if (n < 1000)
                 return std::pair{500.0, 500.0};
             return std::pair{500.0 + (n - 1000.0), n + 4000.0};
         }},
        {"two reads at first, one later",
         [](std::size_t n) {
             return n < 600 ? std::pair{n - 300.0, double(n)} : std::pair{double(n), double(n)};
         }},
        {"turning round at speed, beside a read that stands",
         [](std::size_t n)
         {
             const auto tape =
                 n < 700 ? 3000.0 - n : (n == 700 ? 2300.17 : (n == 701 ? 2300.11 : 2300.95 + 0.9 * (n - 702.0)));
             return n < 1500 ? std::pair{tape, tape} : std::pair{tape, 1800.0};
         }},
        {"falling to a slow speed at once, and staying there",
         [](std::size_t n) {
             return n < 900 ? std::pair{double(n), double(n)} : std::pair{900.0 + 0.01 * (n - 900.0), double(n)};
         }},
        {"the tape fading in beside the looper's heads playing faster, and playing on beyond the fade",
         [](std::size_t n)
         {
             if (n < 1000)
                 return std::pair{5.0 * n, 5.0 * n};
             if (n < 1800)
                 return std::pair{5.0 * n, 20000.0 + 3.0 * n};
             return n < 2500 ? std::pair{20000.0 + 3.0 * n, 20000.0 + 3.0 * n}
                             : std::pair{20000.0 + 3.0 * n, 30000.0 + 4.0 * n};
         }},
        {"a head fading in beside a slow one, its jump spread over samples",
         [](std::size_t n) {
             return std::pair{0.18 * n, 0.18 * n + spreadJump(n, 1234)};
         }},
        {"a head fading out behind one that takes over, its leaving spread over samples",
         [](std::size_t n) {
             return std::pair{0.49 * n + spreadLeaving(n, 1234), 0.49 * n + 2400.0};
         }},
        {"a head leaving beside one standing still, its leaving spread over samples",
         [](std::size_t n) {
             return std::pair{0.0002 * n + spreadLeavingBesideAStandingHead(n, 1234), 0.0002 * n + 2400.0};
         }},
        {"a head fading in beside one standing still, its jump spread over samples",
         [](std::size_t n) {
             return std::pair{0.0002 * n, 0.0002 * n + spreadJumpBesideAStandingHead(n, 1234)};
         }},
        {"a head leaving in one sample beside one standing still, then both moving on",
         [](std::size_t n)
         {
             if (n < 600)
                 return std::pair{100.0, 2500.0};
             return std::pair{2500.0 + 5.0 * (n - 600.0), 2500.0 + 5.0 * (n - 600.0)};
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
            splitInBlocks(earliest, latest, blockSize, history,
                          [&](std::size_t n, std::size_t i, const HeardRuns& runs)
                          {
                              ASSERT_EQ(runs.speeds()[i], expectedEarliest[n])
                                  << stream.name << ", blocks of " << blockSize << ", sample " << n;
                              ASSERT_EQ(runs.latestSpeeds()[i], expectedLatest[n])
                                  << stream.name << ", blocks of " << blockSize << ", sample " << n;
                          });
    }
}

// The tape at the end of its reverse run turns round at once: the samples that
// straddle the turn are interpolated reads from both sides of it, whose origins
// move by far less than a sample, though the audio in them plays at full speed.
// The speed followed stays near the tape's through the turn (an inverse made
// for a few hertz there would ring), whatever the blocks; a read that truly
// falls to a slow speed and stays there is followed from its third sample.
TEST(HeardRuns, AReadTurningRoundAtSpeedKeepsItsSpeedThroughTheTurn)
{
    // Backwards at real speed, then the moves the engine's origins make at the
    // turn, then forwards at real speed.
    std::vector<double> origins;
    for (auto n = 0; n < 300; ++n)
        origins.push_back(5000.0 - n);
    for (const auto move : {-0.83, -0.06, 0.84})
        origins.push_back(origins.back() + move);
    while (origins.size() < 600)
        origins.push_back(origins.back() + 1.0);
    // The same read falling to a hundredth of real speed at once, and staying there.
    std::vector<double> falling;
    for (auto n = 0; n < 600; ++n)
        falling.push_back(n < 300 ? double(n) : 300.0 + 0.01 * (n - 300));

    BankAHistory history;
    history.prepare();
    history.record(0, {});
    for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{301}})
    {
        HeardRuns turning, slowing;
        turning.prepare(512, 48000.0);
        slowing.prepare(512, 48000.0);
        for (std::size_t start = 0; start < origins.size(); start += blockSize)
        {
            const auto numSamples = std::min(blockSize, origins.size() - start);
            turning.split(origins.data() + start, origins.data() + start, numSamples, history);
            slowing.split(falling.data() + start, falling.data() + start, numSamples, history);
            for (std::size_t i = 0; i < numSamples; ++i)
            {
                const auto n = start + i;
                EXPECT_GE(turning.speeds()[i], 0.8) << "turning, blocks of " << blockSize << ", sample " << n;
                if (n >= 303)
                {
                    EXPECT_NEAR(slowing.speeds()[i], 0.01, 1.0e-9)
                        << "slowing, blocks of " << blockSize << ", sample " << n;
                }
            }
        }
    }
}
// A looper's head fading in beside one at a slow speed: the stages behind the
// tape spread its jump over twenty samples, whose first moves rise to nearly
// the fastest speed followed before they pass it. Those moves are no speed:
// from the jump on, both reads play at the heads' speed, and are undone as
// one, whatever the blocks.
TEST(HeardRuns, AJumpSpreadOverSamplesIsNoSpeed)
{
    constexpr std::size_t length = 600, from = 300, firstJump = from + 4, lastJump = from + 19;
    std::vector<double> earliest, latest;
    for (std::size_t n = 0; n < length; ++n)
    {
        earliest.push_back(0.18 * n);
        latest.push_back(0.18 * n + spreadJump(n, from));
    }

    BankAHistory history;
    history.prepare();
    history.record(0, {});
    for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{302}})
        splitInBlocks(earliest, latest, blockSize, history,
                      [&](std::size_t n, std::size_t i, const HeardRuns& runs)
                      {
                          if (n < firstJump || n > lastJump)
                              return;
                          EXPECT_NEAR(runs.latestSpeeds()[i], 0.18, 1.0e-9)
                              << "blocks of " << blockSize << ", sample " << n;
                          EXPECT_FALSE(playApart(runs.speeds()[i], runs.latestSpeeds()[i]))
                              << "blocks of " << blockSize << ", sample " << n;
                      });
}

// A looper's head fading out behind the one that takes over: the stages behind
// the tape spread its leaving over samples, the last of which still blends the
// two places and moves it by nearly the fastest speed followed. That move is no
// speed: once the head has left, what is left plays at the heads' speed and is
// undone at it, whatever the blocks.
TEST(HeardRuns, AHeadsSpreadLeavingIsNoSpeed)
{
    constexpr std::size_t length = 600, from = 300;
    std::vector<double> earliest, latest;
    for (std::size_t n = 0; n < length; ++n)
    {
        earliest.push_back(0.49 * n + spreadLeaving(n, from));
        latest.push_back(0.49 * n + 2400.0);
    }

    BankAHistory history;
    history.prepare();
    history.record(0, {});
    for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{303}})
        splitInBlocks(earliest, latest, blockSize, history,
                      [&](std::size_t n, std::size_t i, const HeardRuns& runs)
                      {
                          if (n < from)
                              return;
                          EXPECT_NEAR(runs.speeds()[i], 0.49, 1.0e-9) << "blocks of " << blockSize << ", sample " << n;
                          EXPECT_NEAR(runs.latestSpeeds()[i], 0.49, 1.0e-9)
                              << "blocks of " << blockSize << ", sample " << n;
                      });
}

// A looper's heads standing still change over: the one fading in jumps 2400
// samples on, the one fading out leaves for the other's place, and the stages
// behind the tape spread each over samples, with moves short of a jump before
// the leaving (six samples) and after the jump (a fraction of one). Those
// moves are no speed: the heads are undone as one, at their own speed,
// throughout, whatever the blocks.
TEST(HeardRuns, AStandingLoopersHeadChangeIsNoSpeed)
{
    constexpr std::size_t length = 600, from = 300;
    constexpr double standing = 0.0002;
    struct Change
    {
        const char* name;
        std::pair<double, double> (*originsAt)(std::size_t n);
    };
    const Change changes[] = {
        {"a head fading in",
         [](std::size_t n) {
             return std::pair{standing * n, standing * n + spreadJumpBesideAStandingHead(n, from)};
         }},
        {"a head leaving", [](std::size_t n) {
             return std::pair{standing * n + spreadLeavingBesideAStandingHead(n, from), standing * n + 2400.0};
         }}};

    BankAHistory history;
    history.prepare();
    history.record(0, {});
    for (const auto& change : changes)
    {
        std::vector<double> earliest, latest;
        for (std::size_t n = 0; n < length; ++n)
        {
            const auto [first, last] = change.originsAt(n);
            earliest.push_back(first);
            latest.push_back(last);
        }
        for (const auto blockSize : {std::size_t{1}, std::size_t{32}, std::size_t{301}})
            splitInBlocks(earliest, latest, blockSize, history,
                          [&](std::size_t n, std::size_t i, const HeardRuns& runs)
                          {
                              // The standing heads' own speed is followed from the third sample on.
                              if (n < 3)
                                  return;
                              EXPECT_LT(runs.speeds()[i], 0.001)
                                  << change.name << ", blocks of " << blockSize << ", sample " << n;
                              EXPECT_LT(runs.latestSpeeds()[i], 0.001)
                                  << change.name << ", blocks of " << blockSize << ", sample " << n;
                          });
    }
}
} // namespace
