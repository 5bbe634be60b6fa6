#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace quorin::node_graph
{
// A number with exactly one decimal, rounded half away from zero (0.25 gives "0.3"), with a minus
// sign for any negative number (-0.04 gives "-0.0"). JUCE's own formatting rounds exact halves to
// even, which would show 0.25 as "0.2".
inline juce::String withOneDecimal(double number)
{
    if (!std::isfinite(number))
        return juce::String(number);

    const auto tenths = static_cast<juce::int64>(std::abs(number) * 10.0 + 0.5);
    return (number < 0.0 ? "-" : "") + juce::String(tenths / 10) + "." + juce::String(tenths % 10);
}
} // namespace quorin::node_graph
