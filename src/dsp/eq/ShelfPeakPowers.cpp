#include "dsp/eq/ShelfPeakPowers.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
void ShelfPeakPowers::setShape(const Emphasis& section, const ProbeResponse& probes) noexcept
{
    type = section.type;
    flat = section.decibels == 0.0 || !isShelfOrPeak(type) || !probes.isPrepared() || !(section.frequency > 0.0) ||
           !(section.quality > 0.0);
    if (flat)
        return;

    prewarpedSquared = SquaredResponse::prewarpedSquaredOf(probes.getSampleRate(), section.frequency);
    quality = section.quality;
    phis = probes.phis();
    if (type != sFilterTypesEnum::peak)
        return;

    // The peak of SquaredResponse::ofShelfOrPeak taken apart by its gain factor.
    const auto c = prewarpedSquared;
    const auto overQualitySquared = 1.0 / (quality * quality);
    for (std::size_t k = 0; k < phis.size(); ++k)
    {
        const auto phi = phis[k];
        const auto shape = 4.0 * c - (c + 1.0) * phi;
        peakShape[k] = shape * shape;
        peakDamping[k] = overQualitySquared * c * phi * (4.0 - phi);
    }
}

SquaredResponse ShelfPeakPowers::responseAt(double decibels) const noexcept
{
    return SquaredResponse::ofShelfOrPeak(type, prewarpedSquared, quality, sectionGainFactorOf(decibels));
}

void ShelfPeakPowers::powersAt(double decibels, Powers& out) const noexcept
{
    if (flat || decibels == 0.0)
    {
        out.fill(1.0);
        return;
    }
    const auto response = responseAt(decibels);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = response.at(phis[k]);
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

    const auto response = responseAt(decibels);
    // The probe that failed last most likely fails again.
    if (failed < limit.size() && !(response.at(phis[failed]) <= limit[failed] * tolerance))
        return false;

    // Otherwise every probe is worked out at once, in a loop with no branch
    // that runs on vectors, and then compared.
    Powers powers;
    for (std::size_t k = 0; k < powers.size(); ++k)
        powers[k] = response.at(phis[k]);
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
    // power <= L is, with t the gain factor, x the shape and v the damping,
    // v t^2 + (1 - L) x t - L v <= 0, whose roots multiply to -L: t up to the
    // positive root, taken in the form that cancels nothing.
    auto largest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < phis.size(); ++k)
    {
        const auto allowed = limit[k] * tolerance;
        const auto x = peakShape[k];
        const auto v = peakDamping[k];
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
    FitsFound found;
    return largestFittingShare(decibels, limit, tolerance, found);
}

double ShelfPeakPowers::largestFittingShare(double decibels, const Powers& limit, double tolerance,
                                            FitsFound& found) const noexcept
{
    const auto peak = !flat && type == sFilterTypesEnum::peak;
    const auto peakLimit = peak ? largestPeakGainFactor(limit, tolerance) : 0.0;
    const auto lowestGainFactor = SquaredResponse::lowestGainFactor();
    std::size_t failed = 0;
    const auto fits = [&](double share)
    {
        const auto scaled = share * decibels;
        if (peak && scaled != 0.0)
            return std::max(sectionGainFactorOf(scaled), lowestGainFactor) <= peakLimit;
        if (!(scaled > 0.0))
            return fitsUnder(scaled, limit, tolerance, failed);
        if (scaled <= found.fitting)
            return true;
        if (scaled >= found.failing)
            return false;
        const auto result = fitsUnder(scaled, limit, tolerance, failed);
        if (result)
            found.fitting = scaled;
        else
            found.failing = scaled;
        return result;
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
