#pragma once

#include "dsp/afw/PeakBallistics.h"
#include "dsp/afw/SampleGrid.h"
#include "dsp/modules/Detune.h"
#include "dsp/modules/KeyFilters.h"
#include "parameters/Config.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cstddef>

namespace quorin
{
// Stops the tape while the side-chain is loud. The side-chain is band-limited,
// its level followed (5 ms attack, adjustable release) and offset by a bias in
// dB; every sample whose biased level lies above -12 dB engages a tape
// transport of its own, and a quieter one releases it to recover or rewind.
//
// Per block, on the audio thread: process() runs the main block in place. The
// stage is switched by the mid-bar "sidechainDetune" switch through
// setEnabled(); once off (and faded out) it does nothing and its own parameter
// changes wait. Whether the tape moves is decided sample by sample, and the
// key's filters drop their decayed states at samples of their own, so that the
// tape stops and starts at the same samples however the blocks are cut.
template<typename SampleType>
class SidechainDetuneProcessor
{
public:
    // Level above which the tape is stopped, in dB after the bias.
    static constexpr float engageLevelDb = -12.0f;
    // Level given to digital silence, and the floor of every level.
    static constexpr float silenceDb = -200.0f;

    // Listens to the side-chain detune group of `state`, whose processor's play
    // head gives the tempo for synced times. The state must outlive the processor.
    explicit SidechainDetuneProcessor(juce::AudioProcessorValueTreeState& state);

    // Allocates the transport's tape; not for the audio thread.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Call whenever the mid-bar switch's change flag is raised. Turned off, the
    // stage fades to the untouched input as the transport does when it returns
    // to it by itself, the tape still running under the fade; then the tape is
    // emptied and its motion brought to rest. Turned on again, a held key
    // starts a new stop from the input, and nothing recorded before is heard;
    // turned on during the fade, the stage fades back in over the same tape.
    void setEnabled(bool shouldBeEnabled) noexcept;
    bool isEnabled() const noexcept { return enabled; }

    // `main` has two channels; `sidechain` 0, 1 or 2 channels of as many samples.
    void process(juce::dsp::AudioBlock<SampleType>& main, const juce::dsp::AudioBlock<const float>& sidechain) noexcept;

    // The biased level in dB of the current block, per sample.
    juce::dsp::AudioBlock<const float> getLevel() const noexcept { return envelopeBlock; }
    const Detune& getTransport() const noexcept { return detune; }

private:
    using Fade = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    bool isHeard() const noexcept { return enabled || switchFade.isSmoothing(); }
    void takeParameters() noexcept;
    void detectLevel(const juce::dsp::AudioBlock<const float>& sidechain) noexcept;
    // Both run the transport over the current block's levels; the second fades
    // between the untouched input and the transport's output as it goes.
    void runTransport(SampleType* left, SampleType* right) noexcept;
    void runTransportUnderFade(SampleType* left, SampleType* right) noexcept;
    void finishSwitchingOff() noexcept;

    KeyFilters keyFilters;
    juce::dsp::ProcessSpec spec{0.0, 0, 0};
    Detune detune;
    bool enabled = false;
    // The share of the stage's output against the untouched input: 1 while
    // on, gliding to 0 after the switch goes off.
    Fade switchFade;
    int switchFadeSteps = 0;
    // The samples the fade after a switch-off still runs: the stage, its key
    // filters included, stops at the fade's last sample, wherever a block ends.
    std::size_t samplesToSilence = 0;
    std::size_t numSamples = 0;
    afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::SidechainDetune> parameters;
    juce::dsp::AudioBlock<float> envelopeBlock;
    juce::AudioBuffer<float> envelopeBuffer;
    afw::dsp::PeakBallistics<float> ballistics;
    afw::dsp::SampleGrid decayedStateGrid{afw::dsp::SampleGrid::decayedStateSpacing};
};
} // namespace quorin
