#include "dsp/eq/SectionProduct.h"

#include <juce_core/juce_core.h>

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

void SectionProduct::addNode(sFilterTypesEnum type, double sampleRate, double frequency, double quality,
                             double gainFactor) noexcept
{
    // Capacity is sized for the longest chain any user builds.
    jassert(count < capacity);
    DirectFormCoefficients coefficients;
    if (count == capacity || !designNodeFilter(type, sampleRate, frequency, quality, gainFactor, coefficients))
        return;
    sections[count++] = SquaredResponse::of(coefficients);
}
} // namespace quorin::node_graph
