#include "dsp/eq/ShelfPeakPowers.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// The searches' grid: shares of the gain in steps of 1/4096, the largest step
// that fits taken. Step 0 is taken to fit, and the whole gain is never tried.
constexpr int shareSteps = 4096;

double shareAt(int step) noexcept
{
    return step / static_cast<double>(shareSteps);
}

// A step worked out in floating point, brought into the grid.
int stepNear(double step) noexcept
{
    return step >= 1.0 ? static_cast<int>(std::min(step, static_cast<double>(shareSteps - 1))) : 1;
}

// The largest step below `failing` for which `fits` holds, `fitting` holding
// already, found by halving.
template<typename Fits>
int largestFittingStep(int fitting, int failing, const Fits& fits) noexcept
{
    while (failing - fitting > 1)
    {
        const auto middle = (fitting + failing) / 2;
        (fits(middle) ? fitting : failing) = middle;
    }
    return fitting;
}

// The same for a `fits` that holds up to some step and fails above it,
// checked first at `guess` and its neighbour: a close guess takes two checks
// in place of twelve, and any guess finds the same step.
template<typename Fits>
int largestFittingStepFrom(int guess, int fitting, int failing, const Fits& fits) noexcept
{
    if (failing - fitting <= 1)
        return fitting;
    guess = std::clamp(guess, fitting + 1, failing - 1);
    if (fits(guess))
    {
        fitting = guess;
        if (guess + 1 < failing)
        {
            if (!fits(guess + 1))
                return guess;
            fitting = guess + 1;
        }
    }
    else
    {
        failing = guess;
        if (guess - 1 > fitting)
        {
            if (fits(guess - 1))
                return guess - 1;
            failing = guess - 1;
        }
    }
    return largestFittingStep(fitting, failing, fits);
}
} // namespace

void ShelfPeakPowers::setShape(const Emphasis& section, const ProbeResponse& probes) noexcept
{
    type = section.type;
    flat = section.decibels == 0.0 || !isShelfOrPeak(type) || !probes.isPrepared() || !(section.frequency > 0.0) ||
           !(section.quality > 0.0);
    if (flat)
        return;

    // Sections set one after another mostly keep their frequency: the tangent
    // is worked out again only when it moves.
    if (section.frequency != prewarpedFrequency || probes.getSampleRate() != prewarpedSampleRate)
    {
        prewarpedSquared = SquaredResponse::prewarpedSquaredOf(probes.getSampleRate(), section.frequency);
        prewarpedFrequency = section.frequency;
        prewarpedSampleRate = probes.getSampleRate();
    }
    quality = section.quality;
    phis = probes.phis();
}

bool ShelfPeakPowers::growsWithGain() const noexcept
{
    // A shelf's power at u, the prototype's squared frequency, with A the
    // square root of its gain factor and k = 1 / Q^2 - 2, is
    //   A^2 (A^2 + k A u + u^2) / (1 + k A u + A^2 u^2)
    // (u taken to 1 / u for a high shelf), whose logarithm's slope in A is
    //   2 / A + (2 A + k u) / (A^2 + k A u + u^2) - (k u + 2 A u^2) / (1 + k A u + A^2 u^2),
    // above 0 for every u wherever k >= 0, since A times the last term is
    // below 2 there. A peak's power grows with its gain at every probe too.
    return type == sFilterTypesEnum::peak || 1.0 / (quality * quality) >= 2.0;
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
    responseAt(decibels).atEach<false>(phis.data(), out.data(), out.size());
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
    response.atEach<false>(phis.data(), powers.data(), powers.size());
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
    // The peak of SquaredResponse::ofShelfOrPeak taken apart by its gain
    // factor t: its numerator and denominator at each probe are x + t v and
    // x + v / t, x the shape and v the damping. power <= L is then
    // v t^2 + (1 - L) x t - L v <= 0, whose roots multiply to -L: t up to the
    // positive root, taken in the form that cancels nothing.
    const auto c = prewarpedSquared;
    const auto overQualitySquared = 1.0 / (quality * quality);
    auto largest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < phis.size(); ++k)
    {
        const auto allowed = limit[k] * tolerance;
        const auto phi = phis[k];
        const auto shape = 4.0 * c - (c + 1.0) * phi;
        const auto x = shape * shape;
        const auto v = overQualitySquared * c * phi * (4.0 - phi);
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
    const auto growing = !flat && decibels > 0.0 && growsWithGain();
    if (growing && !peak)
        return shareAt(largestGrowingShelfStep(decibels, limit, tolerance, found));

    const auto peakLimit = peak ? largestPeakGainFactor(limit, tolerance) : 0.0;
    const auto lowestGainFactor = SquaredResponse::lowestGainFactor();
    std::size_t failed = 0;
    const auto fits = [&](int step)
    {
        const auto scaled = shareAt(step) * decibels;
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
    if (!growing)
        return shareAt(largestFittingStep(0, shareSteps, fits));

    // A boosting peak fits up to the gain factor peakLimit: start from the step that reaches it.
    const auto naturalLogOf10Over20 = std::log(10.0) / 20.0;
    const auto reaching = std::floor(shareSteps * std::log(peakLimit) / (decibels * naturalLogOf10Over20));
    return shareAt(largestFittingStepFrom(stepNear(reaching), 0, shareSteps, fits));
}

int ShelfPeakPowers::largestGrowingShelfStep(double decibels, const Powers& limit, double tolerance,
                                             FitsFound& found) const noexcept
{
    // Every probe fits up to some step and fails above it, so the steps that
    // fit at all of them end at the least of those: each probe that fails
    // where the others fit is searched on its own, one power per step, and
    // the step it allows checked at every probe, until one fits everywhere.
    Powers allowed;
    for (std::size_t k = 0; k < allowed.size(); ++k)
        allowed[k] = limit[k] * tolerance;

    const auto fitsAt = [&](std::size_t probe, int step)
    {
        const auto scaled = shareAt(step) * decibels;
        if (scaled <= found.fitting)
            return true;
        if (scaled >= found.failing)
            return false;
        const auto fits = responseAt(scaled).at(phis[probe]) <= allowed[probe];
        if (!fits)
            found.failing = scaled;
        return fits;
    };

    const auto fitting = 0;
    auto candidate = shareSteps - 1;
    while (candidate > fitting)
    {
        const auto scaled = shareAt(candidate) * decibels;
        if (scaled <= found.fitting)
            return candidate;
        // How far the probe furthest over its allowance is, on the scale of
        // the logarithms, tells roughly where it comes down to it.
        auto guess = (fitting + candidate) / 2;
        if (scaled < found.failing)
        {
            const auto response = responseAt(scaled);
            Powers powers;
            response.atEach<false>(phis.data(), powers.data(), powers.size());
            auto worst = powers.size();
            auto worstExcess = 1.0;
            for (std::size_t k = 0; k < powers.size(); ++k)
                if (!(powers[k] <= allowed[k]) && (worst == powers.size() || powers[k] / allowed[k] > worstExcess))
                {
                    worst = k;
                    worstExcess = powers[k] / allowed[k];
                }
            if (worst == powers.size())
            {
                found.fitting = scaled;
                return candidate;
            }
            found.failing = scaled;
            found.failedProbe = worst;
            const auto probe = worst;
            if (allowed[probe] > 1.0)
                guess = stepNear(std::floor(candidate * std::log(allowed[probe]) / std::log(powers[probe])));
            else
                guess = fitting + 1;
        }
        const auto probe = found.failedProbe;
        candidate = largestFittingStepFrom(guess, fitting, candidate, [&](int step) { return fitsAt(probe, step); });
    }
    return fitting;
}
} // namespace quorin::node_graph
