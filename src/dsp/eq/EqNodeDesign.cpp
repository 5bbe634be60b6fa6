#include "dsp/eq/EqNodeDesign.h"

#include "dsp/NyquistLimit.h"
#include "dsp/eq/EqNodeRules.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorin::node_graph
{
namespace
{
// Shelves and peaks take the square root of the gain factor as the cookbook's A
// and divide by it: a factor of 0 would give infinite coefficients, so it is
// floored at -300 dB.
const double lowestGainFactor = juce::Decibels::decibelsToGain(-300.0, -301.0);

// The section for the prewarped cutoff `g`, damping `k` and output mix.
SvfCoefficients makeSection(double g, double k, double m0, double m1, double m2) noexcept
{
    SvfCoefficients c;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.m0 = m0;
    c.m1 = m1;
    c.m2 = m2;
    return c;
}

using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

DirectFormCoefficients normalise(const std::array<double, 6>& design) noexcept
{
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0 ? 1.0 / a0 : 0.0;

    return {design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse, design[4] * a0Inverse,
            design[5] * a0Inverse};
}

// Low- and high-pass nodes design at any frequency, shelves and peaks with a
// quality as well; anything else designs nothing.
bool hasDesign(sFilterTypesEnum type, double sampleRate, double frequency, double quality) noexcept
{
    if (!(sampleRate > 0.0) || !(frequency > 0.0))
        return false;
    return isPass(type) || (isShelfOrPeak(type) && quality > 0.0);
}

double prewarpedFrequency(double frequency, double sampleRate) noexcept
{
    return std::tan(juce::MathConstants<double>::pi * frequency / sampleRate);
}

// The designs proper, for a node that has one, at a frequency below Nyquist,
// with `prewarped(hz)` giving tan(pi hz / sampleRate).
template<typename Prewarp>
SvfCoefficients sectionFor(sFilterTypesEnum type, double f, double quality, double gainFactor,
                           Prewarp&& prewarped) noexcept
{
    const NodeShape shape(type, quality, gainFactor);
    return shape.sectionAt(prewarped(shape.prewarpedFrequencyOf(f)));
}

DirectFormCoefficients directFormFor(sFilterTypesEnum type, double sampleRate, double f, double quality,
                                     double gainFactor) noexcept
{
    if (type == sFilterTypesEnum::lowPass)
        return normalise(Designs::makeLowPass(sampleRate, f));
    if (type == sFilterTypesEnum::highPass)
        return normalise(Designs::makeHighPass(sampleRate, f));

    const auto g = std::max(gainFactor, lowestGainFactor);

    if (type == sFilterTypesEnum::lowShelf)
        return normalise(Designs::makeLowShelf(sampleRate, f, quality, g));
    if (type == sFilterTypesEnum::peak)
        return normalise(Designs::makePeakFilter(sampleRate, f, quality, g));
    return normalise(Designs::makeHighShelf(sampleRate, f, quality, g));
}

template<typename Coefficients>
bool designWith(Coefficients (*design)(sFilterTypesEnum, double, double, double, double) noexcept,
                sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                Coefficients& out) noexcept
{
    if (!hasDesign(type, sampleRate, frequency, quality))
        return false;

    out = design(type, sampleRate, limitBelowNyquist(frequency, sampleRate), quality, gainFactor);
    return true;
}

SvfCoefficients plainSectionFor(sFilterTypesEnum type, double sampleRate, double f, double quality,
                                double gainFactor) noexcept
{
    return sectionFor(type, f, quality, gainFactor,
                      [sampleRate](double hz) { return prewarpedFrequency(hz, sampleRate); });
}
} // namespace

NodeShape::NodeShape(sFilterTypesEnum type, double quality, double gainFactor) noexcept
    : typeDesigns(isPass(type) || (isShelfOrPeak(type) && quality > 0.0))
    , isPassShape(isPass(type))
{
    // The Butterworth quality, 1/sqrt(2), is a damping of sqrt(2).
    constexpr auto butterworthDamping = juce::MathConstants<double>::sqrt2;
    if (type == sFilterTypesEnum::lowPass)
    {
        damping = butterworthDamping;
        m0 = 0.0;
        m1 = 0.0;
        m2 = 1.0;
        return;
    }
    if (type == sFilterTypesEnum::highPass)
    {
        damping = butterworthDamping;
        m0 = 1.0;
        m1 = -butterworthDamping;
        m2 = -1.0;
        return;
    }

    const auto a = std::sqrt(std::max(gainFactor, lowestGainFactor));
    const auto k = 1.0 / quality;
    if (type == sFilterTypesEnum::lowShelf)
    {
        cutoffScale = CutoffScale::divided;
        scale = std::sqrt(a);
        damping = k;
        m0 = 1.0;
        m1 = k * (a - 1.0);
        m2 = a * a - 1.0;
    }
    else if (type == sFilterTypesEnum::peak)
    {
        damping = k / a;
        m0 = 1.0;
        m1 = k / a * (a * a - 1.0);
        m2 = 0.0;
    }
    else
    {
        cutoffScale = CutoffScale::multiplied;
        scale = std::sqrt(a);
        damping = k;
        m0 = a * a;
        m1 = k * (1.0 - a) * a;
        m2 = 1.0 - a * a;
    }
}

SvfCoefficients NodeShape::sectionAt(double prewarped) const noexcept
{
    auto g = prewarped;
    if (cutoffScale == CutoffScale::divided)
        g = prewarped / scale;
    else if (cutoffScale == CutoffScale::multiplied)
        g = prewarped * scale;
    return makeSection(g, damping, m0, m1, m2);
}

SvfCoefficients NodeShape::sectionAt(double sampleRate, double frequency, PrewarpCache& cache) const noexcept
{
    return sectionAt(cache.prewarped(prewarpedFrequencyOf(limitBelowNyquist(frequency, sampleRate)), sampleRate));
}

SvfCoefficients NodeShape::sectionAt(double sampleRate, double frequency) const noexcept
{
    return sectionAt(prewarpedFrequency(prewarpedFrequencyOf(limitBelowNyquist(frequency, sampleRate)), sampleRate));
}

double PrewarpCache::prewarped(double frequency, double sampleRate) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &frequency, sizeof bits);
    auto& slot = slots[(bits ^ (bits >> 17) ^ (bits >> 34)) % slots.size()];
    if (slot.frequency != frequency || slot.sampleRate != sampleRate)
        slot = {frequency, sampleRate, prewarpedFrequency(frequency, sampleRate)};
    return slot.prewarped;
}

bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      SvfCoefficients& out) noexcept
{
    return designWith(&plainSectionFor, type, sampleRate, frequency, quality, gainFactor, out);
}

bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      SvfCoefficients& out, PrewarpCache& cache) noexcept
{
    if (!hasDesign(type, sampleRate, frequency, quality))
        return false;

    out = sectionFor(type, limitBelowNyquist(frequency, sampleRate), quality, gainFactor,
                     [&cache, sampleRate](double hz) { return cache.prewarped(hz, sampleRate); });
    return true;
}

bool designGlidingSection(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double decibels,
                          SvfCoefficients& out, PrewarpCache& cache) noexcept
{
    return designNodeFilter(type, sampleRate, frequency, quality, sectionGainFactorOf(decibels), out, cache);
}

bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      DirectFormCoefficients& out) noexcept
{
    return designWith(&directFormFor, type, sampleRate, frequency, quality, gainFactor, out);
}

// Integrator states under `section` from which its output, without further
// input, goes on as the direct-form state `states` under `directForm` would.
// Both have the same response, so matching the first two samples matches them
// all. A design that hides part of its state (a shelf or peak at exactly 0 dB,
// which the direct form still lets ring out) keeps nothing of it.
void convertToSectionStates(const DirectFormCoefficients& directForm, const SvfCoefficients& section,
                            double (&states)[2]) noexcept
{
    const auto y0 = states[0];
    const auto y1 = states[1] - directForm.a1 * states[0];

    const auto freeResponse = [&section](double ic1, double ic2, double& r0, double& r1)
    {
        r0 = svfStep(section, 0.0, ic1, ic2);
        r1 = svfStep(section, 0.0, ic1, ic2);
    };
    double p0, p1, q0, q1;
    freeResponse(1.0, 0.0, p0, p1);
    freeResponse(0.0, 1.0, q0, q1);

    const auto determinant = p0 * q1 - q0 * p1;
    const auto scale = std::max({std::abs(p0), std::abs(p1), std::abs(q0), std::abs(q1)});
    if (!(std::abs(determinant) > 1.0e-12 * scale * scale))
    {
        states[0] = states[1] = 0.0;
        return;
    }

    states[0] = (y0 * q1 - q0 * y1) / determinant;
    states[1] = (p0 * y1 - y0 * p1) / determinant;
}

} // namespace quorin::node_graph
