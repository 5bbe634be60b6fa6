#pragma once

#include "dsp/ProcessWithSidechain.h"

// The frame of a module that adds noise of its own making to the audio at a
// level that follows the amount: per block the module renders its unscaled
// noise, which is then scaled by the settled level, or sample by sample by the
// level of the modulated amount, and added to the block. Blocks of more than
// two channels pass untouched.
class AddedNoiseModule : public ProcessWithSidechain
{
public:
    // The level of the noise for an amount of 0..1.
    using LevelLaw = double (*)(float amount) noexcept;

protected:
    explicit AddedNoiseModule(LevelLaw levelForAmount);
    ~AddedNoiseModule() = default;

    // The channels that get noise of their own; wider blocks get none.
    static constexpr int maximumChannels = 2;

private:
    // Writes the unscaled noise of the first numChannels channels, numSamples
    // each, into `noise`.
    virtual void renderNoise(juce::AudioBuffer<double>& noise, int numChannels, int numSamples) noexcept = 0;
    // Prepares what renderNoise() needs of its own.
    virtual void prepareNoise(const juce::dsp::ProcessSpec& spec) = 0;

    void processInternal(juce::dsp::AudioBlock<double> block) final;
    void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) final;
    // Whatever renders the noise keeps its contents while the module rests.
    void reset() final {}
    void setMixInternal(float newAmount, float newGlobalMix) final;
    void prepareInternal(const juce::dsp::ProcessSpec& spec) final;

    int channelsToProcess(const juce::dsp::AudioBlock<double>& block) const noexcept;
    // Adds the rendered noise scaled by levelAt(sample) to the block.
    template<typename LevelAt>
    void addNoise(juce::dsp::AudioBlock<double> block, int numChannels, int numSamples, LevelAt levelAt) noexcept;

    const LevelLaw levelForAmount;
    juce::AudioBuffer<double> levelBuffer;
    juce::AudioBuffer<double> noiseBlock;
    double level;
};
