#include "dsp/eq/TurnReflection.h"

#include "dsp/eq/HeardRuns.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// The crossfade from the mirror to the inverse's output: the inverse's
// sections at the nodes' frequencies settle within it.
constexpr double crossfadeSeconds = 0.01;
// A read that moves by less than `moving` stands; a move of at least
// `atSpeed` is at speed. A turn round at once reaches speed the other way
// within `turnSamples` of its last move the way it came, however slowly that
// came (the tape released while it winds backwards at a crawl turns round to
// real speed at once); the reads straddling the turn move by less. A gradual
// turn (the tape at standstill, even at the shortest stop and recover times)
// creeps the other way for longer, and then moves on that way.
constexpr double atSpeed = 0.1;
constexpr double moving = 1.0 / 4096.0;
constexpr int turnSamples = 3;
// Where the mirror may start: among these latest outputs, the one recorded
// nearest the read after the turn.
constexpr std::size_t mirrorStarts = 4;
} // namespace

void TurnReflection::prepare(double sampleRate)
{
    crossfadeLength = static_cast<std::size_t>(std::max(1.0, std::round(crossfadeSeconds * sampleRate)));
    outputs.assign(2 * crossfadeLength + mirrorStarts, 0.0);
    origins.assign(outputs.size(), 0.0);
    write = written = 0;
    read = tapeRead = {};
    tapeTurn = {};
    remaining = 0;
}

bool TurnReflection::ReadCourse::turnsAt(double time) noexcept
{
    const auto move = time - lastTime;
    lastTime = time;
    lastMove = move;
    if (!(std::abs(move) <= fastestFollowedSpeed))
    {
        lastDirection = 0;
        return false;
    }
    if (std::abs(move) < moving)
    {
        ++sinceMovedOn;
        return false;
    }
    const auto direction = move > 0.0 ? 1 : -1;
    if (direction != lastDirection && std::abs(move) < atSpeed)
    {
        // Creeping the other way: a read that creeps on for longer than a
        // turn takes turned round gradually, and moves on that way.
        if (++sinceMovedOn >= turnSamples)
        {
            lastDirection = direction;
            sinceMovedOn = 0;
        }
        return false;
    }
    const auto turns = lastDirection != 0 && direction != lastDirection && sinceMovedOn < turnSamples;
    lastDirection = direction;
    sinceMovedOn = 0;
    return turns;
}

std::size_t TurnReflection::ReadCourse::followPlainMoves(const double* times, std::size_t numSamples) noexcept
{
    if (lastDirection == 0)
        return 0;
    const auto direction = static_cast<double>(lastDirection);
    auto last = lastTime;
    std::size_t followed = 0;
    for (; followed < numSamples; ++followed)
    {
        const auto along = (times[followed] - last) * direction;
        if (!(along >= atSpeed && along <= fastestFollowedSpeed))
            break;
        last = times[followed];
    }
    if (followed > 0)
    {
        lastMove = last - (followed > 1 ? times[followed - 2] : lastTime);
        lastTime = last;
        sinceMovedOn = 0;
    }
    return followed;
}

void TurnReflection::noteTapeReads(const double* tapeReads, std::size_t numSamples, std::size_t last,
                                   std::size_t& noted) noexcept
{
    while (noted <= last)
    {
        noted += tapeRead.followPlainMoves(tapeReads + noted, numSamples - noted);
        if (noted <= last)
            noteTapeRead(tapeReads[noted++]);
    }
}

void TurnReflection::noteTapeRead(double time) noexcept
{
    const auto before = tapeRead;
    if (!tapeRead.turnsAt(time))
        return;
    tapeTurn = {true, before.lastTime, std::max(std::abs(before.lastMove), std::abs(time - before.lastTime)),
                before.lastDirection};
}

bool TurnReflection::turnsAt(double time) noexcept
{
    if (!tapeTurn.known)
        return read.turnsAt(time);
    const auto before = read;
    if (read.turnsAt(time))
    {
        tapeTurn.known = false;
        return true;
    }
    // Within reach of where the tape turned, heading there, a read whose move
    // falls short of half its last (or goes the other way) has passed the
    // turn: it blends the reads on both sides of it, and the inverse already
    // answers the corner the emphasised audio turns on. It moves on the other
    // way.
    const auto towards = tapeTurn.towards;
    if (before.lastDirection != towards || !(std::abs(time - tapeTurn.at) <= tapeTurn.reach))
        return false;
    if (!((time - before.lastTime) * towards < turnFall * std::abs(before.lastMove)))
        return false;
    read.lastDirection = -towards;
    read.sinceMovedOn = 0;
    tapeTurn.known = false;
    return true;
}

void TurnReflection::startReflection(double time) noexcept
{
    const auto size = outputs.size();
    auto nearest = std::numeric_limits<double>::infinity();
    for (std::size_t back = 1; back <= mirrorStarts; ++back)
    {
        const auto at = (write + size - back) % size;
        if (const auto distance = std::abs(origins[at] - time); distance < nearest)
        {
            nearest = distance;
            mirrorRead = at;
        }
    }
    remaining = crossfadeLength;
}

void TurnReflection::record(const double* times, const double* samples, std::size_t numSamples) noexcept
{
    const auto size = outputs.size();
    // Only the latest `size` can be kept.
    if (numSamples > size)
    {
        times += numSamples - size;
        samples += numSamples - size;
        write = (write + numSamples - size) % size;
        numSamples = size;
    }
    const auto first = std::min(numSamples, size - write);
    std::copy_n(samples, first, outputs.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy_n(times, first, origins.begin() + static_cast<std::ptrdiff_t>(write));
    std::copy_n(samples + first, numSamples - first, outputs.begin());
    std::copy_n(times + first, numSamples - first, origins.begin());
    write = (write + numSamples) % size;
    written = std::min(written + numSamples, size);
}

void TurnReflection::reflect(double time, double& sample) noexcept
{
    if (remaining > 0)
    {
        const auto mirrorShare = static_cast<double>(remaining) / static_cast<double>(crossfadeLength);
        sample = mirrorShare * outputs[mirrorRead] + (1.0 - mirrorShare) * sample;
        mirrorRead = mirrorRead == 0 ? outputs.size() - 1 : mirrorRead - 1;
        --remaining;
    }
    record(&time, &sample, 1);
}

void TurnReflection::process(const double* times, const double* tapeReads, double* samples, std::size_t numSamples,
                             bool undoing) noexcept
{
    if (outputs.empty())
        return;
    if (!undoing && remaining == 0)
    {
        // Nothing to mirror from until the bank undoes something again.
        written = 0;
        read = tapeRead = {};
        tapeTurn = {};
        return;
    }

    // The tape's reads are noted up to each sample before the bank's read at it.
    std::size_t tapeReadsNoted = 0;
    for (std::size_t i = 0; i < numSamples;)
    {
        if (remaining == 0)
        {
            // Up to the next turn, the samples are only kept.
            auto end = i;
            while (end < numSamples)
            {
                if (tapeReadsNoted <= end)
                    noteTapeReads(tapeReads, numSamples, end, tapeReadsNoted);
                // While the tape has not turned, a read that moves on at speed
                // the way it moved does not turn either.
                if (!tapeTurn.known)
                    if (const auto plain = read.followPlainMoves(times + end, tapeReadsNoted - end); plain > 0)
                    {
                        end += plain;
                        continue;
                    }
                if (turnsAt(times[end]))
                    break;
                ++end;
            }
            record(times + i, samples + i, end - i);
            if (end == numSamples)
                return;
            i = end;
        }
        else
        {
            if (tapeReadsNoted <= i)
                noteTapeReads(tapeReads, numSamples, i, tapeReadsNoted);
            if (!turnsAt(times[i]))
            {
                reflect(times[i], samples[i]);
                ++i;
                continue;
            }
        }
        // The read turns round at sample i.
        if (written >= crossfadeLength + mirrorStarts)
            startReflection(times[i]);
        reflect(times[i], samples[i]);
        ++i;
    }
}
} // namespace quorin::node_graph
