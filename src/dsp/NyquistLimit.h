#pragma once

#include <algorithm>

namespace quorin
{
// Highest share of the sample rate that a frequency designed from a parameter
// or a fixed corner may take. At or above half the sample rate a bilinear
// (tan-prewarped) design and a cookbook biquad turn unstable, and a comb's loop
// gets shorter than a period of the highest frequency the rate carries. Hosts
// run at 8 to 40 kHz too, where the fixed 10 kHz to 20 kHz corners, the
// equaliser's nodes and the tape-speed band pass it. At 44.1 kHz and above no
// frequency of the product reaches it.
constexpr double maximumCutoffRatio = 0.49;

// `frequency`, held at or below `ratio` times the sample rate; left as it is
// (bit for bit) when it lies below that already.
template<typename FloatType>
FloatType limitBelowNyquist(FloatType frequency, double sampleRate, double ratio = maximumCutoffRatio) noexcept
{
    return std::min(frequency, static_cast<FloatType>(ratio * sampleRate));
}
} // namespace quorin
