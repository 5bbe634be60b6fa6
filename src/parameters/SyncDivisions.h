#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// The tempo divisions of every tempo-synced time. A synced parameter's value is an index into both
// lists. Header constants with inline linkage, so every file's static objects find them built.
namespace afw::parameters::sync_divisions
{
inline const juce::StringArray names{"1/64 t", "1/64",  "1/64 d", "1/32 t", "1/32",   "1/32 d", "1/16 t", "1/16",
                                     "1/16 d", "1/8 t", "1/8",    "1/8 d",  "1/4 t",  "1/4",    "1/4 d",  "1/2 t",
                                     "1/2",    "1/2 d", "1 bars", "2 bars", "3 bars", "4 bar"};

// Length of each division in quarter notes. Within a note value the order is triplet, straight,
// dotted, so the lengths do not rise with the index.
inline const std::vector<float> factors{
    1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, 1.0f / 12.0f, 1.0f / 8.0f, 3.0f / 16.0f, 1.0f / 6.0f, 1.0f / 4.0f,
    3.0f / 8.0f,  1.0f / 3.0f,  1.0f / 2.0f,  3.0f / 4.0f,  2.0f / 3.0f, 1.0f,         3.0f / 2.0f, 4.0f / 3.0f,
    2.0f,         3.0f,         4.0f,         8.0f,         12.0f,       16.0f};

inline const juce::NormalisableRange<float> sync_range{0.0f, static_cast<float>(names.size() - 1), 1.0f, 1.0f};

// Name of the division at the index `value` truncated toward zero; empty outside the table.
const juce::String syncFromValue(double value, int maximumLength);

// The index of the division a text names ("1/8 d", "1/8d", "4 bars"; in any case, spaces aside,
// "bar" and "bars" alike), or a bare index as a number ("8"). Nothing for any other text.
std::optional<float> valueFromSync(const juce::String& text);
} // namespace afw::parameters::sync_divisions
