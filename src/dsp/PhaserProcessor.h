#pragma once

#include "dsp/AllPassSVF.h"
#include "dsp/afw/SampleGrid.h"
#include "dsp/afw/TableOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace quorin
{
// The phasing core: four all-pass stages in series, fed back from their output,
// mixed half and half with their input so that the phase turns carve notches.
// The stages' cutoff sweeps on a logarithmic scale around a centre frequency,
// driven by a sine LFO whose depth arrives as a per-sample block.
//
// Per block the owner calls renderSweep() (always, so the depth ramp keeps
// moving), then either reset() when the phaser rests or process(). Everything
// runs on the audio thread; nothing allocates after prepare().
template<typename SampleType>
class PhaserProcessor
{
public:
    PhaserProcessor();

    void prepare(const juce::dsp::ProcessSpec& spec);

    // Sweep rate in Hz; glides there over the LFO's 50 ms frequency ramp.
    void setRate(float hz) noexcept;

    // Forces the sweep rate without a glide (after preparation, so the LFO does
    // not start from a rate it was never given).
    void jumpToRate(float hz) noexcept;

    // Share of the output fed back to the input, -1..1; the loop gain is at most
    // 0.99 in magnitude. A positive value subtracts the previous output.
    void setFeedback(float amount) noexcept { feedback = amount; }

    // 0..1: sharpens the notches by raising the stages' resonance from 0.707 to 3.
    void setPeakAttraction(float amount) noexcept { peakAttraction = amount; }

    // Centre of the sweep from a normalised 0..1 value: 200 Hz to 8 kHz, linear.
    void setCentre(float normalisedCentre) noexcept;

    // Renders the next depth.getNumSamples() sweep values, each the LFO times the
    // depth of its sample, at most a quarter (three quarters of a decade) either way.
    void renderSweep(juce::dsp::AudioBlock<const float> depth) noexcept;

    // Restarts the sweep from phase 0 at its target rate and empties the stages;
    // the feedback state and the notch mixer keep theirs.
    void reset() noexcept;

    // Phases the block in place with the sweep rendered last; the block must have
    // as many samples as that sweep.
    void process(juce::dsp::AudioBlock<SampleType> block) noexcept;

    // The stages' cutoff for one sweep value around log10 of the centre: the sweep
    // moves the cutoff on a three-decade scale from 20 Hz to 20 kHz, clamped to it.
    static float sweepToCutoff(float sweep, float logCentre) noexcept;

    static constexpr int numStages = 4;
    static constexpr float feedbackLimit = 0.99f;

private:
    float stageResonance() const noexcept;

    // Where the centre lies on the three-decade scale (0 at its bottom, 1 at
    // its top), and the cutoff at a position on it, clamped to the scale.
    static float scalePositionOfCentre(float logCentre) noexcept;
    static float cutoffAtScalePosition(float x) noexcept;

    // Runs channels `first` and `first` + 1 through the chain as the two lanes
    // of vector operations (the chain is a long run of dependent steps per
    // sample: two channels in one run take the time of one), one design of
    // `designs` per sample.
    void runTwoChannels(juce::dsp::AudioBlock<SampleType>& block, size_t first,
                        const AllPassSvf::Coefficients* designs) noexcept;
    void runOneChannel(juce::dsp::AudioBlock<SampleType>& block, size_t channel,
                       const AllPassSvf::Coefficients* designs) noexcept;
    template<bool feedsBack>
    void runTwoChannelsFed(juce::dsp::AudioBlock<SampleType>& block, size_t first,
                           const AllPassSvf::Coefficients* designs) noexcept;
    template<bool feedsBack>
    void runOneChannelFed(juce::dsp::AudioBlock<SampleType>& block, size_t channel,
                          const AllPassSvf::Coefficients* designs) noexcept;

    // Whether the fed-back samples change nothing in the run of `channels`
    // from `first` on: without feedback each is a zero (signed as the output
    // before it), and a zero taken off a finite input other than zero leaves
    // it as it is. The stages then need not wait for one output before they
    // take the next input, and run several samples at once.
    bool feedbackChangesNothing(const juce::dsp::AudioBlock<SampleType>& block, size_t first,
                                size_t channels) const noexcept;

    juce::dsp::DryWetMixer<SampleType> notchMixer;
    std::vector<SampleType> feedbackState; // the fed-back sample, one per channel
    afw::dsp::TableOscillator<float> sweepLfo;
    float feedback = 0.0f;
    float peakAttraction = 0.0f;
    juce::NormalisableRange<float> centreRange{200.0f, 8000.0f, 1.0f, 1.0f};
    float logCentre = 0.0f;
    juce::AudioBuffer<float> sweepBuffer;
    int sweepLength = 0;
    std::vector<AllPassSvf::Coefficients> sweepCoefficients; // one design per sample of the block
    double sampleRate = 44100.0;
    std::array<AllPassSvf, numStages> stages;
    afw::dsp::SampleGrid decayedStateGrid{afw::dsp::SampleGrid::decayedStateSpacing};
};

extern template class PhaserProcessor<double>;
} // namespace quorin
