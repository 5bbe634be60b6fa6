#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace afw
{
namespace dsp
{
// A peak follower with separate attack and release times: the values and
// behaviour of juce::dsp::BallisticsFilter<SampleType> with the peak level
// calculation, bit for bit, but with a run of samples processed in one loop
// with the channel's state in a register instead of a call per sample
// through the state vector.
template<typename SampleType>
class PeakBallistics
{
public:
    PeakBallistics() noexcept
    {
        setAttackTime(attackTime);
        setReleaseTime(releaseTime);
    }

    // Times in milliseconds; below 0.001 ms a time follows at once.
    void setAttackTime(SampleType attackTimeMs) noexcept
    {
        attackTime = attackTimeMs;
        attackCoefficient = coefficientFor(attackTime);
    }

    void setReleaseTime(SampleType releaseTimeMs) noexcept
    {
        releaseTime = releaseTimeMs;
        releaseCoefficient = coefficientFor(releaseTime);
    }

    // One state per channel, at 0; the times are kept (and recomputed for
    // the rate). Allocates.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        jassert(spec.numChannels > 0);
        states.assign(spec.numChannels, SampleType(0));
        setSampleRate(spec.sampleRate);
    }

    // The times recomputed for another rate and every state at 0, on the
    // channels prepared. Allocates nothing.
    void setSampleRate(double sampleRate) noexcept
    {
        jassert(sampleRate > 0);
        expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
        setAttackTime(attackTime);
        setReleaseTime(releaseTime);
        reset();
    }

    void reset() noexcept { std::fill(states.begin(), states.end(), SampleType(0)); }

    // One step on the channel's magnitude; returns the followed level.
    SampleType processSample(int channel, SampleType input) noexcept
    {
        auto& state = states[static_cast<size_t>(channel)];
        state = step(state, input);
        return state;
    }

    // output[i] = the followed level of input[i] on one channel (the two may be
    // the same run).
    void process(int channel, const SampleType* input, SampleType* output, int numSamples) noexcept
    {
        auto state = states[static_cast<size_t>(channel)];
        for (int i = 0; i < numSamples; ++i)
        {
            state = step(state, input[i]);
            output[i] = state;
        }
        states[static_cast<size_t>(channel)] = state;
    }

    // Multiplies every state by `factor`, as if the input had always been
    // scaled so.
    void scale(SampleType factor) noexcept
    {
        for (auto& state : states)
            state *= factor;
    }

    // Drops states that have decayed below audibility (as JUCE's filter does
    // after every block it processes).
    void snapToZero() noexcept
    {
        for (auto& state : states)
            juce::dsp::util::snapToZero(state);
    }

private:
    SampleType step(SampleType state, SampleType input) const noexcept
    {
        const SampleType magnitude = std::abs(input);
        const SampleType coefficient = magnitude > state ? attackCoefficient : releaseCoefficient;
        return magnitude + coefficient * (state - magnitude);
    }

    SampleType coefficientFor(SampleType timeMs) const noexcept
    {
        return timeMs < static_cast<SampleType>(1.0e-3) ? 0 : static_cast<SampleType>(std::exp(expFactor / timeMs));
    }

    std::vector<SampleType> states;
    double expFactor = -0.142;
    SampleType attackTime = 1.0;
    SampleType releaseTime = 100.0;
    SampleType attackCoefficient = 0.0;
    SampleType releaseCoefficient = 0.0;
};
} // namespace dsp
} // namespace afw
