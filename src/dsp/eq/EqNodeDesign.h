#pragma once

#include "dsp/afw/LanePair.h"
#include "parameters/NodeGraphDescriptor.h"

#include <algorithm>
#include <array>

namespace quorin::node_graph
{
// One second-order section as a state-variable filter on trapezoidal
// integrators, with its outputs mixed into the node's response:
//   v1 = a1 ic1 + a2 (x - ic2);  v2 = ic2 + a2 ic1 + a3 (x - ic2)
//   ic1 <- 2 v1 - ic1;  ic2 <- 2 v2 - ic2;  y = m0 x + m1 v1 + m2 v2
// Its states are the integrators' own, so the coefficients may move from one
// sample to the next, as in a glide, without the state meaning something else
// under the new ones and ringing out louder than either design. At rest it
// has the same response as the cookbook biquad. The defaults are the identity.
struct SvfCoefficients
{
    double a1 = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double m0 = 1.0;
    double m1 = 0.0;
    double m2 = 0.0;
};

// A normalised biquad (a0 = 1) in transposed direct form II:
//   y = b0 x + s1;  s1 = b1 x - a1 y + s2;  s2 = b2 x - a2 y
// A fresh filter runs its start-up glide in this form, as it always has, so
// that a new instance starts exactly as before; everything else runs in
// sections. The defaults are the identity.
struct DirectFormCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Designs the section of an equaliser node into `out` without allocating:
// Butterworth low- and high-pass (the quality is not used) and the cookbook
// shelves and peak for a linear gain factor, each the bilinear transform
// prewarped at the node frequency. The gain factor is floored at -300 dB, so a
// factor of 0 still gives finite coefficients; shelves and peaks use at least
// 2 Hz. Frequencies are kept below the Nyquist frequency, where the designs
// would turn unstable. A type that is no filter, or a frequency or quality that
// is not positive, designs nothing and leaves `out` as it was. Returns whether
// it designed.
bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      SvfCoefficients& out) noexcept;

// The prewarped frequencies, tan(pi f / sampleRate), of the last few designs:
// a glide of the gain alone (every fade, trade and gain automation) designs
// the same frequency sample after sample, and finds its tangent here. A
// design through the cache is the very design designNodeFilter makes.
class PrewarpCache
{
public:
    double prewarped(double frequency, double sampleRate) noexcept;

private:
    struct Slot
    {
        double frequency = -1.0;
        double sampleRate = -1.0;
        double prewarped = 0.0;
    };
    std::array<Slot, 16> slots;
};

// A node's design with all but its frequency worked out: a node the tape plays
// at a speed that keeps moving is designed again, for each speed, at the cost
// of its prewarping alone. At any frequency it makes the very section
// designNodeFilter makes (which designs through it).
class NodeShape
{
public:
    NodeShape() = default;
    NodeShape(sFilterTypesEnum type, double quality, double gainFactor) noexcept;

    // Whether designNodeFilter designs this node at all at `frequency`.
    bool designsAt(double sampleRate, double frequency) const noexcept
    {
        return sampleRate > 0.0 && frequency > 0.0 && typeDesigns;
    }

    // The frequency the design prewarps, from the node's (below Nyquist).
    double prewarpedFrequencyOf(double frequency) const noexcept
    {
        return isPassShape ? frequency : std::max(frequency, lowestShelfOrPeakFrequency);
    }

    // The section for `prewarped`, tan(pi f / sampleRate) of prewarpedFrequencyOf(f).
    SvfCoefficients sectionAt(double prewarped) const noexcept;

    // designNodeFilter through `cache`, at `frequency`, when designsAt() it.
    SvfCoefficients sectionAt(double sampleRate, double frequency, PrewarpCache& cache) const noexcept;
    // The same, its prewarping worked out afresh: for a frequency that a
    // cache would seldom hold, such as one following a tape's swinging speed.
    SvfCoefficients sectionAt(double sampleRate, double frequency) const noexcept;

private:
    static constexpr double lowestShelfOrPeakFrequency = 2.0;

    enum class CutoffScale
    {
        none,
        divided,
        multiplied
    };

    bool typeDesigns = false;
    bool isPassShape = false;
    CutoffScale cutoffScale = CutoffScale::none;
    double scale = 1.0;
    double damping = 0.0;
    double m0 = 1.0;
    double m1 = 0.0;
    double m2 = 0.0;
};

// designNodeFilter, its prewarping looked up in `cache`.
bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      SvfCoefficients& out, PrewarpCache& cache) noexcept;

// The section of a node whose gain glides, at `decibels`: the design both banks
// make of a shelf or peak as it glides, the first bank for the section it runs,
// the second for the very section it runs backwards. The second bank gives a
// glide back exactly only while its coefficients are the first bank's to the
// last bit, so both design here and nowhere else: the gain factor by the one
// exponential of sectionGainFactorOf, the tangent the same cached or not.
bool designGlidingSection(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double decibels,
                          SvfCoefficients& out, PrewarpCache& cache) noexcept;

// One sample through a section; `ic1` and `ic2` are its integrator states.
// `Value` is a double, or a pair of doubles that takes two channels at once,
// one in each lane, each lane with the scalar step's operations in its order,
// so that each channel gets the bits it gets alone.
template<typename Value>
inline Value svfStep(const SvfCoefficients& c, Value x, Value& ic1, Value& ic2) noexcept
{
    const auto v3 = x - ic2;
    const auto v1 = c.a1 * ic1 + c.a2 * v3;
    const auto v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    return c.m0 * x + c.m1 * v1 + c.m2 * v2;
}

// How much of the input a section passes at once, before its states answer:
// its response at infinite frequency. Shelves and peaks of any gain pass a
// positive share, so a section of theirs can be run backwards (svfUndoStep).
inline double svfDirectGain(const SvfCoefficients& c) noexcept
{
    return c.m0 + c.m1 * c.a2 + c.m2 * c.a3;
}

// The input that took a section from its states `ic1` and `ic2` to the output
// `y`, given the reciprocal of its direct gain: one sample of the section run
// backwards, its states moved on as the section's own step moves them. Behind
// the same section with the same coefficients, sample for sample, it gives
// back exactly what went in, however the coefficients move; at rest it has
// the response of the section designed for the opposite gain.
inline double svfUndoStep(const SvfCoefficients& c, double inverseDirectGain, double y, double& ic1,
                          double& ic2) noexcept
{
    const auto v1WithoutInput = c.a1 * ic1 - c.a2 * ic2;
    const auto v2WithoutInput = ic2 + c.a2 * ic1 - c.a3 * ic2;
    const auto x = (y - c.m1 * v1WithoutInput - c.m2 * v2WithoutInput) * inverseDirectGain;
    const auto v1 = v1WithoutInput + c.a2 * x;
    const auto v2 = v2WithoutInput + c.a3 * x;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    return x;
}

// A section's design laid out for svfUndoStepInLanes: its coefficients in the
// pairs the step multiplies at once.
struct SvfUndoLanes
{
    afw::dsp::DoublePair a1a2;
    afw::dsp::DoublePair a2a3;
    afw::dsp::DoublePair m1m2;
    double inverseDirectGain = 1.0;
};

inline SvfUndoLanes svfUndoLanesOf(const SvfCoefficients& c, double inverseDirectGain) noexcept
{
    return {afw::dsp::pairOf(c.a1, c.a2), afw::dsp::pairOf(c.a2, c.a3), afw::dsp::pairOf(c.m1, c.m2),
            inverseDirectGain};
}

// svfUndoStep with the section's two states as the lanes of one pair `ic`
// (ic1, ic2): the two halves of each step that do not depend on each other
// are taken at once, each lane with the scalar step's operations in its
// order, so that it gives the very bits svfUndoStep gives. The first lane's
// sum has no term of its own; it adds -0, which leaves every value as it is,
// a zero's sign too.
inline double svfUndoStepInLanes(const SvfUndoLanes& c, double y, afw::dsp::DoublePair& ic) noexcept
{
    const auto ic1 = afw::dsp::firstInBoth(ic);
    const auto ic2 = afw::dsp::secondInBoth(ic);
    const auto withoutInput = (afw::dsp::withFirst(ic, -0.0) + c.a1a2 * ic1) - c.a2a3 * ic2;
    const auto mixed = c.m1m2 * withoutInput;
    const auto x = (y - mixed[0] - mixed[1]) * c.inverseDirectGain;
    const auto v = withoutInput + c.a2a3 * x;
    ic = 2.0 * v - ic;
    return x;
}

// The cookbook biquad in direct form for the same node, with the same limits.
bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      DirectFormCoefficients& out) noexcept;

// One sample through a direct-form biquad; `s1` and `s2` are its states.
// Inline, as svfStep is: states handed by reference to a step the compiler
// cannot see escape, and then every loop of the function that holds them, the
// at-rest loop too, stores and reloads them around every sample, which nearly
// doubles the cost of a resting equaliser.
inline double directFormStep(const DirectFormCoefficients& c, double x, double& s1, double& s2) noexcept
{
    const auto y = x * c.b0 + s1;
    s1 = x * c.b1 - y * c.a1 + s2;
    s2 = x * c.b2 - y * c.a2;
    return y;
}

// Integrator states under `section` from which its output, without further
// input, goes on as the direct-form state `states` under `directForm` would.
void convertToSectionStates(const DirectFormCoefficients& directForm, const SvfCoefficients& section,
                            double (&states)[2]) noexcept;

// The state of a filter that has died away is set to zero rather than left to
// decay through denormal numbers.
// Inline, so that the states it is handed stay in registers in the loops around it.
inline void snapToZero(double& value) noexcept
{
    if (!(value < -1.0e-8f || value > 1.0e-8f))
        value = 0.0;
}
} // namespace quorin::node_graph
