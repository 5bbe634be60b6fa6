#pragma once

namespace afw
{
namespace dsp
{
// sin(x) for a phase x in [-pi, pi] (an LFO's single-precision pi
// included), within 1.2e-15 of the library's sine: the Taylor series up to
// x^33, whose remainder there is below 3e-23, summed by Horner's rule. It has
// no branch, so a loop over a block of phases runs as vector operations where
// the library's sine is a call per value.
inline double sineOfPhase(double x) noexcept
{
    const double x2 = x * x;
    double series = 1.151633562077195e-37;
    series = series * x2 - 1.2161250415535181e-34;
    series = series * x2 + 1.1309962886447718e-31;
    series = series * x2 - 9.183689863795546e-29;
    series = series * x2 + 6.446950284384474e-26;
    series = series * x2 - 3.8681701706306835e-23;
    series = series * x2 + 1.9572941063391263e-20;
    series = series * x2 - 8.22063524662433e-18;
    series = series * x2 + 2.8114572543455206e-15;
    series = series * x2 - 7.647163731819816e-13;
    series = series * x2 + 1.6059043836821613e-10;
    series = series * x2 - 2.505210838544172e-08;
    series = series * x2 + 2.7557319223985893e-06;
    series = series * x2 - 0.0001984126984126984;
    series = series * x2 + 0.008333333333333333;
    series = series * x2 - 0.16666666666666666;
    return x + x * (x2 * series);
}
} // namespace dsp
} // namespace afw
