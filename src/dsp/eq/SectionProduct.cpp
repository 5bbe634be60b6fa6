#include "dsp/eq/SectionProduct.h"

#include "dsp/Invariant.h"
#include "dsp/NyquistLimit.h"
#include "dsp/eq/EqNodeRules.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#include <cmath>

namespace quorin::node_graph
{
double squaredResponseArgument(double frequency, double sampleRate) noexcept
{
    const auto half = std::sin(juce::MathConstants<double>::pi * frequency / sampleRate);
    return 4.0 * half * half;
}

SquaredResponse SquaredResponse::of(const DirectFormCoefficients& c) noexcept
{
    // |b0 + b1 z^-1 + b2 z^-2|^2 on the unit circle, with cos w = 1 - phi / 2:
    //   (b0 + b1 + b2)^2 - phi (b1 (b0 + b2) + 4 b0 b2) + phi^2 b0 b2
    // and the same for (1, a1, a2).
    SquaredResponse response;
    const auto numeratorSum = c.b0 + c.b1 + c.b2;
    response.n0 = numeratorSum * numeratorSum;
    response.n1 = -(c.b1 * (c.b0 + c.b2) + 4.0 * c.b0 * c.b2);
    response.n2 = c.b0 * c.b2;
    const auto denominatorSum = 1.0 + c.a1 + c.a2;
    response.d0 = denominatorSum * denominatorSum;
    response.d1 = -(c.a1 * (1.0 + c.a2) + 4.0 * c.a2);
    response.d2 = c.a2;
    return response;
}

double SquaredResponse::lowestGainFactor() noexcept
{
    static const auto lowest = juce::Decibels::decibelsToGain(-300.0, -301.0);
    return lowest;
}

double SquaredResponse::prewarpedSquaredOf(double sampleRate, double frequency) noexcept
{
    const auto limited = std::max(limitBelowNyquist(frequency, sampleRate), 2.0);
    const auto prewarped = std::tan(juce::MathConstants<double>::pi * limited / sampleRate);
    return prewarped * prewarped;
}

double SquaredResponse::prewarpedSquaredOf(double sampleRate, double frequency, PrewarpCache& prewarps) noexcept
{
    const auto limited = std::max(limitBelowNyquist(frequency, sampleRate), 2.0);
    const auto prewarped = prewarps.prewarped(limited, sampleRate);
    return prewarped * prewarped;
}

SquaredResponse SquaredResponse::ofShelfOrPeak(sFilterTypesEnum type, double sampleRate, double frequency,
                                               double quality, double gainFactor) noexcept
{
    return ofShelfOrPeak(type, prewarpedSquaredOf(sampleRate, frequency), quality, gainFactor);
}

SquaredResponse SquaredResponse::ofShelfOrPeak(sFilterTypesEnum type, double c, double quality,
                                               double gainFactor) noexcept
{
    // The bilinear designs prewarped at the node's frequency put phi at the
    // prototype's squared frequency u = phi / ((4 - phi) c), c the squared
    // prewarped frequency. With A the square root of the gain factor:
    //   peak        (s^2 + s A / Q + 1) / (s^2 + s / (A Q) + 1)
    //   low shelf   A (s^2 + s sqrt(A) / Q + A) / (A s^2 + s sqrt(A) / Q + 1)
    //   high shelf  A (A s^2 + s sqrt(A) / Q + 1) / (s^2 + s sqrt(A) / Q + A)
    // Each |.|^2 at s = j sqrt(u), times (c (4 - phi))^2, is a quadratic in phi:
    //   (x c (4 - phi) - y phi)^2 + z c phi (4 - phi)
    // for (x, y, z) = (1, 1, d) with d the damping squared (A^2 / Q^2 or
    // 1 / (A^2 Q^2)) for a peak, and (A, 1, A / Q^2) and (1, A, A / Q^2) for the
    // two halves of a shelf.
    const auto quadratic = [c](double x, double y, double z, double& q0, double& q1, double& q2)
    {
        q0 = 16.0 * x * x * c * c;
        q1 = -8.0 * x * c * (x * c + y) + 4.0 * z * c;
        q2 = (x * c + y) * (x * c + y) - z * c;
    };

    const auto factor = std::max(gainFactor, lowestGainFactor());
    const auto overQualitySquared = 1.0 / (quality * quality);
    SquaredResponse response;
    if (type == sFilterTypesEnum::peak)
    {
        quadratic(1.0, 1.0, factor * overQualitySquared, response.n0, response.n1, response.n2);
        quadratic(1.0, 1.0, overQualitySquared / factor, response.d0, response.d1, response.d2);
        return response;
    }

    const auto a = std::sqrt(factor);
    const auto damping = a * overQualitySquared;
    const auto low = type == sFilterTypesEnum::lowShelf;
    quadratic(low ? a : 1.0, low ? 1.0 : a, damping, response.n0, response.n1, response.n2);
    quadratic(low ? 1.0 : a, low ? a : 1.0, damping, response.d0, response.d1, response.d2);
    response.n0 *= factor;
    response.n1 *= factor;
    response.n2 *= factor;
    return response;
}

void SectionProduct::addNode(sFilterTypesEnum type, double sampleRate, double frequency, double quality,
                             double gainFactor) noexcept
{
    add(type, sampleRate, frequency, quality, gainFactor,
        [](double rate, double hz) { return SquaredResponse::prewarpedSquaredOf(rate, hz); });
}

void SectionProduct::addNode(sFilterTypesEnum type, double sampleRate, double frequency, double quality,
                             double gainFactor, PrewarpCache& prewarps) noexcept
{
    add(type, sampleRate, frequency, quality, gainFactor,
        [&prewarps](double rate, double hz) { return SquaredResponse::prewarpedSquaredOf(rate, hz, prewarps); });
}

template<typename PrewarpedSquared>
void SectionProduct::add(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                         PrewarpedSquared&& prewarpedSquared) noexcept
{
    // Capacity is sized for the longest chain any user builds.
    VORNALT_INVARIANT(count < capacity);
    if (count < capacity && isShelfOrPeak(type))
    {
        if (sampleRate > 0.0 && frequency > 0.0 && quality > 0.0)
            sections[count++] =
                SquaredResponse::ofShelfOrPeak(type, prewarpedSquared(sampleRate, frequency), quality, gainFactor);
        return;
    }
    DirectFormCoefficients coefficients;
    if (count == capacity || !designNodeFilter(type, sampleRate, frequency, quality, gainFactor, coefficients))
        return;
    sections[count++] = SquaredResponse::of(coefficients);
}
} // namespace quorin::node_graph
