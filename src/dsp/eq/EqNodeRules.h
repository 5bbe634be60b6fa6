#pragma once

#include "dsp/afw/LinearSmoothedBuffer.h"
#include "parameters/NodeGraphDescriptor.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
// The rules every part of the equaliser shares.

// Low- and high-pass nodes act in the first bank only and change their bank's
// whole chain when they come or go.
inline bool isPass(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowPass || type == sFilterTypesEnum::highPass;
}

inline bool isShelfOrPeak(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowShelf || type == sFilterTypesEnum::peak || type == sFilterTypesEnum::highShelf;
}

// Gains at or below -100 dB count as silence.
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

// The samples every change of a node, and every crossfade of a chain, takes:
// the ramp length of every parameter glide of the plug-in.
inline int glideSamples(double sampleRate) noexcept
{
    constexpr auto glideSeconds = afw::dsp::LinearSmoothedBuffer<double>::defaultRampSeconds;
    return sampleRate > 0.0 ? static_cast<int>(std::floor(static_cast<double>(glideSeconds) * sampleRate)) : 0;
}
} // namespace quorin::node_graph
