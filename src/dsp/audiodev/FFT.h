#pragma once

#include <cstdint>
#include <vector>

namespace AudioDev
{
namespace FFT
{
enum class Direction
{
    forward,
    inverse
};

// Double-precision FFT of a real signal, computed through a complex transform of
// half the size. Works in place on two arrays of `getSize()` doubles:
//
// - forward: the real signal in `re` (the content of `im` is ignored) becomes the
//   full complex spectrum X[k] = sum x[n] e^(-2 pi i k n / N), k = 0..N-1.
// - inverse: bins 0..N/2 of a conjugate-symmetric spectrum in `re` and `im` become
//   the real signal N x[n] in `re` (the inverse transform without its 1/N), `im`
//   is set to 0.
//
// A scaled transform multiplies every result by 2 / N. Tables and working
// arrays are built at construction; process() neither allocates nor locks, and
// as it works in arrays of its own, one object serves one thread at a time.
class RealTransform
{
public:
    RealTransform(int log2Size, bool scaled);

    void process(double* re, double* im, Direction direction) noexcept;

    // The forward transform of a signal whose second half is +0, as a frame
    // padded with zeros is: bins 0..N/2 only, the same values process() gives
    // them; re and im above N/2 are left holding anything.
    void forwardOfPaddedSignal(double* re, double* im) noexcept;

    int getSize() const noexcept { return size; }

private:
    void foldSpectrumForInverse(double* re, const double* im) const noexcept;
    template<bool SecondHalfZero>
    void complexTransform(const double* x) noexcept;
    void splitEvenOdd(double* re, double* im) const noexcept;
    void finalStage(double* re, double* im) const noexcept;

    int log2Size;
    int size;
    int half;
    bool scaled;
    std::vector<double> halfCos, halfSin; // cos, sin(2 pi k / half), k < half / 2
    // The twiddles of each butterfly stage in the order the stage uses them:
    // for span 2, 4, ..., half, the halfSpan values cos and -sin(2 pi k / span).
    std::vector<double> stageCos, stageMinusSin;
    std::vector<std::uint32_t> bitReversal;    // of 0..half-1
    std::vector<double> scratchRe, scratchIm;  // the half-size complex transform
    std::vector<double> fullCos, fullMinusSin; // cos, -sin(2 pi k / size), k < half
};

// Real FFT of a fixed power-of-two size N; scaled multiplies results by 2 / N.
template<int N, bool Scaled>
class FFTReal : public RealTransform
{
public:
    static_assert(N >= 4 && (N & (N - 1)) == 0, "the size must be a power of two of at least 4");

    FFTReal()
        : RealTransform(log2(N), Scaled)
    {
    }

private:
    static constexpr int log2(int n) { return n <= 1 ? 0 : 1 + log2(n / 2); }
};
} // namespace FFT
} // namespace AudioDev
