#pragma once

#include "dsp/eq/HeardRuns.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace quorin
{
// The output gain, per channel, at the end of the chain. It is set for the
// settings as they are now and acts at once; each run of audio meets the
// share of it that keeps the run within the louder of the setting it was
// recorded under and the present one (HeardRun::outputShare). Every change
// ramps over 20 ms. Nothing allocates after prepare().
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
    double target = 0.0;
};
} // namespace quorin
