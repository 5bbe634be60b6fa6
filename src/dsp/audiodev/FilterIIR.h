#pragma once

#include <cmath>
#include <limits>

namespace AudioDev
{
namespace FilterIIR
{
// Returns 0 for non-zero results too small to be normal doubles, so that filter
// states never hold denormal numbers, whatever the processor's flush-to-zero mode.
// Zeros keep their sign.
inline double flushDenormal(double x) noexcept
{
    return x != 0.0 && std::abs(x) < std::numeric_limits<double>::min() ? 0.0 : x;
}

// One second-order section after the audio-EQ cookbook, with its design
// parameters, coefficients and direct-form-I state.
//
// The quality parameter is read as the reciprocal of a bandwidth in octaves
// (Q = 12 is a twelfth of an octave) for the peak, low-pass and high-pass types;
// the shelves map Q = 0.2..12 onto a shelf quality of 0.3..1.5.
class BiquadRBJ
{
public:
    enum Type : int
    {
        peakingEq = 0,
        lowShelf = 1,
        highShelf = 2,
        lowPass = 3,
        highPass = 4
    };

    // a0 as computed; the others divided by a0.
    struct Coefficients
    {
        double a0 = 1.0;
        double a1 = 0.0;
        double a2 = 0.0;
        double b0 = 1.0;
        double b1 = 0.0;
        double b2 = 0.0;

        // The coefficients of a design, each divided by its a0.
        static Coefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept
        {
            return {a0, a1 / a0, a2 / a0, b0 / a0, b1 / a0, b2 / a0};
        }

        // Numerator equals denominator: the section passes its input unchanged.
        bool isIdentity() const noexcept { return b0 == 1.0 && b1 == a1 && b2 == a2; }
    };

    // A flat peaking section at 1 kHz, 44100 Hz.
    BiquadRBJ() noexcept;
    BiquadRBJ(Type type, double frequency, double quality, double gainDb, double sampleRate) noexcept;

    // A frequency at or above Nyquist is designed at 0.49 of the sample rate.
    static Coefficients calcCoeffs(Type type, double frequency, double quality, double gainDb,
                                   double sampleRate) noexcept;

    // The angle w0 (radians per sample) the designs put a frequency at.
    static double designAngle(double frequency, double sampleRate) noexcept;

    // The cookbook quality a shelf's quality parameter stands for: whatever the
    // gain, a shelf's alpha is sin w0 / (2 x this).
    static double shelfDesignQuality(double quality) noexcept;

    // The cookbook shelf (lowShelf or highShelf) at the angle w0 given by its
    // cosine and sine, for this section's reading of the quality. The one
    // design of it: the equaliser view draws its shelves with it too.
    static Coefficients designShelf(Type side, double cosW0, double sinW0, double quality, double gainDb) noexcept;

    // Each setter stores its value and redesigns; the filter state is kept, so a
    // running signal continues through the new coefficients.
    void setFrequency(double hz) noexcept;
    void setGain(double dB) noexcept;
    void setQuality(double q) noexcept;

    // Adopts a sample rate, clears the state and redesigns.
    void prepare(double newSampleRate) noexcept;
    void reset() noexcept;

    // One direct-form-I step. Outputs too small to be normal become exactly 0.
    double processSample(double x) noexcept
    {
        const auto& c = coefficients;
        double y;
        if (identity)
        {
            // Same recurrence, written as the input plus the difference that a
            // redesign may have left in the state. That difference decays through
            // the poles on its own, free of the rounding of the signal, until it
            // underflows; from then on the input passes through bit for bit.
            if (e1 == 0.0 && e2 == 0.0)
            {
                y = x;
            }
            else
            {
                const double e = flushDenormal(-c.a1 * e1 - c.a2 * e2);
                e2 = e1;
                e1 = e;
                y = x + e;
            }
        }
        else
        {
            y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        }
        y = flushDenormal(y);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // The run works on a copy of the section, so that its state stays in
    // registers instead of being stored and reloaded around every sample
    // written (the samples could, for all the compiler knows, overlap it).
    void processInPlace(double* samples, int numSamples) noexcept
    {
        auto section = *this;
        for (int i = 0; i < numSamples; ++i)
            samples[i] = section.processSample(samples[i]);
        *this = section;
    }

    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    Type getType() const noexcept { return type; }
    double getFrequency() const noexcept { return frequency; }
    double getQuality() const noexcept { return quality; }
    double getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    void redesign() noexcept;

    Coefficients coefficients;
    bool identity = true;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    // Output minus input of the last two samples, tracked while the section is the identity.
    double e1 = 0.0, e2 = 0.0;
    double sampleRate = 44100.0;
    double frequency = 1000.0;
    double quality = 0.5;
    double gain = 0.0;
    Type type = peakingEq;
};
} // namespace FilterIIR
} // namespace AudioDev
