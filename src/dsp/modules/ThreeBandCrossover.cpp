#include "dsp/modules/ThreeBandCrossover.h"

#include "dsp/modules/NyquistLimit.h"

namespace quorin
{
ThreeBandCrossover::ThreeBandCrossover()
{
    // The two splits deliver both of their outputs from one pass; their type
    // only matters to the single-output form, which is not used.
    lowMidSplit.setType(juce::dsp::LinkwitzRileyFilterType::lowpass);
    midHighSplit.setType(juce::dsp::LinkwitzRileyFilterType::lowpass);
    lowBandPhaseAlign.setType(juce::dsp::LinkwitzRileyFilterType::allpass);
}

void ThreeBandCrossover::prepare(const juce::dsp::ProcessSpec& spec)
{
    for (auto* filter : {&lowMidSplit, &midHighSplit, &lowBandPhaseAlign})
        filter->prepare(spec);

    const auto upperCorner = limitBelowNyquist(midHighFrequency, spec.sampleRate);
    lowMidSplit.setCutoffFrequency(limitBelowNyquist(lowMidFrequency, spec.sampleRate));
    midHighSplit.setCutoffFrequency(upperCorner);
    lowBandPhaseAlign.setCutoffFrequency(upperCorner);
}

void ThreeBandCrossover::reset() noexcept
{
    for (auto* filter : {&lowMidSplit, &midHighSplit, &lowBandPhaseAlign})
        filter->reset();
}

void ThreeBandCrossover::split(juce::dsp::AudioBlock<const double> input, juce::dsp::AudioBlock<double> low,
                               juce::dsp::AudioBlock<double> mid, juce::dsp::AudioBlock<double> high) noexcept
{
    const auto n = input.getNumSamples();

    for (size_t channel = 0; channel < input.getNumChannels(); ++channel)
    {
        const auto c = static_cast<int>(channel);
        const auto* x = input.getChannelPointer(channel);
        auto* lowOut = low.getChannelPointer(channel);
        auto* midOut = mid.getChannelPointer(channel);
        auto* highOut = high.getChannelPointer(channel);

        for (size_t i = 0; i < n; ++i)
        {
            double lowPart = 0.0;
            double rest = 0.0;
            lowMidSplit.processSample(c, x[i], lowPart, rest);
            midHighSplit.processSample(c, rest, midOut[i], highOut[i]);
            lowOut[i] = lowBandPhaseAlign.processSample(c, lowPart);
        }
    }

    for (auto* filter : {&lowMidSplit, &midHighSplit, &lowBandPhaseAlign})
        filter->snapToZero();
}
} // namespace quorin
