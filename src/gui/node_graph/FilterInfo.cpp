/*
 * Designs the drawing biquad of one node from its type, frequency, quality, gain and sample rate,
 * and evaluates its magnitude response. update() picks a design by type and stores the six
 * coefficients. getMagnitudeInDecibels() reads only b0, b1, b2, a1 and a2, so update() must run
 * after any input changes and before the next query.
 */
#include "gui/node_graph/FilterInfo.h"

#include "dsp/audiodev/FilterIIR.h"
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
} // namespace

void FilterInfo::update()
{
    using AudioDev::FilterIIR::BiquadRBJ;

    // Angular frequency per sample: 1000 Hz at 48000 Hz gives about 0.131 rad.
    const auto w0 = twoPi * frequency / sampleRate;
    const auto s = std::sin(w0);
    const auto c = std::cos(w0);

    BiquadRBJ::Coefficients design;
    if (type == lowPass || type == highPass)
    {
        const auto alpha = s / passAlphaDivisor;
        // One formula serves both: sign -1 gives b0 = b2 = (1 - c) / 2 and b1 = 1 - c (low-pass);
        // sign +1 gives (1 + c) / 2 and b1 = -(1 + c) (high-pass).
        const auto sign = type == lowPass ? -1.0 : 1.0;
        const auto b0Design = (1.0 + sign * c) / 2.0;
        design = BiquadRBJ::Coefficients::normalised(b0Design, -sign * (1.0 + sign * c), b0Design, 1.0 + alpha,
                                                     -2.0 * c, 1.0 - alpha);
    }
    else if (type == peak)
    {
        // A is the square root of the linear gain: +6 dB gives A of about 1.41, and a centre
        // magnitude A² of about 2.
        const auto A = std::pow(10.0, gain / 40.0);
        const auto alpha = s * std::sinh(halfLn2 / quality);
        design = BiquadRBJ::Coefficients::normalised(1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A,
                                                     -2.0 * c, 1.0 - alpha / A);
    }
    else if (type == lowShelf || type == highShelf)
    {
        design =
            BiquadRBJ::designShelf(type == lowShelf ? BiquadRBJ::lowShelf : BiquadRBJ::highShelf, c, s, quality, gain);
    }

    // The magnitude query never reads a0 and puts 1 in the denominator's place, so it relies on
    // the other five being already divided by a0.
    a0 = design.a0;
    a1 = design.a1;
    a2 = design.a2;
    b0 = design.b0;
    b1 = design.b1;
    b2 = design.b2;
}

float FilterInfo::getMagnitudeInDecibels(float frequencyHz) const
{
    // The angle is formed and rounded in float before it is widened.
    const auto w = static_cast<double>(static_cast<float>(static_cast<double>(frequencyHz * 6.2831855f) / sampleRate));
    const auto cosW = std::cos(w);
    const auto cos2W = std::cos(2.0 * w);

    // |H|² on the unit circle, with each squared sum of three terms expanded into cosines of w and
    // 2w.
    const auto numerator = b0 * b0 + b1 * b1 + b2 * b2 + 2.0 * (b0 * b1 + b1 * b2) * cosW + 2.0 * b0 * b2 * cos2W;
    const auto denominator = 1.0 + a1 * a1 + a2 * a2 + 2.0 * (a1 + a1 * a2) * cosW + 2.0 * a2 * cos2W;

    // A zero numerator, which a low-pass gives at the Nyquist frequency, yields minus infinity.
    return static_cast<float>(20.0 * std::log10(std::sqrt(numerator / denominator)));
}
} // namespace quorin::node_graph
