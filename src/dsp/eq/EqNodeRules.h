#pragma once

#include "dsp/Decibels.h"
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "parameters/NodeGraphDescriptor.h"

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

// The gain in dB with which the second bank meets a shelf or peak of
// `decibels` in the first: -globalPull x decibels x nodePull.
inline double pulledGainDecibels(double decibels, double globalPull, double nodePull) noexcept
{
    return -globalPull * decibels * nodePull;
}

// The linear gain factor both banks design a section's gain in dB with, while
// it glides, and with which the comparisons of responses at the probes work
// out theirs: 10^(dB / 20) by one exponential rather than a power, which the
// designs of every sample of a glide, and the searches over gains, would
// otherwise spend most of their time in. Silence, as everywhere, at -100 dB
// and below.
inline double sectionGainFactorOf(double decibels) noexcept
{
    constexpr double naturalLogOf10Over20 = 0.11512925464970228420; // ln(10) / 20
    return decibels > silenceDecibels ? std::exp(decibels * naturalLogOf10Over20) : 0.0;
}

// The samples every change of a node, and every crossfade of a chain, takes:
// the ramp length of every parameter glide of the plug-in.
inline int glideSamples(double sampleRate) noexcept
{
    constexpr auto glideSeconds = afw::dsp::LinearSmoothedBuffer<double>::defaultRampSeconds;
    return sampleRate > 0.0 ? static_cast<int>(std::floor(static_cast<double>(glideSeconds) * sampleRate)) : 0;
}
} // namespace quorin::node_graph
