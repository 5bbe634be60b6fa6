#include "gui/node_graph/FilterInfo.h"

#include "parameters/NodeGraphDescriptor.h"

#include <cmath>

namespace quorin::node_graph
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// ln 2 / 2 as a float: with it, sinh(k / q) turns a quality q into a bandwidth of 1 / q octaves.
constexpr double halfLn2 = 0.3465735912322998;

// Low- and high-pass: the alpha of a peak of quality 0.5, whatever the node's quality.
constexpr double passAlphaDivisor = 1.3333333291007683;

double shelfQuality(double quality)
{
    return (quality - 0.2) / 11.8 * 1.2 + 0.3;
}
} // namespace

void FilterInfo::update()
{
    const auto w0 = twoPi * frequency / sampleRate;
    const auto s = std::sin(w0);
    const auto c = std::cos(w0);

    double designA0 = 1.0, designA1 = 0.0, designA2 = 0.0, designB0 = 1.0, designB1 = 0.0, designB2 = 0.0;

    if (type == lowPass || type == highPass)
    {
        const auto alpha = s / passAlphaDivisor;
        const auto sign = type == lowPass ? -1.0 : 1.0;
        designB0 = (1.0 + sign * c) / 2.0;
        designB1 = -sign * (1.0 + sign * c);
        designB2 = designB0;
        designA0 = 1.0 + alpha;
        designA1 = -2.0 * c;
        designA2 = 1.0 - alpha;
    }
    else if (type == peak)
    {
        const auto A = std::pow(10.0, gain / 40.0);
        const auto alpha = s * std::sinh(halfLn2 / quality);
        designB0 = 1.0 + alpha * A;
        designB1 = -2.0 * c;
        designB2 = 1.0 - alpha * A;
        designA0 = 1.0 + alpha / A;
        designA1 = -2.0 * c;
        designA2 = 1.0 - alpha / A;
    }
    else if (type == lowShelf || type == highShelf)
    {
        const auto A = std::pow(10.0, gain / 40.0);
        const auto Qs = 1.0 / (2.0 * std::sinh(halfLn2 / shelfQuality(quality)));
        const auto slope = 1.0 / ((1.0 / (Qs * Qs) - 2.0) / (A + 1.0 / A) + 1.0);
        const auto alpha = s / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
        const auto r = 2.0 * std::sqrt(A) * alpha;

        if (type == lowShelf)
        {
            designB0 = A * ((A + 1.0) - (A - 1.0) * c + r);
            designB1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * c);
            designB2 = A * ((A + 1.0) - (A - 1.0) * c - r);
            designA0 = (A + 1.0) + (A - 1.0) * c + r;
            designA1 = -2.0 * ((A - 1.0) + (A + 1.0) * c);
            designA2 = (A + 1.0) + (A - 1.0) * c - r;
        }
        else
        {
            designB0 = A * ((A + 1.0) + (A - 1.0) * c + r);
            designB1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * c);
            designB2 = A * ((A + 1.0) + (A - 1.0) * c - r);
            designA0 = (A + 1.0) - (A - 1.0) * c + r;
            designA1 = 2.0 * ((A - 1.0) - (A + 1.0) * c);
            designA2 = (A + 1.0) - (A - 1.0) * c - r;
        }
    }

    a0 = designA0;
    a1 = designA1 / designA0;
    a2 = designA2 / designA0;
    b0 = designB0 / designA0;
    b1 = designB1 / designA0;
    b2 = designB2 / designA0;
}

float FilterInfo::getMagnitudeInDecibels(float frequencyHz) const
{
    const auto w = static_cast<double>(static_cast<float>(static_cast<double>(frequencyHz * 6.2831855f) / sampleRate));
    const auto cosW = std::cos(w);
    const auto cos2W = std::cos(2.0 * w);

    const auto numerator = b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * (b0 * b1 + b1 * b2) * cosW + 2.0 * b0 * b2 * cos2W;
    const auto denominator = 1.0 + a1 * a1 + a2 * a2 + 2.0 * (a1 + a1 * a2) * cosW + 2.0 * a2 * cos2W;

    return static_cast<float>(20.0 * std::log10(std::sqrt(numerator / denominator)));
}
} // namespace quorin::node_graph
