#pragma once

#include "dsp/PhaserProcessor.h"
#include "dsp/afw/TableOscillator.h"
#include "parameters/Config.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace quorin
{
// The Phaser module: the phasing core driven by the phaser tab's parameters,
// blended with the dry signal by the mid-bar amount (plus side-chain
// modulation) through a dry/wet stage whose "width" swings the left and right
// wet amounts in opposite phase.
//
// The engine writes setMix() and setAmount() once per block on the audio thread,
// then calls process(). Parameter changes arrive through two parameter blocks
// on the parameter state; nothing allocates after prepare().
template<typename SampleType>
class Phaser
{
public:
    using PhaserParameters = afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::Phaser>;

    // Positions of the phaser tab's sliders.
    enum Slider : size_t
    {
        centreFrequency = 0,
        feedback = 1,
        peakAttraction = 2,
        lfoRate = 3,
        lfoDepth = 4,
        width = 5
    };

    // Blends the phased block with the dry one per sample and channel:
    // wet gain g = w x (1 - width x (1 + lfo) / 2) with w = (modulation + amount)
    // x mix clamped to 0..1, the lfo running at 1.5 times the sweep rate and in
    // opposite phase on even and odd channels; output = g x phased + (1 - g) x dry.
    class CustomDryWetProcessor
    {
    public:
        explicit CustomDryWetProcessor(juce::AudioProcessorValueTreeState& state);

        void prepare(const juce::dsp::ProcessSpec& spec);

        // Rate of the width swing; glides there over 50 ms unless jumping.
        void setWidthRate(float hz, bool jump = false) noexcept;

        void pushDrySamples(juce::dsp::AudioBlock<const SampleType> block) noexcept;

        // Replaces the block by the blend. The modulation block (at least one
        // channel, the block's length) is overwritten by the wet control w.
        void mixWetSamples(juce::dsp::AudioBlock<SampleType> block, juce::dsp::AudioBlock<float> modulation) noexcept;

        float mix = 0.0f;    // on/off x global mix
        float amount = 0.0f; // the mid-bar amount, 0..1

    private:
        PhaserParameters parameters; // only its width ramp is read
        std::vector<afw::dsp::TableOscillator<SampleType>> widthLfos;
        juce::AudioBuffer<SampleType> dryCopy;
        juce::AudioBuffer<SampleType> wetGain;
    };

    explicit Phaser(juce::AudioProcessorValueTreeState& state);

    void prepare(const juce::dsp::ProcessSpec& spec);

    // The switch (1 or 0) times the global mix.
    void setMix(float newMix) noexcept;

    // The mid-bar amount, 0..1.
    void setAmount(float newAmount) noexcept { customMixer.amount = newAmount; }

    // One block in place. The modulation block and flag are the phaser's
    // side-chain modulation; the block is overwritten by the wet control. Without
    // modulation and with a mix of 0 the block passes untouched and the stages
    // are emptied.
    void process(juce::dsp::AudioBlock<SampleType>& block, juce::dsp::AudioBlock<float>& modulation,
                 bool modulationActive) noexcept;

private:
    void takeParameterChanges() noexcept;
    float sliderValue(Slider slider) const noexcept;

    float mix = 0.0f;
    PhaserProcessor<SampleType> phasing;
    CustomDryWetProcessor customMixer;
    PhaserParameters parameters;
};

extern template class Phaser<double>;
} // namespace quorin
