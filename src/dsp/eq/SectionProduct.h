#pragma once

#include "dsp/eq/EqNodeDesign.h"

#include <array>
#include <cstddef>

namespace quorin::node_graph
{
// Where a frequency lies for SquaredResponse: 4 sin^2(pi f / sampleRate).
double squaredResponseArgument(double frequency, double sampleRate) noexcept;

// The squared magnitude of one biquad at any frequency, as the ratio of two
// quadratics in phi = 4 sin^2(w / 2). Exact to rounding, with no complex
// arithmetic, and free of the cancellation a polynomial in cos w suffers at the
// lowest frequencies (a high-pass's numerator there is of the order w^4).
struct SquaredResponse
{
    double n0 = 1.0, n1 = 0.0, n2 = 0.0;
    double d0 = 1.0, d1 = 0.0, d2 = 0.0;

    static SquaredResponse of(const DirectFormCoefficients& c) noexcept;

    // The shelf or peak designNodeFilter designs, straight from its analogue
    // prototype, with no design in between: one tangent, no sine, cosine or
    // power. `type` must be a shelf or peak, `quality` positive.
    static SquaredResponse ofShelfOrPeak(sFilterTypesEnum type, double sampleRate, double frequency, double quality,
                                         double gainFactor) noexcept;

    // The same for a section whose squared prewarped frequency,
    // tan^2(pi f / sampleRate), is known already.
    static SquaredResponse ofShelfOrPeak(sFilterTypesEnum type, double prewarpedSquared, double quality,
                                         double gainFactor) noexcept;

    // tan^2(pi f / sampleRate) for a shelf or peak at `frequency`, within the
    // limits of its design (at least 2 Hz, below Nyquist); the tangent looked
    // up in `prewarps` where one is given.
    static double prewarpedSquaredOf(double sampleRate, double frequency) noexcept;
    static double prewarpedSquaredOf(double sampleRate, double frequency, PrewarpCache& prewarps) noexcept;

    // The least gain factor a shelf or peak is designed with: -300 dB.
    static double lowestGainFactor() noexcept;

    // |H|^2 at `phi`; floored, as a magnitude of 1e-15 over at least 1e-12
    // would be, so that products stay finite.
    double at(double phi) const noexcept
    {
        const auto numerator = n0 + phi * (n1 + phi * n2);
        const auto denominator = d0 + phi * (d1 + phi * d2);
        const auto value = numerator / (denominator > 1.0e-24 ? denominator : 1.0e-24);
        return value > 1.0e-30 ? value : 1.0e-30;
    }

    // at() at each of the `count` frequencies `phis`, into `out` or (`multiplies`)
    // multiplying it: two at a time, each lane as at() works it out.
    template<bool multiplies>
    void atEach(const double* phis, double* out, std::size_t count) const noexcept
    {
        using afw::dsp::DoublePair;
        const DoublePair lowestDenominator{1.0e-24, 1.0e-24}, lowestValue{1.0e-30, 1.0e-30};
        std::size_t k = 0;
        for (; k + 2 <= count; k += 2)
        {
            const auto phi = afw::dsp::loadPair(phis + k);
            const auto numerator = n0 + phi * (n1 + phi * n2);
            const auto denominator = d0 + phi * (d1 + phi * d2);
            const auto value =
                afw::dsp::maxLanes(numerator / afw::dsp::maxLanes(denominator, lowestDenominator), lowestValue);
            afw::dsp::storePair(out + k, multiplies ? afw::dsp::loadPair(out + k) * value : value);
        }
        for (; k < count; ++k)
            out[k] = multiplies ? out[k] * at(phis[k]) : at(phis[k]);
    }
};

// A constant factor times the squared responses of a few sections: the
// power response of a chain of equaliser nodes and gains, taken apart so that
// it can be evaluated at any frequency without designing anything again.
// Nothing allocates.
class SectionProduct
{
public:
    static constexpr std::size_t capacity = 32;

    // Empties the chain down to a constant power factor.
    void reset(double factor) noexcept
    {
        constant = factor;
        count = 0;
    }

    // Adds a node of `type` designed at `sampleRate` (what designNodeFilter
    // designs); a node with no design adds nothing.
    void addNode(sFilterTypesEnum type, double sampleRate, double frequency, double quality,
                 double gainFactor) noexcept;
    // The same, a shelf's or peak's tangent looked up in `prewarps`: a chain
    // worked out at one speed after another meets the same frequencies again.
    void addNode(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                 PrewarpCache& prewarps) noexcept;

    double at(double phi) const noexcept
    {
        auto value = constant;
        for (std::size_t s = 0; s < count; ++s)
            value *= sections[s].at(phi);
        return value;
    }

    // The product at each of `phis`, into `out`.
    template<std::size_t n>
    void evaluate(const std::array<double, n>& phis, std::array<double, n>& out) const noexcept
    {
        out.fill(constant);
        for (std::size_t s = 0; s < count; ++s)
            sections[s].atEach<true>(phis.data(), out.data(), n);
    }

    std::size_t size() const noexcept { return count; }

private:
    template<typename PrewarpedSquared>
    void add(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
             PrewarpedSquared&& prewarpedSquared) noexcept;

    std::array<SquaredResponse, capacity> sections;
    std::size_t count = 0;
    double constant = 1.0;
};
} // namespace quorin::node_graph
