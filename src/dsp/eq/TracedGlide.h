#pragma once

#include "dsp/eq/NodeCourse.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace quorin::node_graph
{
// JUCE's linear glide, which also tells where it is heading and how many
// steps it has left: the course the second bank follows it by.
struct TracedGlide : juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>
{
    std::int32_t stepsLeft() const noexcept { return countdown; }

    GlideCourse course() const noexcept
    {
        return {static_cast<float>(getCurrentValue()), static_cast<float>(getTargetValue()), stepsLeft()};
    }
};
} // namespace quorin::node_graph
