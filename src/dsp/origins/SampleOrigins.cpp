/*
 * Tracks where each sample of a block came from: every channel holds an earliest and a latest
 * origin per sample, and a second set of lanes holds a dry copy. SampleOriginsBuffer owns the
 * storage, points its view at it in prepare(), and stamps each sample with its own index in
 * startBlock(). A stage calls keepAsDry() before changing the origins and mixWithDry() after, with
 * the same resting wet share, so the dry lanes read back are the ones copied. piece() cuts a
 * sub-block view over the same storage.
 */
#include "dsp/origins/SampleOrigins.h"

#include "dsp/Invariant.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
// A wet share resting at 1 or above leaves nothing of the dry block.
bool takesNoDry(std::optional<float> restingWetShare) noexcept
{
    // No value, a share still moving, counts as taking some dry.
    return restingWetShare && *restingWetShare >= 1.0f;
}
} // namespace

SampleOrigins SampleOrigins::piece(std::size_t start, std::size_t numSamples) const noexcept
{
    // A start past the end gives an empty piece: length 64, start 80 gives offset 64 and length 0;
    // start 48 with 32 samples gives 16.
    const auto offset = std::min(start, length);
    auto cut = *this;
    cut.length = std::min(numSamples, length - offset);
    // Wet and dry lanes shift alike; lanes never pointed at storage stay null.
    for (auto* lanesOfKind : {&cut.lanes, &cut.dry})
        for (auto& lane : *lanesOfKind)
            if (lane.earliest != nullptr)
            {
                lane.earliest += offset;
                lane.latest += offset;
            }
    return cut;
}

void SampleOrigins::include(std::size_t channel, std::size_t index, double earliestTime,
                            double latestTime) const noexcept
{
    // The sample's span is widened to take in the given one.
    auto& first = earliest(channel)[index];
    auto& last = latest(channel)[index];
    first = earlierOf(first, earliestTime);
    last = laterOf(last, latestTime);
}

void SampleOrigins::keepAsDry(std::optional<float> restingWetShare) const noexcept
{
    // Skipping here matches mixWithDry(), which then reads no dry.
    if (takesNoDry(restingWetShare))
        return;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        std::copy_n(earliest(channel), length, dry[channel].earliest);
        std::copy_n(latest(channel), length, dry[channel].latest);
    }
}

void SampleOrigins::mixWithDry(std::optional<float> restingWetShare) const noexcept
{
    if (takesNoDry(restingWetShare))
        return;

    // At a resting share of 0 or below the output is all dry, so its origins replace the wet ones;
    // otherwise each span widens to cover its dry span too.
    const auto dryOnly = restingWetShare && *restingWetShare <= 0.0f;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        const auto* keptEarliest = dry[channel].earliest;
        const auto* keptLatest = dry[channel].latest;
        if (dryOnly)
        {
            std::copy_n(keptEarliest, length, earliest(channel));
            std::copy_n(keptLatest, length, latest(channel));
            continue;
        }
        for (std::size_t i = 0; i < length; ++i)
            include(channel, i, keptEarliest[i], keptLatest[i]);
    }
}

bool SampleOrigins::channelsAlike() const noexcept
{
    // Two nones count as equal, since NaN never compares equal.
    const auto same = [this](const double* a, const double* b)
    {
        for (std::size_t i = 0; i < length; ++i)
            if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
                return false;
        return true;
    };
    // Only channels 0 and 1 are compared.
    return same(earliest(0), earliest(1)) && same(latest(0), latest(1));
}

void SampleOrigins::joinChannels() const noexcept
{
    for (std::size_t i = 0; i < length; ++i)
    {
        // Channel 0 takes in channel 1's span first, then channel 1 copies the joined result, so
        // both end alike.
        include(0, i, earliest(1)[i], latest(1)[i]);
        earliest(1)[i] = earliest(0)[i];
        latest(1)[i] = latest(0)[i];
    }
}
} // namespace quorin

namespace quorin
{
// assign() may reallocate, so the view is re-pointed afterwards; views cut earlier no longer hold.
void SampleOriginsBuffer::prepare(std::size_t maximumBlockSize)
{
    for (auto* lanesOfKind : {&lanes, &dry})
        for (auto& lane : *lanesOfKind)
        {
            lane.earliest.assign(maximumBlockSize, 0.0);
            lane.latest.assign(maximumBlockSize, 0.0);
        }
    for (std::size_t channel = 0; channel < SampleOrigins::numChannels; ++channel)
    {
        view.lanes[channel] = {lanes[channel].earliest.data(), lanes[channel].latest.data()};
        view.dry[channel] = {dry[channel].earliest.data(), dry[channel].latest.data()};
    }
    // The view is empty until startBlock().
    view.length = 0;
}

void SampleOriginsBuffer::startBlock(std::int64_t first, std::size_t numSamples) noexcept
{
    // Prepared for the longest block: a sample past it would go without an origin.
    VORNALT_INVARIANT(numSamples <= lanes[0].earliest.size());
    // The min keeps the stamping within storage even for a block longer than prepared.
    view.length = std::min(numSamples, lanes[0].earliest.size());
    // Only the wet lanes are stamped: first 1000 over three samples gives 1000, 1001, 1002 as both
    // earliest and latest.
    for (auto& lane : lanes)
        for (std::size_t i = 0; i < view.length; ++i)
            lane.earliest[i] = lane.latest[i] = static_cast<double>(first + static_cast<std::int64_t>(i));
}
} // namespace quorin
