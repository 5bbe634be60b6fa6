/*
 * Designs and updates the cookbook biquad sections declared alongside. calcCoeffs turns a type,
 * frequency, quality, gain and sample rate into normalised coefficients: shelves go through
 * designShelf, and the other types go through a quality-to-octaves mapping. The setters and
 * prepare store a value and call redesign. redesign replaces the coefficients, records whether
 * they pass the input unchanged, and seeds the output-minus-input state that processSample's
 * identity path continues from.
 */
#include "dsp/audiodev/FilterIIR.h"

#include "dsp/NyquistLimit.h"

namespace AudioDev
{
namespace FilterIIR
{
namespace
{
// The design keeps these truncated constants so that its coefficients stay the
// same as those the product has always shipped with.
constexpr double designTwoPi = 6.28318530718;
// ln 2 / 2, from the single-precision ln 2.
constexpr double halfLn2 = 0.3465735912322998;

// The cookbook's bandwidth form read with BW = 1 / Q octaves, as a quality.
double qualityForOctaves(double inverseOctaves) noexcept
{
    // With an argument of 1 (one octave) this is 1 / (2 sinh 0.3466) ≈ 1.414; larger arguments
    // mean narrower bands and give larger qualities.
    return 1.0 / (2.0 * std::sinh(halfLn2 / inverseOctaves));
}
} // namespace

BiquadRBJ::BiquadRBJ() noexcept
    : BiquadRBJ(peakingEq, 1000.0, 0.5, 0.0, 44100.0)
{
}

BiquadRBJ::BiquadRBJ(Type newType, double newFrequency, double newQuality, double newGain,
                     double newSampleRate) noexcept
    : sampleRate(newSampleRate)
    , frequency(newFrequency)
    , quality(newQuality)
    , gain(newGain)
    , type(newType)
{
    redesign();
}

double BiquadRBJ::designAngle(double frequency, double sampleRate) noexcept
{
    // A centre or corner at or above Nyquist would put the poles outside the
    // unit circle (the tape speed moves the squeal's band there at low rates).
    return quorin::limitBelowNyquist(frequency, sampleRate) * designTwoPi / sampleRate;
}

double BiquadRBJ::shelfDesignQuality(double quality) noexcept
{
    // Maps 0.2..12 linearly onto 0.3..1.5 before converting: Q = 0.2 becomes
    // qualityForOctaves(0.3), and Q = 12 becomes qualityForOctaves(1.5).
    return qualityForOctaves((quality - 0.2) / 11.8 * 1.2 + 0.3);
}

BiquadRBJ::Coefficients BiquadRBJ::designShelf(Type side, double cosW0, double sinW0, double quality,
                                               double gainDb) noexcept
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double qe = shelfDesignQuality(quality);
    // Solves the cookbook's shelf-slope relation backwards from qe, so the square root on the next
    // line equals 1 / qe.
    const double slope = 1.0 / ((1.0 / (qe * qe) - 2.0) / (A + 1.0 / A) + 1.0);
    const double alpha = sinW0 / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(A) * alpha;

    // Arguments follow normalised's order: b0, b1, b2, a0, a1, a2. The high shelf below is this
    // one with the sign of every cosW0 term flipped, and with b1 and a1 negated.
    if (side == lowShelf)
        return Coefficients::normalised(
            A * ((A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha), 2.0 * A * ((A - 1.0) - (A + 1.0) * cosW0),
            A * ((A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha), (A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha,
            -2.0 * ((A - 1.0) + (A + 1.0) * cosW0), (A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha);

    return Coefficients::normalised(
        A * ((A + 1.0) + (A - 1.0) * cosW0 + twoSqrtAAlpha), -2.0 * A * ((A - 1.0) + (A + 1.0) * cosW0),
        A * ((A + 1.0) + (A - 1.0) * cosW0 - twoSqrtAAlpha), (A + 1.0) - (A - 1.0) * cosW0 + twoSqrtAAlpha,
        2.0 * ((A - 1.0) - (A + 1.0) * cosW0), (A + 1.0) - (A - 1.0) * cosW0 - twoSqrtAAlpha);
}

BiquadRBJ::Coefficients BiquadRBJ::calcCoeffs(Type type, double frequency, double quality, double gainDb,
                                              double sampleRate) noexcept
{
    const double w0 = designAngle(frequency, sampleRate);
    const double cosW0 = std::cos(w0);
    const double sinW0 = std::sin(w0);

    // Shelves take their alpha from their own quality mapping, so they return before the
    // peak-style alpha is computed.
    if (type == lowShelf || type == highShelf)
        return designShelf(type, cosW0, sinW0, quality, gainDb);

    const double A = std::pow(10.0, gainDb / 40.0);
    // With quality 1 this is sinW0 / 2.83, the cookbook alpha for a one-octave bandwidth.
    const double alpha = sinW0 / (2.0 * qualityForOctaves(quality));

    switch (type)
    {
        // At 0 dB, A is 1, so the numerator and denominator are the same expressions; redesign
        // then marks the section as the identity.
        case peakingEq:
            return Coefficients::normalised(1.0 + alpha * A, -2.0 * cosW0, 1.0 - alpha * A, 1.0 + alpha / A,
                                            -2.0 * cosW0, 1.0 - alpha / A);
        case lowPass:
            return Coefficients::normalised((1.0 - cosW0) / 2.0, 1.0 - cosW0, (1.0 - cosW0) / 2.0, 1.0 + alpha,
                                            -2.0 * cosW0, 1.0 - alpha);
        case highPass:
            return Coefficients::normalised((1.0 + cosW0) / 2.0, -(1.0 + cosW0), (1.0 + cosW0) / 2.0, 1.0 + alpha,
                                            -2.0 * cosW0, 1.0 - alpha);
        case lowShelf:
        case highShelf:
            break;
    }
    return Coefficients::normalised(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
}

void BiquadRBJ::setFrequency(double hz) noexcept
{
    frequency = hz;
    redesign();
}

void BiquadRBJ::setGain(double dB) noexcept
{
    gain = dB;
    redesign();
}

void BiquadRBJ::setQuality(double q) noexcept
{
    quality = q;
    redesign();
}

void BiquadRBJ::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Clearing before redesign leaves e1 and e2 at 0, so a flat section passes its input bit for
    // bit from the first sample.
    reset();
    redesign();
}

void BiquadRBJ::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0;
    e1 = e2 = 0.0;
}

void BiquadRBJ::redesign() noexcept
{
    coefficients = calcCoeffs(type, frequency, quality, gain, sampleRate);
    identity = coefficients.isIdentity();
    // Carrying the last two output-minus-input differences lets the identity path continue the old
    // recurrence. The stored state then decays through the new poles instead of being dropped.
    e1 = y1 - x1;
    e2 = y2 - x2;
}
} // namespace FilterIIR
} // namespace AudioDev
