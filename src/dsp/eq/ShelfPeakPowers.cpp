#include "dsp/eq/ShelfPeakPowers.h"

#include "dsp/Decibels.h"
#include "dsp/NyquistLimit.h"
#include "dsp/eq/EqNodeRules.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// The floors of the designs and of SquaredResponse, so that the powers are
// those of the designed sections: a gain factor of at least -300 dB, a
// frequency of at least 2 Hz, a power of at least 1e-30.
const double lowestGainFactor = juce::Decibels::decibelsToGain(-300.0, -301.0);
constexpr double lowestFrequency = 2.0;
constexpr double lowestPower = 1.0e-30;
} // namespace

void ShelfPeakPowers::setShape(const Emphasis& section, const ProbeResponse& probes) noexcept
{
    type = section.type;
    const auto sampleRate = probes.getSampleRate();
    flat = section.decibels == 0.0 || !isShelfOrPeak(type) || !probes.isPrepared() || !(section.frequency > 0.0) ||
           !(section.quality > 0.0);
    if (flat)
        return;

    const auto frequency = std::max(limitBelowNyquist(section.frequency, sampleRate), lowestFrequency);
    const auto prewarped = std::tan(juce::MathConstants<double>::pi * frequency / sampleRate);
    const auto overPrewarpedSquared = 1.0 / (prewarped * prewarped);
    const auto overQualitySquared = 1.0 / (section.quality * section.quality);
    const auto& phis = probes.phis();
    for (std::size_t k = 0; k < phis.size(); ++k)
    {
        // tan^2(w / 2) from phi = 4 sin^2(w / 2).
        const auto tangentSquared = phis[k] / (4.0 - phis[k]);
        const auto u = tangentSquared * overPrewarpedSquared;
        squared[k] = u;
        overQuality[k] = u * overQualitySquared;
        peakShare[k] = (1.0 - u) * (1.0 - u);
    }
}

ShelfPeakPowers::Gain ShelfPeakPowers::gainOf(double decibels) noexcept
{
    const auto factor = std::max(gainFactorOf(decibels), lowestGainFactor);
    return {factor, 1.0 / factor, std::sqrt(factor)};
}

// The prototypes, with A the square root of the gain factor:
//   peak        (s^2 + s A / Q + 1) / (s^2 + s / (A Q) + 1)
//   low shelf   A (s^2 + s sqrt(A) / Q + A) / (A s^2 + s sqrt(A) / Q + 1)
//   high shelf  A (A s^2 + s sqrt(A) / Q + 1) / (s^2 + s sqrt(A) / Q + A)
double ShelfPeakPowers::peakPower(std::size_t k, const Gain& gain) const noexcept
{
    const auto power =
        (peakShare[k] + gain.factor * overQuality[k]) / (peakShare[k] + gain.overFactor * overQuality[k]);
    return std::max(power, lowestPower);
}

template<bool lowShelf>
double ShelfPeakPowers::shelfPower(std::size_t k, const Gain& gain) const noexcept
{
    const auto a = gain.root;
    const auto u = squared[k];
    const auto damping = a * overQuality[k];
    const auto lowShelfNumerator = (a - u) * (a - u) + damping;
    const auto lowShelfDenominator = (1.0 - a * u) * (1.0 - a * u) + damping;
    const auto ratio = lowShelf ? lowShelfNumerator / lowShelfDenominator : lowShelfDenominator / lowShelfNumerator;
    return std::max(gain.factor * ratio, lowestPower);
}

double ShelfPeakPowers::powerAt(std::size_t k, const Gain& gain) const noexcept
{
    if (type == sFilterTypesEnum::peak)
        return peakPower(k, gain);
    return type == sFilterTypesEnum::lowShelf ? shelfPower<true>(k, gain) : shelfPower<false>(k, gain);
}

void ShelfPeakPowers::powersAt(double decibels, Powers& out) const noexcept
{
    if (flat || decibels == 0.0)
        out.fill(1.0);
    else
        powersAt(gainOf(decibels), out);
}

void ShelfPeakPowers::powersAt(const Gain& gain, Powers& out) const noexcept
{
    const auto n = out.size();
    if (type == sFilterTypesEnum::peak)
    {
        for (std::size_t k = 0; k < n; ++k)
            out[k] = peakPower(k, gain);
        return;
    }
    if (type == sFilterTypesEnum::lowShelf)
    {
        for (std::size_t k = 0; k < n; ++k)
            out[k] = shelfPower<true>(k, gain);
        return;
    }
    for (std::size_t k = 0; k < n; ++k)
        out[k] = shelfPower<false>(k, gain);
}

bool ShelfPeakPowers::fitsUnder(double decibels, const Powers& limit, double tolerance) const noexcept
{
    std::size_t unused = 0;
    return fitsUnder(decibels, limit, tolerance, unused);
}

bool ShelfPeakPowers::fitsUnder(double decibels, const Powers& limit, double tolerance,
                                std::size_t& failed) const noexcept
{
    if (flat || decibels == 0.0)
        return std::all_of(limit.begin(), limit.end(), [tolerance](double l) { return 1.0 <= l * tolerance; });

    const auto gain = gainOf(decibels);
    // The probe that failed last most likely fails again.
    if (failed < limit.size() && !(powerAt(failed, gain) <= limit[failed] * tolerance))
        return false;

    // Otherwise every probe is worked out at once, in a loop with no branch
    // that runs on vectors, and then compared.
    Powers powers;
    powersAt(gain, powers);
    for (std::size_t k = 0; k < limit.size(); ++k)
        if (!(powers[k] <= limit[k] * tolerance))
        {
            failed = k;
            return false;
        }
    return true;
}

double ShelfPeakPowers::largestPeakGainFactor(const Powers& limit, double tolerance) const noexcept
{
    // power <= L is, with t the gain factor, v t^2 + (1 - L) x t - L v <= 0,
    // whose roots multiply to -L: t up to the positive root, taken in the
    // form that cancels nothing.
    auto largest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < squared.size(); ++k)
    {
        const auto allowed = limit[k] * tolerance;
        const auto x = peakShare[k];
        const auto v = overQuality[k];
        if (!(v > 0.0))
        {
            if (!(1.0 <= allowed))
                return 0.0;
            continue;
        }
        const auto b = (1.0 - allowed) * x;
        const auto root = std::sqrt(b * b + 4.0 * allowed * v * v);
        largest = std::min(largest, b >= 0.0 ? 2.0 * allowed * v / (b + root) : (root - b) / (2.0 * v));
    }
    return largest;
}

double ShelfPeakPowers::largestFittingShare(double decibels, const Powers& limit, double tolerance) const noexcept
{
    const auto peak = !flat && type == sFilterTypesEnum::peak;
    const auto peakLimit = peak ? largestPeakGainFactor(limit, tolerance) : 0.0;
    std::size_t failed = 0;
    const auto fits = [&](double share)
    {
        const auto scaled = share * decibels;
        if (peak && scaled != 0.0)
            return gainOf(scaled).factor <= peakLimit;
        return fitsUnder(scaled, limit, tolerance, failed);
    };

    auto low = 0.0, high = 1.0;
    for (int step = 0; step < 12; ++step)
    {
        const auto middle = 0.5 * (low + high);
        (fits(middle) ? low : high) = middle;
    }
    return low;
}
} // namespace quorin::node_graph
