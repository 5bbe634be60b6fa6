#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace quorin
{
// A low-pass and a high-pass two-pole section in series, in single
// precision, for a key signal. Each section computes what
// juce::dsp::IIR::Filter<float>::processSample() computes with the same
// (normalised) coefficients, bit for bit, but a run goes through both in one
// loop with their states in registers instead of two calls per sample; and
// nothing here takes memory on the audio thread (JUCE's filter does, the first
// time it meets coefficients of another order than it was prepared with).
class KeyFilters
{
public:
    // Both sections pass everything until they are given their coefficients.
    KeyFilters()
    {
        lowPass = std::array<float, 6>{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        highPass = lowPass;
    }

    // New coefficients, as JUCE's ArrayCoefficients make them; the states carry on.
    void setLowPass(const std::array<float, 6>& coefficients) { lowPass = coefficients; }
    void setHighPass(const std::array<float, 6>& coefficients) { highPass = coefficients; }

    void reset() noexcept { states = {}; }

    // Drops the states that have decayed below audibility, as JUCE's filter does.
    void snapToZero() noexcept
    {
        for (auto& state : states)
            juce::dsp::util::snapToZero(state);
    }

    // In place: each sample through the low-pass and then the high-pass.
    void process(float* samples, std::size_t numSamples) noexcept
    {
        const auto* low = lowPass.getRawCoefficients();
        const auto* high = highPass.getRawCoefficients();
        auto [low1, low2, high1, high2] = states;
        for (std::size_t i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto lowOut = (low[0] * x) + low1;
            low1 = (low[1] * x) - (low[3] * lowOut) + low2;
            low2 = (low[2] * x) - (low[4] * lowOut);

            const auto highOut = (high[0] * lowOut) + high1;
            high1 = (high[1] * lowOut) - (high[3] * highOut) + high2;
            high2 = (high[2] * lowOut) - (high[4] * highOut);
            samples[i] = highOut;
        }
        states = {low1, low2, high1, high2};
    }

private:
    juce::dsp::IIR::Coefficients<float> lowPass;
    juce::dsp::IIR::Coefficients<float> highPass;
    std::array<float, 4> states{}; // the low-pass's two, then the high-pass's two
};
} // namespace quorin
