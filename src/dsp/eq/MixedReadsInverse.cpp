#include "dsp/eq/MixedReadsInverse.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// How far above every read's own inverse a choice may reach at a probe, as a
// power ratio: 0.25 dB.
const double tolerancePower = std::pow(10.0, 0.25 / 10.0);

bool sameShape(const Emphasis& a, const Emphasis& b) noexcept
{
    const auto close = [](double x, double y) { return std::abs(x - y) <= 1.0e-6 * std::max(std::abs(x), 1.0); };
    return a.type == b.type && close(a.frequency, b.frequency) && close(a.quality, b.quality);
}

// The sum over the probes of the response's size in dB. A curve that stays on
// one side of 0 dB (every shelf and peak but the steepest shelves, which
// overshoot) sums to the dB of the product of its powers, one logarithm in
// place of one per probe.
template<std::size_t n>
double areaOf(const std::array<double, n>& powers) noexcept
{
    const auto allAtLeastOne = std::all_of(powers.begin(), powers.end(), [](double p) { return p >= 1.0; });
    const auto allAtMostOne = std::all_of(powers.begin(), powers.end(), [](double p) { return p <= 1.0; });
    if (!allAtLeastOne && !allAtMostOne)
    {
        auto area = 0.0;
        for (const auto power : powers)
            area += std::abs(10.0 * std::log10(power));
        return area;
    }

    // The product kept as mantissa and exponent, so that it neither overflows
    // nor underflows: eight powers of a section multiply to far less than the
    // range of a double before the mantissa is taken out again.
    auto mantissa = 1.0;
    auto exponent = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        mantissa *= powers[k];
        if (k % 8 == 7 || k + 1 == n)
        {
            int e = 0;
            mantissa = std::frexp(mantissa, &e);
            exponent += e;
        }
    }
    return std::abs(10.0 * (std::log10(mantissa) + exponent * std::log10(2.0)));
}
} // namespace

void MixedReadsInverse::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
    for (auto& answer : kept)
        answer.valid = false;
}

MixedReadsInverse::Choice MixedReadsInverse::choose(const Emphasis* inverses, std::size_t count) const noexcept
{
    count = std::min(count, maximumReads);
    auto* oldest = &kept.front();
    for (auto& answer : kept)
    {
        if (answer.valid && answer.count == count && std::equal(inverses, inverses + count, answer.inverses.begin()))
        {
            answer.lastUse = ++uses;
            return answer.choice;
        }
        if (!answer.valid || (oldest->valid && answer.lastUse < oldest->lastUse))
            oldest = &answer;
    }

    auto& answer = *oldest;
    std::copy(inverses, inverses + count, answer.inverses.begin());
    answer.count = count;
    answer.choice = work(inverses, count);
    answer.lastUse = ++uses;
    answer.valid = true;
    return answer.choice;
}

MixedReadsInverse::Choice MixedReadsInverse::work(const Emphasis* inverses, std::size_t count) const noexcept
{
    Choice choice;

    // Reads that need the same shape differ only in gain: the deepest of them serves all.
    const Emphasis* shaped = nullptr;
    auto oneShape = true;
    auto needsNothing = false;
    for (std::size_t j = 0; j < count; ++j)
    {
        if (inverses[j].isNone())
        {
            needsNothing = true;
            continue;
        }
        if (shaped == nullptr)
            shaped = &inverses[j];
        else if (!sameShape(*shaped, inverses[j]))
            oneShape = false;
    }
    if (shaped == nullptr)
        return choice;
    if (oneShape)
    {
        choice.first = *shaped;
        for (std::size_t j = 0; j < count; ++j)
            if (!inverses[j].isNone())
                choice.first.decibels = std::min(choice.first.decibels, inverses[j].decibels);
        if (needsNothing)
            choice.first.decibels = std::min(choice.first.decibels, 0.0);
        return choice;
    }

    // The most any read may be given at each probe. Reads that need the
    // same inverse (a course heard at rest at both ends of its stretch) are
    // weighed once.
    Powers allowed, curve;
    allowed.fill(needsNothing ? 1.0 : std::numeric_limits<double>::infinity());
    std::array<double, maximumReads> areas{};
    std::array<bool, maximumReads> repeated{};
    for (std::size_t j = 0; j < count; ++j)
    {
        repeated[j] = std::find(inverses, inverses + j, inverses[j]) != inverses + j;
        if (repeated[j])
            continue;
        shapes[j].setShape(inverses[j], probes);
        shapes[j].powersAt(inverses[j].decibels, curve);
        areas[j] = areaOf(curve);
        for (std::size_t k = 0; k < curve.size(); ++k)
            allowed[k] = std::min(allowed[k], curve[k]);
    }

    // Cuts go in series, the two largest; a boost only where no read needs a cut.
    std::size_t deepest = count, nextDeepest = count;
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!(inverses[j].decibels < 0.0) || inverses[j].isNone() || repeated[j])
            continue;
        if (deepest == count || areas[j] > areas[deepest])
        {
            nextDeepest = deepest;
            deepest = j;
        }
        else if (nextDeepest == count || areas[j] > areas[nextDeepest])
        {
            nextDeepest = j;
        }
    }

    if (deepest != count)
    {
        choice.first = inverses[deepest];
        if (nextDeepest != count)
            choice.second = inverses[nextDeepest];
    }
    else
    {
        // The largest share of one boost that stays under every read's
        // inverse; reads of one shape share what their searches found.
        auto bestScore = 0.0;
        std::array<ShelfPeakPowers::FitsFound, maximumReads> found;
        for (std::size_t j = 0; j < count; ++j)
        {
            if (inverses[j].isNone() || repeated[j])
                continue;
            const auto first =
                static_cast<std::size_t>(std::find_if(inverses, inverses + j,
                                                      [&](const Emphasis& other)
                                                      {
                                                          return other.type == inverses[j].type &&
                                                                 other.frequency == inverses[j].frequency &&
                                                                 other.quality == inverses[j].quality;
                                                      }) -
                                         inverses);
            const auto low = shapes[j].largestFittingShare(inverses[j].decibels, allowed, tolerancePower, found[first]);
            if (low * areas[j] > bestScore)
            {
                bestScore = low * areas[j];
                choice.first = inverses[j];
                choice.first.decibels *= low;
            }
        }
    }

    return choice;
}
} // namespace quorin::node_graph
