#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

namespace quorin
{
// A band limit: a two-pole low-pass followed by a two-pole high-pass, both
// topology-preserving state-variable sections with Butterworth damping. The
// sections are those of juce::dsp::StateVariableTPTFilter (default
// resonance), computed the same way to the bit; both run over a whole channel
// in one pass with their states held in registers.
class BandLimit
{
public:
    // One state per section and channel, empty; the cutoffs are kept.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        states.resize(spec.numChannels);
        lowPass = Section::at(lowPassCutoff, sampleRate);
        highPass = Section::at(highPassCutoff, sampleRate);
        reset();
    }

    // Takes effect from the next sample; the states carry on.
    void setCutoffs(double lowPassHz, double highPassHz) noexcept
    {
        lowPassCutoff = lowPassHz;
        highPassCutoff = highPassHz;
        lowPass = Section::at(lowPassCutoff, sampleRate);
        highPass = Section::at(highPassCutoff, sampleRate);
    }

    void reset() noexcept { std::fill(states.begin(), states.end(), ChannelState{}); }

    // In place, every channel of the block (at most the prepared channels).
    void process(juce::dsp::AudioBlock<double> block) noexcept
    {
        const auto n = block.getNumSamples();
        const auto channels = std::min(block.getNumChannels(), states.size());

        for (size_t channel = 0; channel < channels; ++channel)
        {
            auto* x = block.getChannelPointer(channel);
            auto state = states[channel];

            for (size_t i = 0; i < n; ++i)
            {
                const auto lowPassed = lowPass.process(state.lowPass, x[i]).lowPass;
                x[i] = highPass.process(state.highPass, lowPassed).highPass;
            }

            // States that have decayed below audibility are dropped before they
            // turn denormal.
            for (auto* values : {&state.lowPass, &state.highPass})
                for (auto& value : *values)
                    juce::dsp::util::snapToZero(value);

            states[channel] = state;
        }
    }

private:
    struct Outputs
    {
        double lowPass;
        double highPass;
    };

    struct Section
    {
        double g = 0.0;
        double R2 = 0.0;
        double h = 0.0;

        static Section at(double cutoff, double sampleRate) noexcept
        {
            const auto resonance = 1.0 / std::sqrt(2.0);
            Section section;
            section.g = std::tan(juce::MathConstants<double>::pi * cutoff / sampleRate);
            section.R2 = 1.0 / resonance;
            section.h = 1.0 / (1.0 + section.R2 * section.g + section.g * section.g);
            return section;
        }

        Outputs process(std::array<double, 2>& s, double x) const noexcept
        {
            const auto yHP = h * (x - s[0] * (g + R2) - s[1]);

            const auto yBP = yHP * g + s[0];
            s[0] = yHP * g + yBP;

            const auto yLP = yBP * g + s[1];
            s[1] = yBP * g + yLP;

            return {yLP, yHP};
        }
    };

    struct ChannelState
    {
        std::array<double, 2> lowPass{};
        std::array<double, 2> highPass{};
    };

    double sampleRate = 44100.0;
    double lowPassCutoff = 20000.0;
    double highPassCutoff = 20.0;
    Section lowPass;
    Section highPass;
    std::vector<ChannelState> states;
};
} // namespace quorin
