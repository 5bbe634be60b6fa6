#include "dsp/eq/MixedReadsInverse.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// How far above every read's own inverse a choice may reach at a probe.
constexpr double toleranceDecibels = 0.25;

bool sameShape(const Emphasis& a, const Emphasis& b) noexcept
{
    const auto close = [](double x, double y) { return std::abs(x - y) <= 1.0e-6 * std::max(std::abs(x), 1.0); };
    return a.type == b.type && close(a.frequency, b.frequency) && close(a.quality, b.quality);
}

double areaOf(const std::array<double, ProbeResponse::numProbes>& curve) noexcept
{
    auto area = 0.0;
    for (const auto value : curve)
        area += std::abs(value);
    return area;
}
} // namespace

void MixedReadsInverse::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
}

void MixedReadsInverse::decibelsOf(const Emphasis& section, double scale, Curve& out) const noexcept
{
    out.fill(0.0);
    probes.addDecibels(section.type, section.frequency, section.quality, scale * section.decibels, out);
}

MixedReadsInverse::Choice MixedReadsInverse::choose(const Emphasis* inverses, std::size_t count) const noexcept
{
    Choice choice;
    count = std::min(count, maximumReads);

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

    // The most any read may be given at each probe.
    Curve allowed, curve;
    allowed.fill(needsNothing ? 0.0 : 1.0e9);
    std::array<double, maximumReads> areas{};
    for (std::size_t j = 0; j < count; ++j)
    {
        decibelsOf(inverses[j], 1.0, curve);
        areas[j] = areaOf(curve);
        for (std::size_t k = 0; k < curve.size(); ++k)
            allowed[k] = std::min(allowed[k], curve[k]);
    }

    // Cuts go in series, the two largest; a boost only where no read needs a cut.
    std::size_t deepest = count, nextDeepest = count;
    for (std::size_t j = 0; j < count; ++j)
    {
        if (!(inverses[j].decibels < 0.0) || inverses[j].isNone())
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
        // The largest share of one boost that stays under every read's inverse.
        auto bestScore = 0.0;
        for (std::size_t j = 0; j < count; ++j)
        {
            if (inverses[j].isNone())
                continue;
            auto low = 0.0, high = 1.0;
            for (int step = 0; step < 12; ++step)
            {
                const auto middle = 0.5 * (low + high);
                decibelsOf(inverses[j], middle, curve);
                auto fits = true;
                for (std::size_t k = 0; k < curve.size() && fits; ++k)
                    fits = curve[k] <= allowed[k] + toleranceDecibels;
                (fits ? low : high) = middle;
            }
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
