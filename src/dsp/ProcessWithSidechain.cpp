#include "dsp/ProcessWithSidechain.h"

#include <algorithm>
#include <limits>

namespace
{
using Ramp = afw::dsp::LinearSmoothedBuffer<float>;

bool isRamping(const Ramp& ramp) noexcept
{
    return ramp.smoother.isSmoothing();
}

bool restsAtZero(const Ramp& ramp) noexcept
{
    return !isRamping(ramp) && ramp.smoother.getTargetValue() == 0.0f;
}

bool isLive(const Ramp& ramp) noexcept
{
    return !restsAtZero(ramp);
}

// The part of a modulation block that lies within a run; a modulation block
// shorter than the main block ends early, and a run past its end gets none.
juce::dsp::AudioBlock<float> partOf(juce::dsp::AudioBlock<float> modulation, size_t start, size_t length) noexcept
{
    if (start >= modulation.getNumSamples())
        return {};
    return modulation.getSubBlock(start, std::min(length, modulation.getNumSamples() - start));
}
} // namespace

ProcessWithSidechain::ProcessWithSidechain(bool useAmountAsMixToUse, bool multiplyByGlobalMixToUse)
    : useAmountAsMix(useAmountAsMixToUse)
    , multiplyByGlobalMix(multiplyByGlobalMixToUse)
{
}

void ProcessWithSidechain::prepare(const juce::dsp::ProcessSpec& spec)
{
    for (auto* ramp : {&sidechainGate, &mixRamp, &globalMixRamp})
    {
        ramp->rampSeconds = rampSeconds;
        ramp->prepare(spec);
    }

    enableDryWet.prepare(spec, rampSeconds);

    if (useAmountAsMix)
        amountDryWet.prepare(spec, rampSeconds);

    prepareInternal(spec);
}

void ProcessWithSidechain::restartRampsAt(double sampleRate) noexcept
{
    for (auto* ramp : {&sidechainGate, &mixRamp, &globalMixRamp})
        ramp->setSampleRate(sampleRate);

    enableDryWet.restartAt(sampleRate);

    if (useAmountAsMix)
        amountDryWet.restartAt(sampleRate);
}

void ProcessWithSidechain::process(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<float> sidechain)
{
    // The block goes in runs over which the module's way of working holds. A
    // run ends where a ramp that decides it comes to rest, so that the module
    // comes to rest, or turns to its scalar processing, at that very sample,
    // however the host cuts its blocks.
    const auto numSamples = block.getNumSamples();
    for (size_t start = 0; start < numSamples;)
    {
        if (shouldSkip())
        {
            reset();
            return;
        }

        const auto length = std::min(numSamples - start, samplesUntilARampRests());
        if (blockOrigins != nullptr)
            runOrigins = blockOrigins->piece(start, length);
        processRun(block.getSubBlock(start, length), partOf(sidechain, start, length));
        start += length;
    }
}

void ProcessWithSidechain::processRun(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<float> sidechain)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());

    // Nothing changes the on/off share before the blend below.
    const auto restingEnabled = enableDryWet.mixRamp.restingValue();
    const auto restingOriginsShare = useAmountAsMix ? std::nullopt : restingEnabled;
    enableDryWet.pushDrySamplesForRamp(block);
    if (blockOrigins != nullptr)
        runOrigins.keepAsDry(restingOriginsShare);

    if (useAmountAsMix)
        amountDryWet.pushDrySamples(block);

    const bool perSample = needsPerSampleAmount();
    amountGliding = isRamping(mixRamp);

    auto amountBlock = mixRamp.getNextBlock(numSamples);

    if (perSample)
    {
        addGatedModulation(amountBlock, sidechain, numSamples);

        for (size_t channel = 0; channel < amountBlock.getNumChannels(); ++channel)
        {
            auto* values = amountBlock.getChannelPointer(channel);
            juce::FloatVectorOperations::max(values, values, 0.0f, numSamples);
            juce::FloatVectorOperations::min(values, values, 1.0f, numSamples);
        }

        if (multiplyByGlobalMix)
            multiplyByGlobalMixRamp(amountBlock, numSamples);

        processInternalWithSidechain(block, amountBlock);
    }
    else
    {
        if (multiplyByGlobalMix)
            multiplyByGlobalMixRamp(amountBlock, numSamples);

        processInternal(block);
    }

    if (useAmountAsMix)
        amountDryWet.mixWetSamples(block, amountBlock);

    enableDryWet.mixWetSamplesByRamp(block);
    if (blockOrigins != nullptr)
        runOrigins.mixWithDry(restingOriginsShare);
}

void ProcessWithSidechain::setMix(float newAmount)
{
    amount = newAmount;
    mixRamp.setTargetValue(newAmount);
    setMixInternal(amount, globalMixInput);
}

void ProcessWithSidechain::setGlobalMix(float newGlobalMix)
{
    globalMixInput = newGlobalMix;
    globalMixRamp.setTargetValue(newGlobalMix);
    setMixInternal(amount, globalMixInput);
}

void ProcessWithSidechain::setEnabled(float newEnabled)
{
    enableDryWet.mixRamp.setTargetValue(newEnabled);
}

void ProcessWithSidechain::setSidechainActive(bool active)
{
    sidechainActive = active;
    updateSidechainGate();
}

void ProcessWithSidechain::setSidechainEnabled(bool enabled)
{
    sidechainEnabled = enabled;
    updateSidechainGate();
}

size_t ProcessWithSidechain::samplesUntilARampRests() const noexcept
{
    // The on/off crossfade, the amount, the side-chain gate and, where it
    // scales the amount, the global mix: each advances in every run while it
    // moves, and its coming to rest may skip the module or end its per-sample
    // processing.
    auto shortest = std::numeric_limits<int>::max();
    const auto include = [&shortest](const Ramp& ramp)
    {
        if (const auto left = ramp.smoother.getStepsLeft(); left > 0)
            shortest = std::min(shortest, left);
    };
    include(enableDryWet.mixRamp);
    include(mixRamp);
    include(sidechainGate);
    if (multiplyByGlobalMix)
        include(globalMixRamp);
    return static_cast<size_t>(shortest);
}

bool ProcessWithSidechain::shouldSkip() const noexcept
{
    // The global-mix ramp only advances for modules that multiply by it; for the
    // others it rests only until their global-mix input first changes.
    return restsAtZero(enableDryWet.mixRamp) || (!isLive(sidechainGate) && !isLive(mixRamp)) ||
           restsAtZero(globalMixRamp);
}

bool ProcessWithSidechain::needsPerSampleAmount() const noexcept
{
    return isRamping(mixRamp) || isLive(sidechainGate) || (multiplyByGlobalMix && isRamping(globalMixRamp));
}

void ProcessWithSidechain::addGatedModulation(juce::dsp::AudioBlock<float> amountBlock,
                                              juce::dsp::AudioBlock<float> sidechain, int numSamples)
{
    const auto length = std::min(numSamples, static_cast<int>(sidechain.getNumSamples()));
    const auto sidechainChannels = static_cast<int>(sidechain.getNumChannels());

    // Every channel of a rendered ramp holds the same values.
    const auto* gate = sidechainGate.getNextBlock(numSamples).getChannelPointer(0);

    for (int channel = 0; channel < sidechainChannels; ++channel)
        juce::FloatVectorOperations::multiply(sidechain.getChannelPointer(static_cast<size_t>(channel)), gate, length);

    // No modulation block at all leaves the amount as it is; one with fewer
    // channels than the module lends its last channel to the rest.
    if (sidechainChannels == 0)
        return;

    for (int channel = 0; channel < static_cast<int>(amountBlock.getNumChannels()); ++channel)
    {
        const auto source = std::min(channel, sidechainChannels - 1);
        juce::FloatVectorOperations::add(amountBlock.getChannelPointer(static_cast<size_t>(channel)),
                                         sidechain.getChannelPointer(static_cast<size_t>(source)), length);
    }
}

void ProcessWithSidechain::multiplyByGlobalMixRamp(juce::dsp::AudioBlock<float> amountBlock, int numSamples)
{
    const auto* globalMix = globalMixRamp.getNextBlock(numSamples).getChannelPointer(0);

    for (size_t channel = 0; channel < amountBlock.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply(amountBlock.getChannelPointer(channel), globalMix, numSamples);
}

void ProcessWithSidechain::updateSidechainGate()
{
    sidechainGate.setTargetValue(sidechainActive && sidechainEnabled ? 1.0f : 0.0f);
}
