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
    lastTime = std::numeric_limits<double>::quiet_NaN();
    lastDirection = 0;
    sinceMovedOn = 0;
    remaining = 0;
}

bool TurnReflection::turnsAt(double time) noexcept
{
    const auto move = time - lastTime;
    lastTime = time;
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

void TurnReflection::process(const double* times, double* samples, std::size_t numSamples, bool undoing) noexcept
{
    if (outputs.empty())
        return;
    if (!undoing && remaining == 0)
    {
        // Nothing to mirror from until the bank undoes something again.
        written = 0;
        lastDirection = 0;
        lastTime = std::numeric_limits<double>::quiet_NaN();
        return;
    }

    for (std::size_t i = 0; i < numSamples;)
    {
        if (remaining == 0)
        {
            // Up to the next turn, the samples are only kept.
            auto end = i;
            while (end < numSamples && !turnsAt(times[end]))
                ++end;
            record(times + i, samples + i, end - i);
            if (end == numSamples)
                return;
            i = end;
        }
        else if (!turnsAt(times[i]))
        {
            reflect(times[i], samples[i]);
            ++i;
            continue;
        }
        // The read turns round at sample i.
        if (written >= crossfadeLength + mirrorStarts)
            startReflection(times[i]);
        reflect(times[i], samples[i]);
        ++i;
    }
}
} // namespace quorin::node_graph
