#include "dsp/audiodev/FFT.h"

#include <cmath>
#include <utility>

namespace AudioDev
{
namespace FFT
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// One group of radix-2 butterflies: a[k] and b[k] become a[k] + w[k] b[k] and
// a[k] - w[k] b[k]. The four runs never overlap, which lets the compiler
// vectorise the loop.
void butterflies(double* __restrict reA, double* __restrict imA, double* __restrict reB, double* __restrict imB,
                 const double* __restrict wr, const double* __restrict wi, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const double tr = wr[k] * reB[k] - wi[k] * imB[k];
        const double ti = wr[k] * imB[k] + wi[k] * reB[k];
        reB[k] = reA[k] - tr;
        imB[k] = imA[k] - ti;
        reA[k] += tr;
        imA[k] += ti;
    }
}

std::uint32_t reverseBits(std::uint32_t value, int numBits)
{
    std::uint32_t result = 0;
    for (int b = 0; b < numBits; ++b)
    {
        result = (result << 1) | (value & 1u);
        value >>= 1;
    }
    return result;
}
} // namespace

RealTransform::RealTransform(int log2SizeToUse, bool scaledResult)
    : log2Size(log2SizeToUse)
    , size(1 << log2SizeToUse)
    , half(size / 2)
    , scaled(scaledResult)
{
    halfCos.resize(static_cast<size_t>(half / 2));
    halfSin.resize(halfCos.size());
    for (int k = 0; k < half / 2; ++k)
    {
        halfCos[static_cast<size_t>(k)] = std::cos(2.0 * pi * k / half);
        halfSin[static_cast<size_t>(k)] = std::sin(2.0 * pi * k / half);
    }

    for (int span = 2; span <= half; span *= 2)
        for (int k = 0; k < span / 2; ++k)
        {
            stageCos.push_back(halfCos[static_cast<size_t>(k * (half / span))]);
            stageMinusSin.push_back(-halfSin[static_cast<size_t>(k * (half / span))]);
        }

    bitReversal.resize(static_cast<size_t>(half));
    for (int k = 0; k < half; ++k)
        bitReversal[static_cast<size_t>(k)] = reverseBits(static_cast<std::uint32_t>(k), log2Size - 1);

    fullCos.resize(static_cast<size_t>(half));
    fullSin.resize(fullCos.size());
    for (int k = 0; k < half; ++k)
    {
        fullCos[static_cast<size_t>(k)] = std::cos(2.0 * pi * k / size);
        fullSin[static_cast<size_t>(k)] = std::sin(2.0 * pi * k / size);
    }
}

void RealTransform::process(double* re, double* im, Direction direction) const noexcept
{
    const bool inverse = direction == Direction::inverse;

    // The inverse of a conjugate-symmetric spectrum X equals the forward
    // transform of Re X + Im X, read as real plus imaginary part.
    if (inverse)
        completeSpectrumForInverse(re, im);

    packEvenOdd(re, im);
    complexTransform(re, im);
    splitEvenOdd(re, im);
    finalStage(re, im);

    if (inverse)
    {
        for (int k = 0; k < size; ++k)
        {
            re[k] += im[k];
            im[k] = 0.0;
        }
    }

    if (scaled)
    {
        const double scale = 2.0 / size;
        for (int k = 0; k < size; ++k)
        {
            re[k] *= scale;
            im[k] *= scale;
        }
    }
}

void RealTransform::completeSpectrumForInverse(double* re, double* im) const noexcept
{
    for (int k = 1; k < half; ++k)
    {
        re[size - k] = re[k];
        im[size - k] = -im[k];
    }
    for (int k = 0; k < size; ++k)
        re[k] += im[k];
}

// z[j] = x[2j] + i x[2j+1] in the first halves of re and im.
void RealTransform::packEvenOdd(double* re, double* im) const noexcept
{
    for (int j = 0; j < half; ++j)
        im[j] = re[2 * j + 1];
    for (int j = 0; j < half; ++j)
        re[j] = re[2 * j];
}

// In-place radix-2 decimation-in-time transform of the half-size complex sequence.
void RealTransform::complexTransform(double* re, double* im) const noexcept
{
    for (int j = 0; j < half; ++j)
    {
        const auto r = static_cast<int>(bitReversal[static_cast<size_t>(j)]);
        if (r > j)
        {
            std::swap(re[j], re[r]);
            std::swap(im[j], im[r]);
        }
    }

    // Each stage's twiddles lie side by side, so the butterflies of a group run
    // as one vectorised loop; every butterfly is the same arithmetic on the same
    // twiddle as one by one.
    const auto* twiddleCos = stageCos.data();
    const auto* twiddleMinusSin = stageMinusSin.data();
    for (int span = 2; span <= half; span *= 2)
    {
        const int halfSpan = span / 2;
        for (int start = 0; start < half; start += span)
            butterflies(re + start, im + start, re + start + halfSpan, im + start + halfSpan, twiddleCos,
                        twiddleMinusSin, halfSpan);
        twiddleCos += halfSpan;
        twiddleMinusSin += halfSpan;
    }
}

// From Z = FFT(z) to the transforms of the even samples E (bins 0..half-1) and of
// the odd samples O (bins half..size-1):
// E[m] = (Z[m] + conj Z[half-m]) / 2, O[m] = (Z[m] - conj Z[half-m]) / 2i.
void RealTransform::splitEvenOdd(double* re, double* im) const noexcept
{
    re[half] = im[0];
    im[half] = 0.0;
    im[0] = 0.0;

    const int quarter = half / 2;
    re[half + quarter] = im[quarter];
    im[half + quarter] = 0.0;
    im[quarter] = 0.0;

    for (int m = 1; m < quarter; ++m)
    {
        const int k = half - m;
        const double zmRe = re[m], zmIm = im[m];
        const double zkRe = re[k], zkIm = im[k];

        const double eRe = 0.5 * (zmRe + zkRe);
        const double eIm = 0.5 * (zmIm - zkIm);
        const double oRe = 0.5 * (zmIm + zkIm);
        const double oIm = -0.5 * (zmRe - zkRe);

        re[m] = eRe;
        im[m] = eIm;
        re[k] = eRe;
        im[k] = -eIm;
        re[half + m] = oRe;
        im[half + m] = oIm;
        re[half + k] = oRe;
        im[half + k] = -oIm;
    }
}

// X[j] = E[j] + W^j O[j], X[j + half] = E[j] - W^j O[j], W = e^(-2 pi i / size).
void RealTransform::finalStage(double* re, double* im) const noexcept
{
    for (int j = 0; j < half; ++j)
    {
        const double wr = fullCos[static_cast<size_t>(j)];
        const double wi = -fullSin[static_cast<size_t>(j)];
        const double oRe = re[j + half], oIm = im[j + half];
        const double tr = wr * oRe - wi * oIm;
        const double ti = wr * oIm + wi * oRe;
        const double eRe = re[j], eIm = im[j];
        re[j] = eRe + tr;
        im[j] = eIm + ti;
        re[j + half] = eRe - tr;
        im[j + half] = eIm - ti;
    }
}
} // namespace FFT
} // namespace AudioDev
