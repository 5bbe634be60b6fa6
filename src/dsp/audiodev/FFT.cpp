#include "dsp/audiodev/FFT.h"

#include <cmath>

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

// The first outputs of butterflies() alone: a[k] becomes a[k] + w b[k].
void lowerButterflies(double* __restrict reA, double* __restrict imA, const double* __restrict reB,
                      const double* __restrict imB, const double* __restrict wr, const double* __restrict wi,
                      int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        reA[k] += wr[k] * reB[k] - wi[k] * imB[k];
        imA[k] += wr[k] * imB[k] + wi[k] * reB[k];
    }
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

    scratchRe.resize(static_cast<size_t>(half));
    scratchIm.resize(static_cast<size_t>(half));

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

void RealTransform::process(double* re, double* im, Direction direction) noexcept
{
    const bool inverse = direction == Direction::inverse;

    // The inverse of a conjugate-symmetric spectrum X equals the forward
    // transform of Re X + Im X, read as real plus imaginary part.
    if (inverse)
        foldSpectrumForInverse(re, im);

    complexTransform<false>(re);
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

void RealTransform::forwardOfPaddedSignal(double* re, double* im) noexcept
{
    complexTransform<true>(re);
    splitEvenOdd(re, im);

    // Bins 0..half of X[j] = E[j] + W^j O[j] and X[j + half] = E[j] - W^j O[j].
    Butterfly{fullCos[0], fullMinusSin[0]}(re[0], im[0], re[half], im[half]);
    lowerButterflies(re + 1, im + 1, re + half + 1, im + half + 1, fullCos.data() + 1, fullMinusSin.data() + 1,
                     half - 1);

    if (scaled)
    {
        const double scale = 2.0 / size;
        for (int k = 0; k <= half; ++k)
        {
            re[k] *= scale;
            im[k] *= scale;
        }
    }
}

// Re X + Im X over all bins, from bins 0..half: the upper bins are the
// conjugates of the lower ones, Re X[k] - Im X[k].
void RealTransform::foldSpectrumForInverse(double* re, const double* im) const noexcept
{
    re[0] += im[0];
    re[half] += im[half];
    for (int k = 1; k < half; ++k)
    {
        const double a = re[k], b = im[k];
        re[k] = a + b;
        re[size - k] = a - b;
    }
}

// Radix-2 decimation-in-time transform of z[j] = x[2j] + i x[2j+1], x the real
// signal, into the scratch arrays. The samples are read in bit-reversed order
// straight from x, and the first two stages run on each group of four as it is
// read; SecondHalfZero: x is +0 from sample half on, and is not read there.
template<bool SecondHalfZero>
void RealTransform::complexTransform(const double* x) noexcept
{
    double* re = scratchRe.data();
    double* im = scratchIm.data();
    const auto* reversal = bitReversal.data();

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
            const auto* from = reversal + start;
            double r0 = x[2 * from[0]], r2 = x[2 * from[2]];
            double i0 = x[2 * from[0] + 1], i2 = x[2 * from[2] + 1];
            double r1, i1, r3, i3;
            if constexpr (SecondHalfZero)
            {
                // Samples 1 and 3 of the group come from the second half of x,
                // so the first stage adds and subtracts w 0 = +0 (w = 1 there).
                r1 = r0;
                i1 = i0;
                r0 = r0 + 0.0;
                i0 = i0 + 0.0;
                r3 = r2;
                i3 = i2;
                r2 = r2 + 0.0;
                i2 = i2 + 0.0;
            }
            else
            {
                r1 = x[2 * from[1]];
                i1 = x[2 * from[1] + 1];
                r3 = x[2 * from[3]];
                i3 = x[2 * from[3] + 1];
                first(r0, i0, r1, i1);
                first(r2, i2, r3, i3);
            }
            secondEven(r0, i0, r2, i2);
            secondOdd(r1, i1, r3, i3);
            auto* r = re + start;
            auto* i = im + start;
            r[0] = r0;
            r[1] = r1;
            r[2] = r2;
            r[3] = r3;
            i[0] = i0;
            i[1] = i1;
            i[2] = i2;
            i[3] = i3;
        }
        h = 4;
    }
    else
    {
        for (int j = 0; j < half; ++j)
        {
            re[j] = x[2 * reversal[j]];
            im[j] = x[2 * reversal[j] + 1];
        }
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

// From Z = FFT(z), in the scratch arrays, to the transforms of the even samples
// E (bins 0..half-1) and of the odd samples O (bins half..size-1):
// E[m] = (Z[m] + conj Z[half-m]) / 2, O[m] = (Z[m] - conj Z[half-m]) / 2i.
void RealTransform::splitEvenOdd(double* re, double* im) const noexcept
{
    const double* zRe = scratchRe.data();
    const double* zIm = scratchIm.data();

    re[0] = zRe[0];
    im[0] = 0.0;
    re[half] = zIm[0];
    im[half] = 0.0;

    const int quarter = half / 2;
    re[quarter] = zRe[quarter];
    im[quarter] = 0.0;
    re[half + quarter] = zIm[quarter];
    im[half + quarter] = 0.0;

    for (int m = 1; m < quarter; ++m)
    {
        const int k = half - m;
        const double zmRe = zRe[m], zmIm = zIm[m];
        const double zkRe = zRe[k], zkIm = zIm[k];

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
