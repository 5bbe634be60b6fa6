#pragma once

// Frequency response of a linear system from its impulse response: exact at any
// frequency (not only at FFT bins), as long as the response has decayed within
// the excerpt.

#include <cmath>
#include <complex>
#include <vector>

namespace test
{
// H(f) = sum over n of h[n] e^(-j 2 pi f n / fs).
inline std::complex<double> responseAt(const std::vector<double>& impulseResponse, double frequency, double sampleRate)
{
    const double w = 6.283185307179586476925286766559 * frequency / sampleRate;
    const std::complex<double> rotation(std::cos(w), -std::sin(w));
    std::complex<double> phasor(1.0, 0.0);
    std::complex<double> sum(0.0, 0.0);

    for (size_t n = 0; n < impulseResponse.size(); ++n)
    {
        sum += impulseResponse[n] * phasor;
        phasor *= rotation;

        // Renormalise now and then so that rounding does not shrink or grow the phasor.
        if ((n & 1023) == 1023)
            phasor /= std::abs(phasor);
    }

    return sum;
}

inline double magnitudeDbAt(const std::vector<double>& impulseResponse, double frequency, double sampleRate)
{
    return 20.0 * std::log10(std::abs(responseAt(impulseResponse, frequency, sampleRate)));
}

// The frequency of least magnitude between low and high, by golden-section
// search; the magnitude must have a single dip in that interval.
inline double findMagnitudeDip(const std::vector<double>& impulseResponse, double low, double high, double sampleRate)
{
    const double ratio = 0.6180339887498949;
    auto magnitude = [&](double f) { return std::abs(responseAt(impulseResponse, f, sampleRate)); };

    double a = low;
    double b = high;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = magnitude(c);
    double fd = magnitude(d);

    while (b - a > 1.0e-5 * a)
    {
        if (fc < fd)
        {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = magnitude(c);
        }
        else
        {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = magnitude(d);
        }
    }

    return 0.5 * (a + b);
}
} // namespace test
