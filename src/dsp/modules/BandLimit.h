#pragma once

#include "dsp/afw/LanePair.h"
#include "dsp/afw/TptSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace quorin
{
// A band limit: a two-pole low-pass followed by a two-pole high-pass, both
// topology-preserving state-variable sections with Butterworth damping. The
// sections are those of juce::dsp::StateVariableTPTFilter (default
// resonance), computed the same way to the bit; both run over a whole block
// in one pass with their states held in registers, two channels at a time as
// the lanes of vector operations. States that have died away are dropped
// when the owner says (snapToZero()), as JUCE's filter does after a block.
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

    // Drops the states that have decayed below audibility before they turn
    // denormal.
    void snapToZero() noexcept
    {
        for (auto& state : states)
            snapToZero(state);
    }

    // In place, every channel of the block (at most the prepared channels),
    // two channels at a time as the lanes of vector operations.
    void process(juce::dsp::AudioBlock<double> block) noexcept
    {
        const auto channels = std::min(block.getNumChannels(), states.size());
        size_t channel = 0;
        for (; channel + 2 <= channels; channel += 2)
            processTwoChannels(block, channel);
        if (channel < channels)
            processOneChannel(block, channel);
    }

private:
    void processTwoChannels(juce::dsp::AudioBlock<double>& block, size_t first) noexcept
    {
        using afw::dsp::DoublePair;
        using afw::dsp::pairOf;

        auto& one = states[first];
        auto& two = states[first + 1];
        std::array<DoublePair, 2> lowPassState{pairOf(one.lowPass[0], two.lowPass[0]),
                                               pairOf(one.lowPass[1], two.lowPass[1])};
        std::array<DoublePair, 2> highPassState{pairOf(one.highPass[0], two.highPass[0]),
                                                pairOf(one.highPass[1], two.highPass[1])};
        auto* x0 = block.getChannelPointer(first);
        auto* x1 = block.getChannelPointer(first + 1);
        const auto lowPassPair = lowPass.inBothLanes();
        const auto highPassPair = highPass.inBothLanes();

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto lowPassed = lowPassPair.step(lowPassState[0], lowPassState[1], pairOf(x0[i], x1[i])).lowPass;
            const auto y = highPassPair.step(highPassState[0], highPassState[1], lowPassed).highPass;
            x0[i] = y[0];
            x1[i] = y[1];
        }

        for (int lane = 0; lane < 2; ++lane)
        {
            auto& state = lane == 0 ? one : two;
            for (size_t v = 0; v < 2; ++v)
            {
                state.lowPass[v] = lowPassState[v][lane];
                state.highPass[v] = highPassState[v][lane];
            }
        }
    }

    void processOneChannel(juce::dsp::AudioBlock<double>& block, size_t channel) noexcept
    {
        auto state = states[channel];
        auto* x = block.getChannelPointer(channel);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto lowPassed = lowPass.step(state.lowPass[0], state.lowPass[1], x[i]).lowPass;
            x[i] = highPass.step(state.highPass[0], state.highPass[1], lowPassed).highPass;
        }

        states[channel] = state;
    }

    using Section = afw::dsp::ButterworthTptSection;

    struct ChannelState
    {
        std::array<double, 2> lowPass{};
        std::array<double, 2> highPass{};
    };

    static void snapToZero(ChannelState& state) noexcept
    {
        for (auto* values : {&state.lowPass, &state.highPass})
            for (auto& value : *values)
                juce::dsp::util::snapToZero(value);
    }

    double sampleRate = 44100.0;
    double lowPassCutoff = 20000.0;
    double highPassCutoff = 20.0;
    Section lowPass;
    Section highPass;
    std::vector<ChannelState> states;
};
} // namespace quorin
