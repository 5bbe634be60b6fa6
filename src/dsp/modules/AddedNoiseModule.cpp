/*
 * Renders a subclass's noise into a buffer of its own, then adds it to the audio. The noise is
 * scaled by one level for the whole block (the last one setMixInternal() set) or, with a
 * sidechain, by a level worked out per sample from the modulated amount. prepareInternal() sizes
 * both buffers and must run before processing. Blocks with more channels than maximumChannels get
 * no noise.
 */
#include "dsp/modules/AddedNoiseModule.h"

#include "dsp/modules/LawByRuns.h"

#include <algorithm>

AddedNoiseModule::AddedNoiseModule(LevelLaw law)
    : ProcessWithSidechain(/* useAmountAsMix */ false, /* multiplyByGlobalMix */ false)
    , levelForAmount(law)
    , level(law(0.0f))
{
}

int AddedNoiseModule::channelsToProcess(const juce::dsp::AudioBlock<double>& block) const noexcept
{
    const auto channels = static_cast<int>(block.getNumChannels());
    if (channels > maximumChannels)
        return 0;
    // The count is also capped at the prepared channel count, so a block with more channels than
    // prepare() announced, but still within two, adds noise only to the prepared ones.
    return std::min(channels, noiseBlock.getNumChannels());
}

template<typename LevelAt>
void AddedNoiseModule::addNoise(juce::dsp::AudioBlock<double> block, int numChannels, int numSamples,
                                LevelAt levelAt) noexcept
{
    // One pass: each product rounded before it is added, as a pass that scales
    // the noise and one that adds it would.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = block.getChannelPointer(static_cast<size_t>(channel));
        const auto* noise = noiseBlock.getReadPointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto scaled = noise[i] * levelAt(i);
            out[i] += scaled;
        }
    }
}

void AddedNoiseModule::processInternal(juce::dsp::AudioBlock<double> block)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    renderNoise(noiseBlock, numChannels, numSamples);

    addNoise(block, numChannels, numSamples, [this](int) { return level; });
}

void AddedNoiseModule::processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                                    juce::dsp::AudioBlock<const float> amountBlock)
{
    const auto numChannels = channelsToProcess(block);
    const auto numSamples = static_cast<int>(block.getNumSamples());

    renderNoise(noiseBlock, numChannels, numSamples);

    const auto* amountPerSample = amountBlock.getChannelPointer(0);
    auto* levelPerSample = levelBuffer.getWritePointer(0);
    // Fills one level per sample from the amount's first channel, with the same law
    // setMixInternal() uses.
    applyLawByRuns(amountPerSample, levelPerSample, numSamples, levelForAmount);

    addNoise(block, numChannels, numSamples, [levelPerSample](int i) { return levelPerSample[i]; });
}

void AddedNoiseModule::setMixInternal(float newAmount, float /* newGlobalMix */)
{
    level = levelForAmount(newAmount);
}

void AddedNoiseModule::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    prepareNoise(spec);

    const auto maximumBlockSize = static_cast<int>(spec.maximumBlockSize);
    // One channel of levels serves every channel of noise.
    levelBuffer.setSize(1, maximumBlockSize);
    noiseBlock.setSize(static_cast<int>(spec.numChannels), maximumBlockSize);
}
