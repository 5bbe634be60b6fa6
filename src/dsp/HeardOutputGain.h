#pragma once

#include "dsp/eq/HeardRuns.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace quorin
{
// The output gain, per channel, at the end of the chain. It is set for the
// settings as they are now and acts at once, ramping over 20 ms. Audio
// recorded under other settings meets it only up to the gain that keeps it
// within the louder of the setting it was recorded under and the present one
// (HeardRun::outputShare of the gain set now, moving straight through a run to
// HeardRun::outputShareAtEnd). That ceiling comes down within 2 ms, so that
// louder audio is met in time, and goes back up over 20 ms. Nothing allocates
// after prepare().
class HeardOutputGain
{
public:
    static constexpr std::size_t maximumChannels = 2;

    void prepare(const juce::dsp::ProcessSpec& spec, double rampSeconds);

    // The output gain set for the settings as they are now.
    void setTarget(double gain) noexcept { target = gain; }

    // Channels [firstChannel, firstChannel + numChannels) of `block`, in
    // place, run by run.
    void process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                 const node_graph::HeardRuns& runs) noexcept;

private:
    using Ramp = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;
    std::array<Ramp, maximumChannels> ramps;
    // Each channel's ceiling as it moves, or none.
    std::array<double, maximumChannels> ceilings{};
    double fallPerSample = 1.0;
    double risePerSample = 1.0;
    double target = 0.0;
};
} // namespace quorin
