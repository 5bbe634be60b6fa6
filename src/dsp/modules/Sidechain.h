#pragma once

#include "dsp/afw/PeakBallistics.h"
#include "dsp/afw/SampleGrid.h"
#include "parameters/Config.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace quorin
{
// Follows the level of the side-chain input (gain, then a peak follower with
// attack and release in milliseconds or tempo divisions) into an envelope
// between 0 and 1, and hands each modulated module that envelope scaled by the
// module's own side-chain depth (-1..1).
//
// Per block, on the audio thread: processEnvelope() once, then
// getModulationBlock() once per module. The envelope is followed in every block,
// whether or not the side-chain switch is on; the switch only decides whether
// the modules get it.
template<typename SampleType>
class SidechainProcessor
{
public:
    static constexpr std::size_t numTargets = 8;

    // Listens to the side-chain group of `state`, whose processor's play head
    // gives the tempo for synced times. The state must outlive the processor.
    explicit SidechainProcessor(juce::AudioProcessorValueTreeState& state);

    // Sizes the envelope and the modulation blocks and clears the follower; the
    // times and the gain in force are kept.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // The mid-bar side-chain switch.
    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    // Takes the group's parameter changes and follows the side-chain block
    // (0, 1 or 2 or more channels; two are combined by their signed maximum).
    void processEnvelope(const juce::dsp::AudioBlock<const SampleType>& sidechain) noexcept;

    // The envelope of the current block.
    juce::dsp::AudioBlock<const SampleType> getEnvelope() const noexcept { return envelopeBlock; }

    // The modulation of one module for the current block: envelope x depth on
    // every channel, at most numSamples long. `active` is set when the switch is
    // on and the depth is not 0; otherwise the block is silent.
    juce::dsp::AudioBlock<SampleType> getModulationBlock(sidechain::Sliders slider, std::size_t numSamples,
                                                         bool& active) noexcept;

private:
    void takeParameters() noexcept;
    void followInput(const juce::dsp::AudioBlock<const SampleType>& sidechain) noexcept;

    bool enabled = false;
    std::size_t numSamples = 0;
    std::array<juce::AudioBuffer<SampleType>, numTargets> modulationBuffers;
    afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::Sidechain> parameters;
    juce::dsp::AudioBlock<SampleType> envelopeBlock;
    juce::AudioBuffer<SampleType> envelopeBuffer;
    afw::dsp::PeakBallistics<SampleType> ballistics;
    afw::dsp::SampleGrid decayedStateGrid{afw::dsp::SampleGrid::decayedStateSpacing};
    juce::dsp::Gain<SampleType> gain;
};
} // namespace quorin
