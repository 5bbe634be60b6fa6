#include "dsp/modules/Phaser.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
constexpr size_t lfoTableSize = 4096;
constexpr float widthRateFactor = 1.5f;

// The oscillator reads its generator at phase - pi: the even channel's
// sin(x - pi) gives sin(phase), the odd channel's sin(x) gives -sin(phase).
template<typename SampleType>
SampleType evenChannelSwing(SampleType x)
{
    return std::sin(x - juce::MathConstants<SampleType>::pi);
}

template<typename SampleType>
SampleType oddChannelSwing(SampleType x)
{
    return std::sin(x);
}
} // namespace

template<typename SampleType>
Phaser<SampleType>::CustomDryWetProcessor::CustomDryWetProcessor(juce::AudioProcessorValueTreeState& state)
    : parameters(ConfigurationDescriptor::phaser, state, nullptr, {})
{
}

template<typename SampleType>
void Phaser<SampleType>::CustomDryWetProcessor::prepare(const juce::dsp::ProcessSpec& spec)
{
    parameters.prepare(spec);

    widthLfos.resize(spec.numChannels);
    for (size_t channel = 0; channel < widthLfos.size(); ++channel)
    {
        // The swing does not depend on the rate or block size: its table is built once.
        auto& lfo = widthLfos[channel];
        if (!lfo.isInitialised())
            lfo.initialise(channel % 2 == 0 ? evenChannelSwing<SampleType> : oddChannelSwing<SampleType>, lfoTableSize);
        lfo.prepare(spec);
    }

    const auto channels = static_cast<int>(spec.numChannels);
    const auto samples = static_cast<int>(spec.maximumBlockSize);
    dryCopy.setSize(channels, samples);
    wetGain.setSize(channels, samples);
}

template<typename SampleType>
void Phaser<SampleType>::CustomDryWetProcessor::setWidthRate(float hz, bool jump) noexcept
{
    for (auto& lfo : widthLfos)
        lfo.setFrequency(static_cast<SampleType>(hz), jump);
}

template<typename SampleType>
void Phaser<SampleType>::CustomDryWetProcessor::pushDrySamples(juce::dsp::AudioBlock<const SampleType> block) noexcept
{
    const auto n = block.getNumSamples();
    jassert(n <= static_cast<size_t>(dryCopy.getNumSamples()));
    juce::dsp::AudioBlock<SampleType>(dryCopy)
        .getSubsetChannelBlock(0, std::min(block.getNumChannels(), static_cast<size_t>(dryCopy.getNumChannels())))
        .getSubBlock(0, n)
        .copyFrom(block);
}

template<typename SampleType>
void Phaser<SampleType>::CustomDryWetProcessor::mixWetSamples(juce::dsp::AudioBlock<SampleType> block,
                                                              juce::dsp::AudioBlock<float> modulation) noexcept
{
    const auto n = static_cast<int>(block.getNumSamples());
    const auto modulationChannels = modulation.getNumChannels();
    jassert(modulationChannels > 0 && modulation.getNumSamples() >= block.getNumSamples());
    if (modulationChannels == 0)
        return;

    // The wet control, in place in the modulation block.
    for (size_t channel = 0; channel < modulationChannels; ++channel)
    {
        auto* w = modulation.getChannelPointer(channel);
        juce::FloatVectorOperations::add(w, amount, n);
        juce::FloatVectorOperations::multiply(w, mix, n);
        juce::FloatVectorOperations::clip(w, w, 0.0f, 1.0f, n);
    }

    const auto channels =
        std::min({block.getNumChannels(), widthLfos.size(), static_cast<size_t>(dryCopy.getNumChannels())});

    // At a width resting at 0 (its default) the swing is multiplied by 0: the
    // gain is the wet control whatever the swing, so the swing LFOs only move
    // on. (lfo + 1) x 0.5 is never negative, so the product is +0 as here.
    const auto restingWidth = parameters.floatRamps[width].restingValue();
    if (restingWidth && *restingWidth == 0.0f)
    {
        const auto noSwing = static_cast<SampleType>(*restingWidth) * SampleType(0.5);
        for (size_t channel = 0; channel < channels; ++channel)
        {
            widthLfos[channel].skip(static_cast<size_t>(n));

            const auto* w = modulation.getChannelPointer(std::min(channel, modulationChannels - 1));
            const auto* dry = dryCopy.getReadPointer(static_cast<int>(channel));
            auto* out = block.getChannelPointer(channel);

            for (int i = 0; i < n; ++i)
            {
                const auto wet = static_cast<SampleType>(w[i]);
                const auto gain = wet - wet * noSwing;
                out[i] = out[i] * gain + dry[i] * (SampleType(1) - gain);
            }
        }
        return;
    }

    const auto* widthValues = parameters.floatRamps[width].getNextBlock(n).getChannelPointer(0);

    for (size_t channel = 0; channel < channels; ++channel)
    {
        auto swing = juce::dsp::AudioBlock<SampleType>(wetGain).getSingleChannelBlock(channel).getSubBlock(
            0, static_cast<size_t>(n));
        swing.clear();
        widthLfos[channel].addTo(swing.getChannelPointer(0), static_cast<size_t>(n));

        const auto* w = modulation.getChannelPointer(std::min(channel, modulationChannels - 1));
        const auto* lfo = swing.getChannelPointer(0);
        const auto* dry = dryCopy.getReadPointer(static_cast<int>(channel));
        auto* out = block.getChannelPointer(channel);

        for (int i = 0; i < n; ++i)
        {
            const auto wet = static_cast<SampleType>(w[i]);
            const auto gain =
                wet - wet * (static_cast<SampleType>(widthValues[i]) * ((lfo[i] + SampleType(1)) * SampleType(0.5)));
            out[i] = out[i] * gain + dry[i] * (SampleType(1) - gain);
        }
    }
}

template<typename SampleType>
Phaser<SampleType>::Phaser(juce::AudioProcessorValueTreeState& state)
    : customMixer(state)
    , parameters(ConfigurationDescriptor::phaser, state, nullptr, {})
{
}

template<typename SampleType>
void Phaser<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    customMixer.prepare(spec);
    phasing.prepare(spec);
    parameters.prepare(spec);

    // Freshly made oscillators stand at a default rate of their own; start them
    // at the parameter's rate rather than gliding down from it.
    const auto rate = sliderValue(lfoRate);
    phasing.jumpToRate(rate);
    customMixer.setWidthRate(widthRateFactor * rate, true);
}

template<typename SampleType>
void Phaser<SampleType>::setMix(float newMix) noexcept
{
    mix = newMix;
    customMixer.mix = newMix;
}

template<typename SampleType>
float Phaser<SampleType>::sliderValue(Slider slider) const noexcept
{
    const auto* parameter = parameters.floatParameters[slider];
    jassert(parameter != nullptr);
    return parameter != nullptr ? parameter->get() : 0.0f;
}

template<typename SampleType>
void Phaser<SampleType>::takeParameterChanges() noexcept
{
    using afw::parameters::SliderPosition;

    if (parameters.takeChange(SliderPosition{lfoRate}))
    {
        const auto rate = sliderValue(lfoRate);
        phasing.setRate(rate);
        customMixer.setWidthRate(widthRateFactor * rate);
    }

    if (parameters.takeChange(SliderPosition{peakAttraction}))
        phasing.setPeakAttraction(sliderValue(peakAttraction));

    if (parameters.takeChange(SliderPosition{feedback}))
        phasing.setFeedback(sliderValue(feedback));
}

template<typename SampleType>
void Phaser<SampleType>::process(juce::dsp::AudioBlock<SampleType>& block, juce::dsp::AudioBlock<float>& modulation,
                                 bool modulationActive) noexcept
{
    const auto n = static_cast<int>(block.getNumSamples());

    takeParameterChanges();
    phasing.setCentre(sliderValue(centreFrequency));

    // The depth ramp moves on even while the phaser rests.
    phasing.renderSweep(parameters.floatRamps[lfoDepth].getNextBlock(n));

    // Without modulation, a mix or an amount of 0 gives a wet share of 0: the
    // output would be the dry block exactly, so the stages need not run.
    if (!modulationActive && (mix == 0.0f || customMixer.amount == 0.0f))
    {
        phasing.reset();
        return;
    }

    customMixer.pushDrySamples(block);
    phasing.process(block);
    customMixer.mixWetSamples(block, modulation);
}

template class Phaser<double>;
} // namespace quorin
