#pragma once

#include "dsp/SimpleDryWet.h"
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "dsp/audiodev/Delay.h"
#include "parameters/Config.h"
#include "parameters/NodeGraphParameters.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

// Six ringing combs, one per equaliser node: the loop of comb b is one period
// of node b's frequency long, so it rings at that frequency and its harmonics.
// Each band has a left and a right comb (channels 0 and 1), a resonance and a
// level; the six outputs are summed and the sum is scaled down by the total
// band level when that exceeds 1. The output holds only the comb signal.
//
// Everything runs on the audio thread; prepare() allocates the comb lines and
// band buffers, nothing else does.
class Resonator
{
public:
    static constexpr int numberOfBands = 6;

    // The loop gain never reaches 1: a lossless loop grows without bound on DC
    // or on any multiple of the band frequency. The ceiling sits just above the
    // loop gain of the highest resonance step below 1 (0.9999^(1/4)), so only
    // the very top of the range is held back.
    static constexpr double maximumFeedback = 0.999975;

    // Six silent, untuned bands; the combs exist at once, so settings given
    // before prepare() are kept, but nothing is processed until then.
    Resonator();

    // Sizes everything for the sample rate and block size: comb lines of the
    // longest loop (emptied), band buffers of channels x maximum block size,
    // 20 ms gain ramps at rest on their targets. Delay times, feedback and gain
    // targets survive it.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Resonance 0..1 of a band; the loop gain is resonance^(1/4), below
    // maximumFeedback.
    void setFeedback(int band, double resonance);

    // Level of a band in dB; -48 dB or below switches the band off (gain 0).
    // Glides there over 20 ms.
    void setGain(int band, float decibels);

    // Tunes both combs of a band to one period of `hz`, held below Nyquist (and
    // tuned again for each new rate), at once; the lines keep their contents.
    void setFrequency(int band, float hz);

    // Replaces the block by the normalised sum of the six bands. Reads
    // channels 0 (left combs) and 1 (right combs); other channels come out
    // silent.
    void process(juce::dsp::AudioBlock<double>& block);

    double getFeedback(int band) const;

    static double feedbackForResonance(double resonance);

private:
    // A comb's loop is one period of its node's frequency, and node frequencies
    // go down to 20 Hz: no loop is longer than 50 ms, so a line of 51 ms holds
    // every sample a comb ever reads, also after a retune to a longer loop.
    static constexpr int longestLoopMs = 51;
    using Comb = AudioDev::Delay::Delay<longestLoopMs>;

    static bool isBand(int band) noexcept { return band >= 0 && band < numberOfBands; }
    void tuneCombs(int band);
    bool isPrepared() const noexcept { return numBands == numberOfBands; }

    std::vector<juce::AudioBuffer<double>> bandBuffers;
    int numBands = -1;
    std::vector<Comb> leftCombs;
    std::vector<Comb> rightCombs;
    std::vector<juce::dsp::Gain<double>> bandGains;
    juce::dsp::Gain<double> outputGain;
    // The frequency each band was tuned to (0: not yet) and the rate it is held below Nyquist of.
    std::array<float, numberOfBands> bandFrequencies{};
    double sampleRate = 44100.0;
};

// The Resonator stage of the chain: the combs blended with the dry signal by
// the mid-bar amount plus side-chain modulation, times the on/off-and-global-
// mix ramp. A stage with nothing to do leaves the block untouched and stands
// still (combs, gains and ramps keep their state).
class ResonatorStage
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Targets of the two wet ramps, set by the engine in every block: the
    // mid-bar amount (0..1) and on/off x global mix (0..1).
    void setTargets(float amount, float enable);

    void setResonance(int band, double resonance) { resonator.setFeedback(band, resonance); }
    void setGain(int band, float decibels) { resonator.setGain(band, decibels); }

    // Retunes a band only when its node frequency has changed.
    void followNodeFrequency(int band, float hz);

    // One block in place. `modulation` is the side-chain modulation of the
    // Resonator (one channel or one per block channel, the block's length);
    // `modulationActive` tells whether it carries any.
    void process(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<const float> modulation,
                 bool modulationActive);

    // Whether the next block would run the combs.
    bool isActive(bool modulationActive) const noexcept;

private:
    void processChunk(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<const float> modulation);

    Resonator resonator;
    SimpleDryWet<double> dryWet;
    afw::dsp::LinearSmoothedBuffer<float> enableRamp;
    afw::dsp::LinearSmoothedBuffer<float> amountRamp;
    // The frequency each band was last tuned to; none is valid at first, so the
    // first block tunes every band.
    std::array<float, Resonator::numberOfBands> lastNodeFrequencies{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    size_t maximumBlockSize = 0;
};

// The Resonator's parameters as the audio thread sees them: the twelve band
// parameters (resonance and gain of each band, taken on change) and the six
// equaliser node frequencies (followed every block).
class ResonatorParameters
{
public:
    explicit ResonatorParameters(juce::AudioProcessorValueTreeState& state);

    void prepare(const juce::dsp::ProcessSpec& spec) { parameters.prepare(spec); }

    // Hands every changed band parameter and the node frequencies to the stage.
    // Runs in every block, also when the stage is idle.
    void applyTo(ResonatorStage& stage);

private:
    quorin::node_graph::NodeGraphParameters nodes;
    afw::parameters::ProcessorDescriptorParameters<quorin::ConfigurationDescriptor::Resonator> parameters;
};
