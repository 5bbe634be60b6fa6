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

// One radix-2 butterfly: (a, b) becomes (a + w b, a - w b).
struct Butterfly
{
    double wr, wi;

    void operator()(double& reA, double& imA, double& reB, double& imB) const noexcept
    {
        const double tr = wr * reB - wi * imB;
        const double ti = wr * imB + wi * reB;
        reB = reA - tr;
        imB = imA - ti;
        reA += tr;
        imA += ti;
    }
};

// One group of a stage of halfSpan h: a[k] and b[k] = a[k + h] for k < h, with
// the stage's twiddles w. The runs never overlap, which lets the compiler
// vectorise the loop.
void butterflies(double* __restrict reA, double* __restrict imA, double* __restrict reB, double* __restrict imB,
                 const double* __restrict wr, const double* __restrict wi, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        Butterfly{wr[k], wi[k]}(reA[k], imA[k], reB[k], imB[k]);
}

// Two stages in one pass over a group of 4h samples, as four runs of h: the
// stage of halfSpan h on the runs (0, 1) and (2, 3), then the stage of
// halfSpan 2h on (0, 2) and (1, 3). Each sample meets the same butterflies in
// the same order as stage by stage, but is loaded and stored once for both.
// The runs never overlap, which lets the compiler vectorise the loop.
void twoStages(double* __restrict re0, double* __restrict re1, double* __restrict re2, double* __restrict re3,
               double* __restrict im0, double* __restrict im1, double* __restrict im2, double* __restrict im3,
               const double* __restrict wr1, const double* __restrict wi1, const double* __restrict wr2,
               const double* __restrict wi2, int h) noexcept
{
    for (int k = 0; k < h; ++k)
    {
        double r0 = re0[k], r1 = re1[k], r2 = re2[k], r3 = re3[k];
        double i0 = im0[k], i1 = im1[k], i2 = im2[k], i3 = im3[k];

        const Butterfly first{wr1[k], wi1[k]};
        first(r0, i0, r1, i1);
        first(r2, i2, r3, i3);
        Butterfly{wr2[k], wi2[k]}(r0, i0, r2, i2);
        Butterfly{wr2[k + h], wi2[k + h]}(r1, i1, r3, i3);

        re0[k] = r0;
        re1[k] = r1;
        re2[k] = r2;
        re3[k] = r3;
        im0[k] = i0;
        im1[k] = i1;
        im2[k] = i2;
        im3[k] = i3;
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
    fullMinusSin.resize(fullCos.size());
    for (int k = 0; k < half; ++k)
    {
        fullCos[static_cast<size_t>(k)] = std::cos(2.0 * pi * k / size);
        fullMinusSin[static_cast<size_t>(k)] = -std::sin(2.0 * pi * k / size);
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

    // Each stage's twiddles lie side by side (those of halfSpan h start at
    // h - 1), so the butterflies of a group run as one vectorised loop; stages
    // go two at a time while they can. Every butterfly is the same arithmetic
    // on the same twiddle as stage by stage, one by one.
    const auto* cosines = stageCos.data();
    const auto* minusSines = stageMinusSin.data();
    int h = 1;
    if (4 * h <= half)
    {
        // The first two stages on groups of four neighbours: too short for a
        // vector, and not worth a call each.
        const Butterfly first{cosines[0], minusSines[0]};
        const Butterfly secondEven{cosines[1], minusSines[1]};
        const Butterfly secondOdd{cosines[2], minusSines[2]};
        for (int start = 0; start < half; start += 4)
        {
            auto* r = re + start;
            auto* i = im + start;
            first(r[0], i[0], r[1], i[1]);
            first(r[2], i[2], r[3], i[3]);
            secondEven(r[0], i[0], r[2], i[2]);
            secondOdd(r[1], i[1], r[3], i[3]);
        }
        h = 4;
    }
    for (; 4 * h <= half; h *= 4)
        for (int start = 0; start < half; start += 4 * h)
            twoStages(re + start, re + start + h, re + start + 2 * h, re + start + 3 * h, im + start, im + start + h,
                      im + start + 2 * h, im + start + 3 * h, cosines + h - 1, minusSines + h - 1, cosines + 2 * h - 1,
                      minusSines + 2 * h - 1, h);

    if (2 * h <= half)
        for (int start = 0; start < half; start += 2 * h)
            butterflies(re + start, im + start, re + start + h, im + start + h, cosines + h - 1, minusSines + h - 1, h);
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
    // A butterfly between bin j and bin j + half, for every j below half.
    butterflies(re, im, re + half, im + half, fullCos.data(), fullMinusSin.data(), half);
}
} // namespace FFT
} // namespace AudioDev
