#include "dsp/eq/SpeedFollowing.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
double steepestSlopeOf(const Emphasis& emphasis) noexcept
{
    if (emphasis.isNone())
        return 0.0;
    // Fitted over the node's range (quality 0.2 to 5, up to 24 dB either
    // way) from the cookbook designs' analogue responses, with a margin of
    // at least 3 % everywhere (tests/dsp/eq/SpeedFollowingTest.cpp measures
    // the designs themselves).
    const auto decibels = std::abs(emphasis.decibels);
    const auto quality = emphasis.quality;
    if (emphasis.type == sFilterTypesEnum::peak)
        return 1.5 * decibels * std::max(quality, 0.7);
    return decibels * std::max(2.1 * quality * quality, 0.3);
}

double followedSpeedChangeAtAnySpeed(double steepest) noexcept
{
    if (!(steepest > 0.0))
        return widestFollowedSpeedChange;
    if (followedResponseChange / steepest <= followedSpeedChange)
        return followedSpeedChange;
    return 0.0;
}

double followedSpeedChangeFor(double steepest, double highestFrequency, double fastestSpeed, double sampleRate) noexcept
{
    if (const auto atAnySpeed = followedSpeedChangeAtAnySpeed(steepest); atAnySpeed > 0.0)
        return atAnySpeed;
    // A section's prewarped cutoff tan(x), x = pi f / sampleRate, moves by
    // 2x / sin(2x) times the relative change of f; that grows with x, so it
    // is taken at the farthest the speed may go before the next design.
    const auto x = juce::MathConstants<double>::pi * highestFrequency * fastestSpeed *
                   (1.0 + widestFollowedSpeedChange) / sampleRate;
    constexpr double steepestPrewarp = 1.5; // rad: a shift magnified 21.3 times; beyond, the finest step holds
    if (!(x < steepestPrewarp))
        return followedSpeedChange;
    const auto magnification = x > 1.0e-6 ? 2.0 * x / std::sin(2.0 * x) : 1.0;
    return std::clamp(followedResponseChange / (steepest * magnification), followedSpeedChange,
                      widestFollowedSpeedChange);
}
} // namespace quorin::node_graph
