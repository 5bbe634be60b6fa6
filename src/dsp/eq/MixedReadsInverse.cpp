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
// areasOf keeps never leaves that range.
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

// Whether curve `one` of `count` lies at or below every other at every probe,
// within the tolerance; `likeliestAbove`, checked first, ends most searches.
template<std::size_t n>
bool coversEvery(const std::array<double, n>* curves, std::size_t count, std::size_t one,
                 std::size_t likeliestAbove) noexcept
{
    const auto covers = [&](std::size_t other)
    {
        for (std::size_t k = 0; k < n; ++k)
            if (curves[one][k] > curves[other][k] * tolerancePower)
                return false;
        return true;
    };
    if (!covers(likeliestAbove))
        return false;
    for (std::size_t c = 0; c < count; ++c)
        if (c != one && c != likeliestAbove && !covers(c))
            return false;
    return true;
}

// Whether a curve crosses 0 dB (the steepest shelves overshoot).
template<std::size_t n>
bool crossesOne(const std::array<double, n>& powers) noexcept
{
    auto anyBelowOne = false, anyAboveOne = false;
    for (const auto power : powers)
    {
        anyBelowOne |= power < 1.0;
        anyAboveOne |= power > 1.0;
    }
    return anyBelowOne && anyAboveOne;
}

// The sums over the probes of `count` responses' sizes in dB. A curve that
// stays on one side of 0 dB (every shelf and peak but the steepest shelves)
// sums to the dB of the product of its powers, one logarithm in place of one
// per probe. Each product is kept as mantissa and exponent, so that it
// neither overflows nor underflows: eight powers of a section multiply to far
// less than the range of a double before the mantissa is taken out again.
// Four curves are multiplied side by side, each in its own order of probes,
// so that their chains of multiplications overlap.
template<std::size_t n>
void areasOf(const std::array<double, n>* curves, std::size_t count, double* areas) noexcept
{
    constexpr std::size_t side = 4;
    for (std::size_t first = 0; first < count; first += side)
    {
        std::array<const std::array<double, n>*, side> lanes;
        for (std::size_t l = 0; l < side; ++l)
            lanes[l] = &curves[std::min(first + l, count - 1)];
        std::array<double, side> mantissas;
        mantissas.fill(1.0);
        std::array<int, side> exponents{};
        for (std::size_t k = 0; k < n; ++k)
        {
            for (std::size_t l = 0; l < side; ++l)
                mantissas[l] *= (*lanes[l])[k];
            if (k % 8 == 7 || k + 1 == n)
                for (std::size_t l = 0; l < side; ++l)
                {
                    int e = 0;
                    mantissas[l] = mantissaOf(mantissas[l], e);
                    exponents[l] += e;
                }
        }
        for (std::size_t l = 0; l < side && first + l < count; ++l)
            areas[first + l] = std::abs(10.0 * (std::log10(mantissas[l]) + exponents[l] * std::log10(2.0)));
    }

    for (std::size_t c = 0; c < count; ++c)
        if (crossesOne(curves[c]))
        {
            auto area = 0.0;
            for (const auto power : curves[c])
                area += std::abs(10.0 * std::log10(power));
            areas[c] = area;
        }
}

bool sameShapeExactly(const Emphasis& a, const Emphasis& b) noexcept
{
    return a.type == b.type && a.frequency == b.frequency && a.quality == b.quality;
}
} // namespace

void MixedReadsInverse::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
    kept.forget();
}

MixedReadsInverse::Choice MixedReadsInverse::choose(const Emphasis* inverses, std::size_t count) const noexcept
{
    return kept
        .find([&](const Kept& answer)
              { return answer.count == count && std::equal(inverses, inverses + count, answer.inverses.begin()); },
              [&](Kept& answer)
              {
                  std::copy(inverses, inverses + count, answer.inverses.begin());
                  answer.count = count;
                  answer.choice = work(inverses, count);
              })
        .choice;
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

void MixedReadsInverse::curveOfRead(std::size_t read, const Emphasis& inverse, Powers& curve) const noexcept
{
    shapes[read].setShape(inverse, probes);
    shapes[read].powersAt(inverse.decibels, curve);
}

MixedReadsInverse::Choice MixedReadsInverse::seriesOfCuts(const Emphasis* inverses, std::size_t count,
                                                          const std::array<bool, maximumReads>& weighed) const noexcept
{
    // The two cuts of largest area go in series; the boosts are left out.
    std::array<std::size_t, maximumReads> cuts;
    std::size_t cutCount = 0;
    for (std::size_t j = 0; j < count; ++j)
        if (weighed[j] && inverses[j].decibels < 0.0)
            cuts[cutCount++] = j;

    Choice choice;
    if (cutCount == 1)
    {
        choice.first = inverses[cuts[0]];
        return choice;
    }

    std::array<Powers, maximumReads> curves;
    for (std::size_t c = 0; c < cutCount; ++c)
        curveOfRead(cuts[c], inverses[cuts[c]], curves[c]);
    std::array<double, maximumReads> areas;
    areasOf(curves.data(), cutCount, areas.data());

    std::size_t deepest = cutCount, nextDeepest = cutCount;
    for (std::size_t c = 0; c < cutCount; ++c)
    {
        if (deepest == cutCount || areas[c] > areas[deepest])
        {
            nextDeepest = deepest;
            deepest = c;
        }
        else if (nextDeepest == cutCount || areas[c] > areas[nextDeepest])
        {
            nextDeepest = c;
        }
    }

    // Where the deepest cut alone already cuts as much as every other at
    // every probe (shelves of one kind reaching further: a mix of reads that
    // play at speeds apart), a second cut in series would only cut the mix
    // below every read's own inverse, and the output would step back up where
    // the mix ends.
    choice.first = inverses[cuts[deepest]];
    if (!coversEvery(curves.data(), cutCount, deepest, nextDeepest))
        choice.second = inverses[cuts[nextDeepest]];
    return choice;
}

MixedReadsInverse::Choice MixedReadsInverse::fittingBoost(const Emphasis* inverses, std::size_t count,
                                                          const std::array<bool, maximumReads>& weighed,
                                                          bool needsNothing) const noexcept
{
    // The most any read may be given at each probe.
    std::array<std::size_t, maximumReads> boosts;
    std::size_t boostCount = 0;
    std::array<Powers, maximumReads> curves;
    Powers allowed;
    allowed.fill(needsNothing ? 1.0 : std::numeric_limits<double>::infinity());
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!weighed[j])
            continue;
        auto& curve = curves[boostCount];
        curveOfRead(j, inverses[j], curve);
        for (std::size_t k = 0; k < allowed.size(); ++k)
            allowed[k] = std::min(allowed[k], curve[k]);
        boosts[boostCount++] = j;
    }
    std::array<double, maximumReads> areas;
    areasOf(curves.data(), boostCount, areas.data());

    // The largest share of one boost that stays under every read's inverse;
    // reads of one shape share what their searches found.
    Choice choice;
    auto bestScore = 0.0;
    std::array<ShelfPeakPowers::FitsFound, maximumReads> found;
    for (std::size_t b = 0; b < boostCount; ++b)
    {
        const auto j = boosts[b];
        const auto first = static_cast<std::size_t>(std::find_if(inverses, inverses + j,
                                                                 [&](const Emphasis& other)
                                                                 { return sameShapeExactly(other, inverses[j]); }) -
                                                    inverses);
        const auto low = shapes[j].largestFittingShare(inverses[j].decibels, allowed, tolerancePower, found[first]);
        if (low * areas[b] > bestScore)
        {
            bestScore = low * areas[b];
            choice.first = inverses[j];
            choice.first.decibels *= low;
        }
    }

    return choice;
}
} // namespace quorin::node_graph
