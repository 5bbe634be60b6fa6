/*
 * Checks the real-input FFT against a direct DFT and against closed-form spectra. naiveDft sums
 * every bin term by term, and forward transforms a real signal whose imaginary array is filled
 * with junk. The parameterised tests run over sizes 4 to 4096 through RealTransform, and fixed
 * 2048- and 1024-point FFTReal objects, used through the same RealTransform reference, check
 * impulses, a cosine and the scaling. The expectations show that the plain transform is unscaled,
 * so a forward and then an inverse pass gives N times the signal, and that the scaled one
 * multiplies each pass by 2/N.
 */
#include "dsp/audiodev/FFT.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using AudioDev::FFT::Direction;
using AudioDev::FFT::FFTReal;
using AudioDev::FFT::RealTransform;

namespace
{
std::vector<std::complex<double>> naiveDft(const std::vector<double>& x)
{
    const auto n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -test::twoPi * static_cast<double>((k * i) % n) / static_cast<double>(n));
        out[k] = sum;
    }
    return out;
}

struct Spectrum
{
    std::vector<double> re, im;
};

Spectrum forward(RealTransform& fft, const std::vector<double>& signal)
{
    // Because the fill is non-zero, any forward result that depended on it would miss naiveDft's
    // values.
    Spectrum s{signal, std::vector<double>(signal.size(), 123.0)}; // im input is ignored
    fft.process(s.re.data(), s.im.data(), Direction::forward);
    return s;
}

class RealTransformSizes : public ::testing::TestWithParam<int>
{
protected:
    int log2Size() const { return GetParam(); }
    // GetParam is the base-2 logarithm, so the instantiated values 2 to 12 give transforms of 4 to
    // 4096 points.
    int size() const { return 1 << GetParam(); }
};
} // namespace

TEST_P(RealTransformSizes, ForwardMatchesNaiveDft)
{
    RealTransform fft(log2Size(), false);
    const auto signal = test::makeNoise<double>(size(), 7);
    const auto spectrum = forward(fft, signal);
    const auto expected = naiveDft(signal);

    // Rounding error grows with the number of summed terms, so the bound scales with the size, up
    // to about 4e-9 at 4096 points.
    const double tolerance = 1e-12 * size();
    for (int k = 0; k < size(); ++k)
    {
        EXPECT_NEAR(spectrum.re[static_cast<size_t>(k)], expected[static_cast<size_t>(k)].real(), tolerance) << k;
        EXPECT_NEAR(spectrum.im[static_cast<size_t>(k)], expected[static_cast<size_t>(k)].imag(), tolerance) << k;
    }
}

TEST_P(RealTransformSizes, InverseOfForwardGivesSizeTimesSignal)
{
    RealTransform fft(log2Size(), false);
    const auto signal = test::makeNoise<double>(size(), 3);
    auto spectrum = forward(fft, signal);
    fft.process(spectrum.re.data(), spectrum.im.data(), Direction::inverse);

    for (int n = 0; n < size(); ++n)
    {
        EXPECT_NEAR(spectrum.re[static_cast<size_t>(n)], size() * signal[static_cast<size_t>(n)], 1e-12 * size());
        EXPECT_EQ(spectrum.im[static_cast<size_t>(n)], 0.0);
    }
}

TEST_P(RealTransformSizes, InverseReadsOnlyTheLowerHalfOfTheSpectrum)
{
    // A conjugate-symmetric spectrum given by bins 0..N/2; the upper half holds junk.
    RealTransform fft(log2Size(), false);
    const int n = size();
    const auto lowerRe = test::makeNoise<double>(n / 2 + 1, 11);
    auto lowerIm = test::makeNoise<double>(n / 2 + 1, 12);
    // Bins 0 and N/2 of a real signal's spectrum are real, so their imaginary parts are zeroed;
    // the 99 and -99 fills above N/2 would show in the output if the inverse read them.
    lowerIm.front() = lowerIm.back() = 0.0;

    std::vector<double> re(static_cast<size_t>(n), 99.0), im(static_cast<size_t>(n), -99.0);
    std::copy(lowerRe.begin(), lowerRe.end(), re.begin());
    std::copy(lowerIm.begin(), lowerIm.end(), im.begin());
    fft.process(re.data(), im.data(), Direction::inverse);

    for (int t = 0; t < n; ++t)
    {
        // N x[t] = sum over the full symmetric spectrum of X[k] e^(2 pi i k t / N).
        double expected = lowerRe[0] + lowerRe[static_cast<size_t>(n / 2)] * ((t % 2) ? -1.0 : 1.0);
        for (int k = 1; k < n / 2; ++k)
        {
            const double angle = test::twoPi * static_cast<double>((k * t) % n) / n;
            expected += 2.0 * (lowerRe[static_cast<size_t>(k)] * std::cos(angle) -
                               lowerIm[static_cast<size_t>(k)] * std::sin(angle));
        }
        EXPECT_NEAR(re[static_cast<size_t>(t)], expected, 1e-11 * n) << t;
    }
}

TEST_P(RealTransformSizes, PaddedForwardGivesTheLowerBinsOfTheFullForward)
{
    // The convolver's frames: noise, an impulse or silence in the first half,
    // zeros after it. Bins 0..N/2 must be the very values of the full transform,
    // scaled or not, whatever the arrays held before.
    const int n = size();
    std::vector<double> impulse(static_cast<size_t>(n / 2), 0.0);
    impulse[0] = 1.0;
    const std::vector<std::vector<double>> firstHalves{test::makeNoise<double>(n / 2, 5), impulse,
                                                       std::vector<double>(static_cast<size_t>(n / 2), 0.0)};
    for (const bool scaled : {false, true})
        for (const auto& firstHalf : firstHalves)
        {
            RealTransform fft(log2Size(), scaled);
            std::vector<double> signal(static_cast<size_t>(n), 0.0);
            std::copy(firstHalf.begin(), firstHalf.end(), signal.begin());

            const auto full = forward(fft, signal);
            auto re = signal;
            std::vector<double> im(static_cast<size_t>(n), -7.0);
            // re starts as a copy of the padded signal and im as -7 everywhere, and the EXPECT_EQ
            // checks below demand the very same bits as the full forward, not merely close values.
            fft.forwardOfPaddedSignal(re.data(), im.data());

            for (int k = 0; k <= n / 2; ++k)
            {
                EXPECT_EQ(re[static_cast<size_t>(k)], full.re[static_cast<size_t>(k)]) << scaled << " bin " << k;
                EXPECT_EQ(im[static_cast<size_t>(k)], full.im[static_cast<size_t>(k)]) << scaled << " bin " << k;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Fft, RealTransformSizes, ::testing::Values(2, 3, 4, 6, 9, 10, 11, 12));

TEST(Fft, UnitImpulseGivesFlatSpectrum)
{
    FFTReal<2048, false> fft;
    FFTReal<2048, true> fftScaled;
    const auto impulse = test::makeImpulse<double>(2048);

    const auto plain = forward(fft, impulse);
    const auto scaled = forward(fftScaled, impulse);
    for (size_t k = 0; k < 2048; ++k)
    {
        EXPECT_DOUBLE_EQ(plain.re[k], 1.0);
        EXPECT_NEAR(plain.im[k], 0.0, 1e-15);
        // The scaled transform multiplies by 2/N, so the flat spectrum of an impulse becomes
        // 2/2048, which is 1/1024, in every bin.
        EXPECT_DOUBLE_EQ(scaled.re[k], 1.0 / 1024.0);
        EXPECT_NEAR(scaled.im[k], 0.0, 1e-15);
    }
}

TEST(Fft, InverseOfAllOnesIsAnImpulseOfSize)
{
    FFTReal<2048, false> fft;
    std::vector<double> re(2048, 1.0), im(2048, 0.0);
    fft.process(re.data(), im.data(), Direction::inverse);

    // An all-ones spectrum is that of a unit impulse, and the unscaled inverse returns it N times
    // over: 2048 at sample 0 and zero elsewhere.
    EXPECT_NEAR(re[0], 2048.0, 1e-9);
    for (size_t n = 1; n < re.size(); ++n)
        EXPECT_NEAR(re[n], 0.0, 1e-9) << n;
}

TEST(Fft, SineLandsInItsBinWithHalfTheSizeTimesItsAmplitude)
{
    constexpr int size = 2048;
    FFTReal<size, false> fft;
    for (const int bin : {1, 37, 511, 1000})
    {
        // A cosine of bin frequency: X[bin] = X[N - bin] = N/2 x amplitude, real.
        const auto signal = test::makeSine<double>(bin, size, size, 0.25, test::twoPi / 4.0);
        const auto spectrum = forward(fft, signal);
        for (int k = 0; k < size; ++k)
        {
            // 0.25 times 2048 divided by 2 is 256, in bin and in its mirror; for bin 1000 the
            // mirror is bin 1048.
            const double expected = (k == bin || k == size - bin) ? 0.25 * size / 2 : 0.0;
            ASSERT_NEAR(spectrum.re[static_cast<size_t>(k)], expected, 1e-9) << "bin " << bin << " k " << k;
            ASSERT_NEAR(spectrum.im[static_cast<size_t>(k)], 0.0, 1e-9) << "bin " << bin << " k " << k;
        }
    }
}

TEST(Fft, ScaledRoundTripReturnsTwiceTheSignal)
{
    // Forward and inverse each scaled by 2/N: N x (2/N)^2 = 4 / N.
    FFTReal<1024, true> fft;
    auto signal = test::makeNoise<double>(1024, 5);
    auto spectrum = forward(fft, signal);
    fft.process(spectrum.re.data(), spectrum.im.data(), Direction::inverse);
    for (size_t n = 0; n < signal.size(); ++n)
        EXPECT_NEAR(spectrum.re[n], signal[n] * 4.0 / 1024.0, 1e-15);
}
