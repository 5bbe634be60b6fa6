#pragma once

#include "dsp/eq/TracedGlide.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace quorin
{
// A ramped gain behind delaying stages. A lower target ramps at once; a higher
// one waits the given number of samples first, so that audio an earlier stage
// has just made louder reaches this gain only after it has been lowered, and
// audio from before that stage's change leaves before this gain rises. During
// the wait the old gain holds; further raises asked for meanwhile join it. At
// rest it is exactly the ramped gain it wraps (juce::dsp::Gain's arithmetic).
class DelayedRaiseGain
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec, double rampSeconds)
    {
        rampSamples = static_cast<int>(std::floor(rampSeconds * spec.sampleRate));
        gain.reset(rampSamples);
        gains.assign(spec.maximumBlockSize, 0.0);
        waitSamples = 0;
        pending = false;
    }

    // The constructor's value, taken at once.
    void setInitialGainLinear(double value) noexcept { gain.setCurrentAndTargetValue(value); }

    void setGainLinear(double target, int raiseDelaySamples) noexcept
    {
        // A raise asked for without a wait while one is running joins it too:
        // the audio it waits for is still on its way.
        if (target <= gain.getTargetValue() || (raiseDelaySamples <= 0 && !pending))
        {
            pending = false;
            waitSamples = 0;
            gain.setTargetValue(target);
            return;
        }

        if (!pending)
            waitSamples = raiseDelaySamples;
        pending = true;
        pendingTarget = target;
    }

    // The gain this one is heading for, a waiting raise included.
    double getTargetGainLinear() const noexcept { return pending ? pendingTarget : gain.getTargetValue(); }

    // Where the gain goes from the next sample on: a waiting raise taken as
    // rising from now, which never gives less than the gain will be.
    node_graph::GlideCourse course() const noexcept
    {
        if (!pending)
            return gain.course();
        return {static_cast<float>(gain.getCurrentValue()), static_cast<float>(pendingTarget),
                waitSamples + rampSamples};
    }

    void process(juce::dsp::AudioBlock<double>& block) noexcept
    {
        const auto numSamples = block.getNumSamples();
        size_t start = 0;

        if (pending)
        {
            const auto held = std::min(numSamples, static_cast<size_t>(waitSamples));
            if (held > 0)
                apply(block.getSubBlock(0, held));

            waitSamples -= static_cast<int>(held);
            start = held;
            if (waitSamples == 0)
            {
                pending = false;
                gain.setTargetValue(pendingTarget);
            }
        }

        if (start < numSamples)
            apply(block.getSubBlock(start, numSamples - start));
    }

private:
    void apply(const juce::dsp::AudioBlock<double>& block) noexcept
    {
        const auto length = std::min(block.getNumSamples(), gains.size());
        if (block.getNumChannels() == 1)
        {
            auto* samples = block.getChannelPointer(0);
            for (size_t i = 0; i < length; ++i)
                samples[i] = samples[i] * gain.getNextValue();
            return;
        }

        for (size_t i = 0; i < length; ++i)
            gains[i] = gain.getNextValue();
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            juce::FloatVectorOperations::multiply(block.getChannelPointer(channel), gains.data(),
                                                  static_cast<int>(length));
    }

    node_graph::TracedGlide gain;
    std::vector<double> gains;
    double pendingTarget = 0.0;
    int rampSamples = 0;
    int waitSamples = 0;
    bool pending = false;
};
} // namespace quorin
