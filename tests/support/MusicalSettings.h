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

// A producer's set-up, drawn in three parts. What a producer switches and
// picks and then leaves alone: each module on or off, the Doubler, the
// oversampling, each node's type (mostly a peak) and now and then a node
// bypassed. Each part draws the same number of values whatever comes out, so
// that one draw never shifts the next.
inline Settings producerSwitches(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> oversampling(0, 3), anyType(0, 4);
    Settings settings;
    for (const std::string module : {"Wow", "Shake", "Hiss", "Squeal", "Harm", "Magnet", "Resonator", "Phase"})
        settings.emplace_back(module + "Bypass", unit(random) < 0.6f ? 1.0f : 0.0f);
    settings.emplace_back("doubler", unit(random) < 0.5f ? 1.0f : 0.0f);
    settings.emplace_back("oversampling", static_cast<float>(oversampling(random)) / 3.0f);

    constexpr int peakIndex = 2, lastTypeIndex = 4;
    for (int node = 0; node < 6; ++node)
    {
        const auto index = std::to_string(node);
        const auto peak = unit(random) < 0.7f;
        const auto otherType = anyType(random);
        settings.emplace_back("filterType" + index,
                              static_cast<float>(peak ? peakIndex : otherType) / static_cast<float>(lastTypeIndex));
        settings.emplace_back("^filterBypass" + index, unit(random) < 0.1f ? 1.0f : 0.0f);
    }
    return settings;
}

// The tape's times and options: how fast it stops and winds back, a rewind or
// none, the freeze, the tape stop and the vibrato.
inline Settings producerTape(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), tapeSeconds(0.25f, 4.0f), rewindSeconds(0.1f, 2.0f);
    Settings settings;
    settings.emplace_back("downtime", normalisedOf("downtime", 1000.0f * tapeSeconds(random)));
    settings.emplace_back("uptime", normalisedOf("uptime", 1000.0f * tapeSeconds(random)));
    const auto rewinds = unit(random) < 0.7f;
    const auto rewind = rewindSeconds(random);
    settings.emplace_back("uptime2", rewinds ? normalisedOf("uptime2", 1000.0f * rewind) : 0.0f);
    settings.emplace_back("freeze", unit(random) < 0.3f ? 1.0f : 0.0f);
    settings.emplace_back("tapeStop", unit(random) < 0.1f ? 1.0f : 0.0f);
    settings.emplace_back("vibratoRange", unit(random));
    return settings;
}

// ... and what a producer turns and automates: every module's amount from a
// touch to full, the saturation, the color, the mix, the input within +-12 dB
// and the output from -18 to 0 dB, the global pull and each node's, and the
// equaliser within +-12 dB, its nodes within an octave of their default
// frequencies. The same parameters in the same order at every draw, so that
// two draws are the ends of one path. The speed is left alone: it moves the
// modulators, which runs side by side must hear in step.
inline Settings producerControls(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), amount(0.05f, 1.0f), octaves(-1.0f, 1.0f),
        decibels(-12.0f, 12.0f), output(-18.0f, 0.0f), mix(0.3f, 1.0f), quality(0.5f, 2.0f);
    Settings settings;
    for (const std::string module : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
        settings.emplace_back(module, amount(random));
    settings.emplace_back("saturation", unit(random));
    settings.emplace_back("color", unit(random));
    settings.emplace_back("mix", mix(random));
    settings.emplace_back("input", normalisedOf("input", decibels(random)));
    settings.emplace_back("output", normalisedOf("output", output(random)));
    settings.emplace_back("pull", unit(random));
    for (int node = 0; node < 6; ++node)
    {
        const auto index = std::to_string(node);
        const auto frequency = quorin::node_graph::sDefaultFreqValues[node] * std::exp2(octaves(random));
        settings.emplace_back("filterFreq" + index, normalisedOf("filterFreq" + index, frequency));
        settings.emplace_back("filterGain" + index, normalisedOf("filterGain" + index, decibels(random)));
        settings.emplace_back("filterQual" + index, normalisedOf("filterQual" + index, quality(random)));
        const auto fullyPulled = unit(random) < 0.5f;
        const auto pull = unit(random);
        settings.emplace_back("pull" + index, fullyPulled ? 1.0f : pull);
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
