#include "dsp/modules/ThreeBandCrossover.h"

#include "dsp/modules/NyquistLimit.h"

#include <cmath>

namespace quorin
{
ThreeBandCrossover::Section ThreeBandCrossover::Section::at(double cutoff, double sampleRate) noexcept
{
    Section section;
    section.g = std::tan(juce::MathConstants<double>::pi * cutoff / sampleRate);
    section.R2 = std::sqrt(2.0);
    section.h = 1.0 / (1.0 + section.R2 * section.g + section.g * section.g);
    return section;
}

void ThreeBandCrossover::prepare(const juce::dsp::ProcessSpec& spec)
{
    states.resize(spec.numChannels);
    lowMid = Section::at(limitBelowNyquist(lowMidFrequency, spec.sampleRate), spec.sampleRate);
    midHigh = Section::at(limitBelowNyquist(midHighFrequency, spec.sampleRate), spec.sampleRate);
    reset();
}

void ThreeBandCrossover::reset() noexcept
{
    std::fill(states.begin(), states.end(), ChannelState{});
}

// Two sections in series give the low output; the high output is the input's
// all-pass minus it.
void ThreeBandCrossover::splitSample(const Section& c, std::array<double, 4>& s, double x, double& low,
                                     double& high) noexcept
{
    const auto yH = (x - (c.R2 + c.g) * s[0] - s[1]) * c.h;

    const auto yB = c.g * yH + s[0];
    s[0] = c.g * yH + yB;

    const auto yL = c.g * yB + s[1];
    s[1] = c.g * yB + yL;

    const auto yH2 = (yL - (c.R2 + c.g) * s[2] - s[3]) * c.h;

    const auto yB2 = c.g * yH2 + s[2];
    s[2] = c.g * yH2 + yB2;

    const auto yL2 = c.g * yB2 + s[3];
    s[3] = c.g * yB2 + yL2;

    low = yL2;
    high = yL - c.R2 * yB + yH - yL2;
}

double ThreeBandCrossover::allPassSample(const Section& c, std::array<double, 2>& s, double x) noexcept
{
    const auto yH = (x - (c.R2 + c.g) * s[0] - s[1]) * c.h;

    const auto yB = c.g * yH + s[0];
    s[0] = c.g * yH + yB;

    const auto yL = c.g * yB + s[1];
    s[1] = c.g * yB + yL;

    return yL - c.R2 * yB + yH;
}

void ThreeBandCrossover::split(juce::dsp::AudioBlock<const double> input, juce::dsp::AudioBlock<double> low,
                               juce::dsp::AudioBlock<double> mid, juce::dsp::AudioBlock<double> high) noexcept
{
    const auto n = input.getNumSamples();
    const auto channels = std::min(input.getNumChannels(), states.size());

    for (size_t channel = 0; channel < channels; ++channel)
    {
        const auto* x = input.getChannelPointer(channel);
        auto* lowOut = low.getChannelPointer(channel);
        auto* midOut = mid.getChannelPointer(channel);
        auto* highOut = high.getChannelPointer(channel);
        auto state = states[channel];

        for (size_t i = 0; i < n; ++i)
        {
            double lowPart = 0.0;
            double rest = 0.0;
            splitSample(lowMid, state.lowMidSplit, x[i], lowPart, rest);
            splitSample(midHigh, state.midHighSplit, rest, midOut[i], highOut[i]);
            lowOut[i] = allPassSample(midHigh, state.lowBandPhaseAlign, lowPart);
        }

        // States that have decayed below audibility are dropped before they
        // turn denormal.
        for (auto* values : {state.lowMidSplit.data(), state.midHighSplit.data()})
            for (int k = 0; k < 4; ++k)
                juce::dsp::util::snapToZero(values[k]);
        for (auto& value : state.lowBandPhaseAlign)
            juce::dsp::util::snapToZero(value);

        states[channel] = state;
    }
}
} // namespace quorin
