#pragma once

#include "dsp/afw/LanePair.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace afw
{
namespace dsp
{
// The three outputs of one step of a state-variable section.
template<typename Value>
struct TptOutputs
{
    Value lowPass;
    Value bandPass;
    Value highPass;
};

// One step of a second-order topology-preserving state-variable section, with
// g = tan(pi x cutoff / rate), R2 = 1 / resonance and
// h = 1 / (1 + R2 g + g^2), on the integrator states s1 and s2. The caller
// holds the states (in registers while a block runs, or two channels' as the
// lanes of pairs). The arithmetic is that of JUCE's state-variable and
// Linkwitz-Riley filters, so every filter built on it gives their results bit
// for bit.
template<typename Coefficient, typename Value>
TptOutputs<Value> tptStep(Coefficient g, Coefficient R2, Coefficient h, Value& s1, Value& s2, Value x) noexcept
{
    const Value highPass = h * (x - (R2 + g) * s1 - s2);
    const Value bandPass = g * highPass + s1;
    s1 = g * highPass + bandPass;
    const Value lowPass = g * bandPass + s2;
    s2 = g * bandPass + lowPass;
    return {lowPass, bandPass, highPass};
}

// A section's coefficients with each one in both lanes of a pair, for a loop
// that runs two channels as the lanes: held as local values they stay in
// registers, where coefficients read through their owner would be loaded and
// spread into both lanes again for every sample (the compiler cannot tell that
// the samples written do not overlap them). Each lane computes what the
// scalar coefficients give.
struct TptSectionPair
{
    DoublePair g{};
    DoublePair R2{};
    DoublePair h{};

    TptOutputs<DoublePair> step(DoublePair& s1, DoublePair& s2, DoublePair x) const noexcept
    {
        return tptStep(g, R2, h, s1, s2, x);
    }
};

// The double-precision coefficients of a section with Butterworth damping
// (resonance 1 / sqrt 2), the design of JUCE's state-variable filter at its
// default resonance and of each half of its Linkwitz-Riley filter.
struct ButterworthTptSection
{
    double g = 0.0;
    double R2 = 0.0;
    double h = 0.0;

    static ButterworthTptSection at(double cutoff, double sampleRate) noexcept
    {
        ButterworthTptSection section;
        section.g = std::tan(juce::MathConstants<double>::pi * cutoff / sampleRate);
        section.R2 = std::sqrt(2.0);
        section.h = 1.0 / (1.0 + section.R2 * section.g + section.g * section.g);
        return section;
    }

    template<typename Value>
    TptOutputs<Value> step(Value& s1, Value& s2, Value x) const noexcept
    {
        return tptStep(g, R2, h, s1, s2, x);
    }

    TptSectionPair inBothLanes() const noexcept { return {pairOf(g, g), pairOf(R2, R2), pairOf(h, h)}; }
};
} // namespace dsp
} // namespace afw
