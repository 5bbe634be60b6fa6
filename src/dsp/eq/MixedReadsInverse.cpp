#include "dsp/eq/MixedReadsInverse.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// frexp for a finite, normal x, read off its bits with no call: the product
// areaOf keeps never leaves that range.
double mantissaOf(double x, int& exponent) noexcept
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7ffu);
    if (biasedExponent == 0 || biasedExponent == 0x7ff)
        return std::frexp(x, &exponent);
    exponent = biasedExponent - 1022;
    bits = (bits & ~(std::uint64_t{0x7ff} << 52)) | (std::uint64_t{1022} << 52);
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// The sum over the probes of the response's size in dB. A curve that stays on
// one side of 0 dB (every shelf and peak but the steepest shelves, which
// overshoot) sums to the dB of the product of its powers, one logarithm in
// place of one per probe.
template<std::size_t n>
double areaOf(const std::array<double, n>& powers) noexcept
{
    auto anyBelowOne = false, anyAboveOne = false;
    for (const auto power : powers)
    {
        anyBelowOne |= power < 1.0;
        anyAboveOne |= power > 1.0;
    }
    if (anyBelowOne && anyAboveOne)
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
            mantissa = mantissaOf(mantissa, e);
            exponent += e;
        }
    }
    return std::abs(10.0 * (std::log10(mantissa) + exponent * std::log10(2.0)));
}

bool sameShapeExactly(const Emphasis& a, const Emphasis& b) noexcept
{
    return a.type == b.type && a.frequency == b.frequency && a.quality == b.quality;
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

    // Reads that need the same inverse (a course heard at rest at both ends
    // of its stretch) are weighed once.
    std::array<bool, maximumReads> weighed{};
    auto anyCut = false;
    for (std::size_t j = 0; j < count; ++j)
    {
        weighed[j] = !inverses[j].isNone() && std::find(inverses, inverses + j, inverses[j]) == inverses + j;
        anyCut = anyCut || (weighed[j] && inverses[j].decibels < 0.0);
    }

    return anyCut ? seriesOfCuts(inverses, count, weighed) : fittingBoost(inverses, count, weighed, needsNothing);
}

double MixedReadsInverse::areaOfRead(std::size_t read, const Emphasis& inverse, Powers& curve) const noexcept
{
    shapes[read].setShape(inverse, probes);
    shapes[read].powersAt(inverse.decibels, curve);
    return areaOf(curve);
}

MixedReadsInverse::Choice MixedReadsInverse::seriesOfCuts(const Emphasis* inverses, std::size_t count,
                                                          const std::array<bool, maximumReads>& weighed) const noexcept
{
    // The two cuts of largest area go in series; the boosts are left out.
    Choice choice;
    Powers curve;
    std::size_t deepest = count, nextDeepest = count;
    auto deepestArea = 0.0, nextDeepestArea = 0.0;
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!weighed[j] || !(inverses[j].decibels < 0.0))
            continue;
        const auto area = areaOfRead(j, inverses[j], curve);
        if (deepest == count || area > deepestArea)
        {
            nextDeepest = deepest;
            nextDeepestArea = deepestArea;
            deepest = j;
            deepestArea = area;
        }
        else if (nextDeepest == count || area > nextDeepestArea)
        {
            nextDeepest = j;
            nextDeepestArea = area;
        }
    }

    choice.first = inverses[deepest];
    if (nextDeepest != count)
        choice.second = inverses[nextDeepest];
    return choice;
}

MixedReadsInverse::Choice MixedReadsInverse::fittingBoost(const Emphasis* inverses, std::size_t count,
                                                          const std::array<bool, maximumReads>& weighed,
                                                          bool needsNothing) const noexcept
{
    // The most any read may be given at each probe.
    Powers allowed, curve;
    allowed.fill(needsNothing ? 1.0 : std::numeric_limits<double>::infinity());
    std::array<double, maximumReads> areas{};
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!weighed[j])
            continue;
        areas[j] = areaOfRead(j, inverses[j], curve);
        for (std::size_t k = 0; k < curve.size(); ++k)
            allowed[k] = std::min(allowed[k], curve[k]);
    }

    // The largest share of one boost that stays under every read's inverse;
    // reads of one shape share what their searches found.
    Choice choice;
    auto bestScore = 0.0;
    std::array<ShelfPeakPowers::FitsFound, maximumReads> found;
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!weighed[j])
            continue;
        const auto first = static_cast<std::size_t>(std::find_if(inverses, inverses + j,
                                                                 [&](const Emphasis& other)
                                                                 { return sameShapeExactly(other, inverses[j]); }) -
                                                    inverses);
        const auto low = shapes[j].largestFittingShare(inverses[j].decibels, allowed, tolerancePower, found[first]);
        if (low * areas[j] > bestScore)
        {
            bestScore = low * areas[j];
            choice.first = inverses[j];
            choice.first.decibels *= low;
        }
    }
    return choice;
}
} // namespace quorin::node_graph
