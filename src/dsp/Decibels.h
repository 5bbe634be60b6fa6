#pragma once

#include <algorithm>
#include <cmath>

namespace quorin
{
// Gains at or below -100 dB count as silence, everywhere in the plug-in.
constexpr double silenceDecibels = -100.0;

// 10^(dB / 20) above silence, otherwise exactly 0.
inline double gainFactorOf(double decibels) noexcept
{
    return decibels > silenceDecibels ? std::pow(10.0, decibels / 20.0) : 0.0;
}

// The gain in dB of a factor, silence for 0 and below.
inline double decibelsOf(double gainFactor) noexcept
{
    return gainFactor > 0.0 ? std::max(20.0 * std::log10(gainFactor), silenceDecibels) : silenceDecibels;
}
} // namespace quorin
