#include "dsp/origins/SampleOrigins.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
// The earlier of two origins, either of which may be none.
double earlierOf(double a, double b) noexcept
{
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
}

double laterOf(double a, double b) noexcept
{
    return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
}
} // namespace

void SampleOrigins::prepare(std::size_t maximumBlockSize)
{
    for (auto* lanesOfKind : {&lanes, &dry})
        for (auto& lane : *lanesOfKind)
        {
            lane.earliest.assign(maximumBlockSize, 0.0);
            lane.latest.assign(maximumBlockSize, 0.0);
        }
    length = 0;
}

void SampleOrigins::startBlock(std::int64_t first, std::size_t numSamples) noexcept
{
    length = std::min(numSamples, lanes[0].earliest.size());
    for (auto& lane : lanes)
        for (std::size_t i = 0; i < length; ++i)
            lane.earliest[i] = lane.latest[i] = static_cast<double>(first + static_cast<std::int64_t>(i));
}

void SampleOrigins::set(std::size_t channel, std::size_t index, double time) noexcept
{
    lanes[channel].earliest[index] = lanes[channel].latest[index] = time;
}

void SampleOrigins::include(std::size_t channel, std::size_t index, double earliestTime, double latestTime) noexcept
{
    auto& lane = lanes[channel];
    lane.earliest[index] = earlierOf(lane.earliest[index], earliestTime);
    lane.latest[index] = laterOf(lane.latest[index], latestTime);
}

void SampleOrigins::keepAsDry() noexcept
{
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        std::copy_n(lanes[channel].earliest.begin(), length, dry[channel].earliest.begin());
        std::copy_n(lanes[channel].latest.begin(), length, dry[channel].latest.begin());
    }
}

void SampleOrigins::mixWithDry(std::optional<float> restingWetShare) noexcept
{
    if (restingWetShare && *restingWetShare >= 1.0f)
        return;

    const auto dryOnly = restingWetShare && *restingWetShare <= 0.0f;
    for (std::size_t channel = 0; channel < numChannels; ++channel)
    {
        auto& lane = lanes[channel];
        const auto& kept = dry[channel];
        if (dryOnly)
        {
            std::copy_n(kept.earliest.begin(), length, lane.earliest.begin());
            std::copy_n(kept.latest.begin(), length, lane.latest.begin());
            continue;
        }
        for (std::size_t i = 0; i < length; ++i)
            include(channel, i, kept.earliest[i], kept.latest[i]);
    }
}

bool SampleOrigins::channelsAlike() const noexcept
{
    const auto same = [this](const std::vector<double>& a, const std::vector<double>& b)
    {
        for (std::size_t i = 0; i < length; ++i)
            if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i])))
                return false;
        return true;
    };
    return same(lanes[0].earliest, lanes[1].earliest) && same(lanes[0].latest, lanes[1].latest);
}

void SampleOrigins::joinChannels() noexcept
{
    for (std::size_t i = 0; i < length; ++i)
    {
        include(0, i, lanes[1].earliest[i], lanes[1].latest[i]);
        lanes[1].earliest[i] = lanes[0].earliest[i];
        lanes[1].latest[i] = lanes[0].latest[i];
    }
}
} // namespace quorin
