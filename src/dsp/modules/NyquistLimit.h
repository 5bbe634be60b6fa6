#pragma once

#include <algorithm>

namespace quorin
{
// Highest cutoff handed to a bilinear (tan-prewarped) filter design. At or above
// half the sample rate tan(pi f / fs) turns negative and the filter becomes
// unstable, which happens to the fixed 10 kHz to 20 kHz corners of the tape
// modules at sample rates below 40 kHz. At 44.1 kHz and above this never bites.
constexpr double maximumCutoffRatio = 0.49;

template<typename FloatType>
FloatType limitBelowNyquist(FloatType cutoffHz, double sampleRate) noexcept
{
    return std::min(cutoffHz, static_cast<FloatType>(maximumCutoffRatio * sampleRate));
}
} // namespace quorin
