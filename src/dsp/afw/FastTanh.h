#pragma once

#include <cstdint>
#include <cstring>

namespace afw
{
namespace dsp
{
// min(u, 20) for u >= 0 (and 20 for infinity or not a number), as integer
// operations on the bits: the bits of non-negative doubles order like the
// numbers, with infinity and NaN above every finite one. A comparison of the
// doubles would be a branch that the compiler does not turn into a vector
// select.
inline double atMostTwenty(double u) noexcept
{
    constexpr double limit = 20.0;
    constexpr std::uint64_t magnitudeMask = 0x7fffffffffffffffull;
    std::uint64_t uBits, limitBits;
    std::memcpy(&uBits, &u, sizeof u);
    std::memcpy(&limitBits, &limit, sizeof limit);
    const auto magnitudeBits = uBits & magnitudeMask;
    const std::uint64_t above = 0 - ((limitBits - magnitudeBits) >> 63); // all ones above the limit
    const std::uint64_t resultBits = (limitBits & above) | (magnitudeBits & ~above);
    double result;
    std::memcpy(&result, &resultBits, sizeof result);
    return result;
}

// tanh u for u >= 0, within a few units in the last place of the library's
// tanh everywhere, tiny arguments included: tanh u = e / (e + 2) with
// e = exp(2u) - 1 worked out without cancellation. 2u is split into k ln 2
// (Cody and Waite's two-part ln 2) and a rest r of at most ln 2 / 2, whose
// exp(r) - 1 comes from its Taylor series up to r^13 (remainder below 1e-17
// of it); then e = 2^k (exp(r) - 1) + 2^k - 1. From u = 20 on tanh u rounds
// to 1. No branches and no calls, so a loop over a block runs as vector
// operations where the library's tanh is two calls per value.
inline double tanhOfNonNegative(double u) noexcept
{
    constexpr double ln2High = 0.6931471803691238; // few enough bits that k ln2High is exact
    constexpr double ln2Low = 1.9082149292705877e-10;
    constexpr double inverseLn2 = 1.4426950408889634;

    const double z = 2.0 * atMostTwenty(u);
    const int k = static_cast<int>(z * inverseLn2 + 0.5); // nearest: z is not negative
    const double r = (z - k * ln2High) - k * ln2Low;

    double series = 1.6059043836821613e-10;
    series = series * r + 2.08767569878681e-09;
    series = series * r + 2.505210838544172e-08;
    series = series * r + 2.755731922398589e-07;
    series = series * r + 2.7557319223985893e-06;
    series = series * r + 2.48015873015873e-05;
    series = series * r + 0.0001984126984126984;
    series = series * r + 0.001388888888888889;
    series = series * r + 0.008333333333333333;
    series = series * r + 0.041666666666666664;
    series = series * r + 0.16666666666666666;
    series = series * r + 0.5;
    const double expm1OfRest = r + r * (r * series);

    const auto scaleBits = static_cast<std::uint64_t>(k + 1023) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);

    const double e = scale * expm1OfRest + (scale - 1.0);
    return e / (e + 2.0);
}
} // namespace dsp
} // namespace afw
