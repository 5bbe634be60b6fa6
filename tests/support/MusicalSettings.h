#pragma once

// Settings a user would save, drawn from a seeded generator, as host-normalised
// values by parameter id; shared by the sweeps over parameter jumps.

#include "parameters/NodeGraphDescriptor.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <cctype>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test::musical
{
using Settings = std::vector<std::pair<std::string, float>>;

// The host-normalised value of a parameter's plain value.
inline float normalisedOf(const std::string& id, float value)
{
    static const test::TestProcessor ranges{test::makePluginParameterLayout()};
    auto* parameter = ranges.state.getParameter(id);
    if (parameter == nullptr)
        throw std::invalid_argument("no parameter " + id);
    return parameter->convertTo0to1(value);
}

// Every module on at a moderate amount, the color anywhere in its range, the
// equaliser within +-12 dB, its nodes within an octave of their default
// frequencies and now and then of another type than a peak. A module's
// "Bypass" switch is its on switch: 1 runs it.
inline Settings musicalSettings(std::mt19937& random)
{
    std::uniform_real_distribution<float> amount(0.2f, 0.6f), unit(0.0f, 1.0f), octaves(-1.0f, 1.0f),
        decibels(-12.0f, 12.0f), quality(0.5f, 1.5f);
    Settings settings;
    for (const std::string module : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
    {
        settings.emplace_back(module, amount(random));
        settings.emplace_back(static_cast<char>(std::toupper(module[0])) + module.substr(1) + "Bypass", 1.0f);
    }
    settings.emplace_back("saturation", amount(random));
    settings.emplace_back("color", unit(random));
    settings.emplace_back("pull", unit(random));
    settings.emplace_back("doubler", unit(random) < 0.5f ? 0.0f : 1.0f);
    settings.emplace_back("input", normalisedOf("input", decibels(random)));

    constexpr int peakIndex = 2, lastTypeIndex = 4;
    for (int node = 0; node < 6; ++node)
    {
        const auto index = std::to_string(node);
        const auto frequency = quorin::node_graph::sDefaultFreqValues[node] * std::exp2(octaves(random));
        settings.emplace_back("filterFreq" + index, normalisedOf("filterFreq" + index, frequency));
        settings.emplace_back("filterGain" + index, normalisedOf("filterGain" + index, decibels(random)));
        settings.emplace_back("filterQual" + index, normalisedOf("filterQual" + index, quality(random)));
        const auto type =
            unit(random) < 0.7f ? peakIndex : std::uniform_int_distribution<int>(0, lastTypeIndex)(random);
        settings.emplace_back("filterType" + index, static_cast<float>(type) / static_cast<float>(lastTypeIndex));
    }
    return settings;
}

// The settings as host-normalised values, "id=value;...", to reproduce a pair.
inline std::string describe(const Settings& settings)
{
    std::string text;
    for (const auto& [id, normalised] : settings)
        text += id + "=" + std::to_string(normalised) + ";";
    return text;
}
} // namespace test::musical
