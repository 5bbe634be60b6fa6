#pragma once

#include "dsp/NyquistLimit.h"
#include "dsp/afw/TptSection.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// One second-order all-pass stage built on a topology-preserving-transform
// state-variable filter, in single precision. Its phase turns through 360
// degrees, passing -180 degrees at the cutoff; the resonance sets how quickly it
// turns there. Several in series make a phaser's notches.
class AllPassSvf
{
public:
    // The three coefficients of one cutoff and resonance; computed once and
    // shared by every stage and channel that runs at the same settings.
    struct Coefficients
    {
        float g;  // tan(pi x cutoff / sampleRate)
        float h;  // 1 / (1 + R2 g + g^2)
        float R2; // 1 / resonance

        static Coefficients design(float cutoffHz, float resonance, double sampleRate) noexcept
        {
            // pi x cutoff in single precision, the division by the rate and the
            // tangent in double, stored as float. Cutoffs at or above Nyquist would
            // turn the stage unstable, so they stop just below it.
            const float piTimesCutoff =
                juce::MathConstants<float>::pi * quorin::limitBelowNyquist(cutoffHz, sampleRate);
            Coefficients c;
            c.g = static_cast<float>(std::tan(piTimesCutoff / sampleRate));
            c.R2 = 1.0f / resonance;
            c.h = 1.0f / (1.0f + c.R2 * c.g + c.g * c.g);
            return c;
        }
    };

    // Stores the sample rate, gives every channel an empty state and recomputes
    // the coefficients.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        s1.assign(spec.numChannels, 0.0f);
        s2.assign(spec.numChannels, 0.0f);
        updateCoefficients();
    }

    void setCutoffFrequency(float hz) noexcept
    {
        cutoff = hz;
        updateCoefficients();
    }

    void setResonance(float q) noexcept
    {
        resonance = q;
        updateCoefficients();
    }

    // Takes coefficients designed elsewhere for this stage's sample rate; the
    // stored cutoff and resonance are left as they were.
    void setCoefficients(const Coefficients& newCoefficients) noexcept { coefficients = newCoefficients; }

    // One channel's integrator states (or two channels' as the lanes of
    // pairs).
    template<typename Value>
    struct StateOf
    {
        Value z1;
        Value z2;
    };
    using State = StateOf<float>;

    // Returns the all-pass output and advances that channel's state.
    float processSample(int channel, float x) noexcept
    {
        State state{s1[static_cast<size_t>(channel)], s2[static_cast<size_t>(channel)]};
        const auto y = processSample(coefficients, state, x);
        setState(channel, state);
        return y;
    }

    // The same step on a state held elsewhere (in registers while a whole
    // block runs), for one channel or for two as the lanes of pairs.
    template<typename Value>
    static Value processSample(const Coefficients& coefficients, StateOf<Value>& state, Value x) noexcept
    {
        const auto [g, h, R2] = coefficients;
        const auto y = afw::dsp::tptStep(g, R2, h, state.z1, state.z2, x);
        return y.lowPass + y.highPass - R2 * y.bandPass;
    }

    State getState(int channel) const noexcept
    {
        return {s1[static_cast<size_t>(channel)], s2[static_cast<size_t>(channel)]};
    }

    void setState(int channel, State state) noexcept
    {
        s1[static_cast<size_t>(channel)] = state.z1;
        s2[static_cast<size_t>(channel)] = state.z2;
    }

    void reset() noexcept
    {
        std::fill(s1.begin(), s1.end(), 0.0f);
        std::fill(s2.begin(), s2.end(), 0.0f);
    }

    // Clears states that have decayed below audibility, so that a silent input
    // never leaves the stage grinding through denormal numbers.
    void snapToZero() noexcept
    {
        for (auto* states : {&s1, &s2})
            for (auto& s : *states)
                juce::dsp::util::snapToZero(s);
    }

private:
    void updateCoefficients() noexcept { coefficients = Coefficients::design(cutoff, resonance, sampleRate); }

    Coefficients coefficients = Coefficients::design(1000.0f, 0.70710677f, 44100.0);
    std::vector<float> s1; // first integrator, one per channel
    std::vector<float> s2; // second integrator, one per channel
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = 0.70710677f;
};
