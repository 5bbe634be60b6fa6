#pragma once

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
// rest it is exactly the ramped gain it wraps.
class DelayedRaiseGain
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec, double rampSeconds)
    {
        gain.prepare(spec);
        gain.setRampDurationSeconds(rampSeconds);
        gain.reset();
        rampSamples = static_cast<int>(std::floor(rampSeconds * spec.sampleRate));
        rampLeft = 0;
        waitSamples = 0;
        pending = false;
    }

    // The constructor's value, taken at once.
    void setInitialGainLinear(double value) noexcept { gain.setGainLinear(value); }

    void setGainLinear(double target, int raiseDelaySamples) noexcept
    {
        // A raise asked for without a wait while one is running joins it too:
        // the audio it waits for is still on its way.
        if (target <= gain.getGainLinear() || (raiseDelaySamples <= 0 && !pending))
        {
            pending = false;
            waitSamples = 0;
            rampTo(target);
            return;
        }

        if (!pending)
            waitSamples = raiseDelaySamples;
        pending = true;
        pendingTarget = target;
    }

    // The gain this one is heading for, a waiting raise included.
    double getTargetGainLinear() const noexcept { return pending ? pendingTarget : gain.getGainLinear(); }

    // The samples until the gain has arrived at that target.
    int samplesToArrive() const noexcept { return pending ? waitSamples + rampSamples : rampLeft; }

    void process(juce::dsp::AudioBlock<double>& block) noexcept
    {
        const auto numSamples = block.getNumSamples();
        size_t start = 0;

        if (pending)
        {
            const auto held = std::min(numSamples, static_cast<size_t>(waitSamples));
            if (held > 0)
            {
                auto first = block.getSubBlock(0, held);
                gain.process(juce::dsp::ProcessContextReplacing<double>(first));
            }

            waitSamples -= static_cast<int>(held);
            rampLeft = std::max(0, rampLeft - static_cast<int>(held));
            start = held;
            if (waitSamples == 0)
            {
                pending = false;
                rampTo(pendingTarget);
            }
        }

        if (start < numSamples)
        {
            auto rest = block.getSubBlock(start, numSamples - start);
            gain.process(juce::dsp::ProcessContextReplacing<double>(rest));
            rampLeft = std::max(0, rampLeft - static_cast<int>(numSamples - start));
        }
    }

private:
    void rampTo(double target) noexcept
    {
        if (target != gain.getGainLinear())
            rampLeft = rampSamples;
        gain.setGainLinear(target);
    }

    juce::dsp::Gain<double> gain;
    double pendingTarget = 0.0;
    int rampSamples = 0;
    int rampLeft = 0;
    int waitSamples = 0;
    bool pending = false;
};
} // namespace quorin
