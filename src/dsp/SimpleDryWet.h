#pragma once

#include "dsp/afw/LinearSmoothedBuffer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdint>
#include <utility>

// A linear dry/wet stage: keeps a copy of a block before it is processed and
// blends it back with the processed block by a per-sample wet share,
// out = wet x m + dry x (1 - m). Not equal-power: a share of 0 gives the dry
// block and a share of 1 the wet block, both bit for bit.
//
// Usage per block: pushDrySamples() before processing, mixWetSamples() after,
// with a mix block from mixRamp (whose target the owner sets) or of its own.
template<typename SampleType>
class SimpleDryWet
{
public:
    // Sizes the dry copy and the work buffers to the channel count x maximum
    // block size and gives the mix ramp its length; the ramp then stands at 0,
    // so a freshly prepared stage passes its dry signal only.
    void prepare(const juce::dsp::ProcessSpec& spec, float rampSeconds)
    {
        const auto channels = static_cast<int>(spec.numChannels);
        const auto samples = static_cast<int>(spec.maximumBlockSize);

        dryBuffer.setSize(channels, samples);
        mixBuffer.setSize(channels, samples);
        mixBufferDouble.setSize(channels, samples);

        mixRamp.rampSeconds = rampSeconds;
        mixRamp.prepare(spec);
        mixRamp.setCurrentAndTargetValue(0.0f);
    }

    // Starts the stage afresh at another rate, as prepare() at that rate would,
    // keeping the buffers: the ramp's length follows the rate and the ramp
    // stands at 0. Blocks may stay as long as prepared. Allocates nothing.
    void restartAt(double sampleRate) noexcept
    {
        mixRamp.setSampleRate(sampleRate);
        mixRamp.setCurrentAndTargetValue(0.0f);
    }

    // Remembers the block as the dry signal of the next mix.
    void pushDrySamples(juce::dsp::AudioBlock<const SampleType> block)
    {
        dryLeftOut = false;
        // Never copy past the prepared storage, whatever the caller hands in.
        jassert(block.getNumSamples() <= static_cast<size_t>(dryBuffer.getNumSamples()));
        numSamples =
            static_cast<int32_t>(std::min(block.getNumSamples(), static_cast<size_t>(dryBuffer.getNumSamples())));

        const auto channels = std::min(dryBuffer.getNumChannels(), static_cast<int>(block.getNumChannels()));

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::copy(dryBuffer.getWritePointer(channel),
                                              block.getChannelPointer(static_cast<size_t>(channel)), numSamples);
    }

    // Remembers the block as the dry signal of the next mixWetSamplesByRamp().
    // While the ramp rests fully wet that blend leaves the wet block as it is,
    // so the block is not copied; the next blend then keeps the wet block
    // whatever the ramp was told in between.
    void pushDrySamplesForRamp(juce::dsp::AudioBlock<const SampleType> block)
    {
        if (restsFullyWet())
            dryLeftOut = true;
        else
            pushDrySamples(block);
    }

    // Replaces `wet` by its blend with the stored dry copy. A one-channel mix
    // block scales every channel.
    void mixWetSamples(juce::dsp::AudioBlock<SampleType> wet, juce::dsp::AudioBlock<const float> mix)
    {
        mixInto(wet, mix, mixBuffer);
    }

    void mixWetSamples(juce::dsp::AudioBlock<SampleType> wet, juce::dsp::AudioBlock<const double> mix)
    {
        mixInto(wet, mix, mixBufferDouble);
    }

    // Replaces `wet` by its blend with the stored dry copy by the next values of
    // mixRamp, one per sample. While the ramp rests the share is one number
    // and is taken as such, without rendering it for every sample: the same
    // result, bit for bit.
    void mixWetSamplesByRamp(juce::dsp::AudioBlock<SampleType> wet)
    {
        if (std::exchange(dryLeftOut, false))
            return;
        if (const auto share = mixRamp.restingValue())
            mixInto(wet, *share);
        else
            mixWetSamples(wet, mixRamp.getNextBlock(static_cast<int>(wet.getNumSamples())));
    }

    // The wet share; owners set its target (or read a block from it).
    afw::dsp::LinearSmoothedBuffer<float> mixRamp;

private:
    bool restsFullyWet() noexcept
    {
        const auto share = mixRamp.restingValue();
        return share && *share == 1.0f;
    }

    template<typename MixType>
    void mixInto(juce::dsp::AudioBlock<SampleType> wet, juce::dsp::AudioBlock<const MixType> mix,
                 juce::AudioBuffer<MixType>& inverseMix)
    {
        const auto mixChannels = static_cast<int>(mix.getNumChannels());

        // One length for the wet, dry and mix sides, so that no sample is left
        // scaled by the wet share without its dry part.
        const auto length = static_cast<int>(std::min(
            {static_cast<size_t>(std::max(numSamples, int32_t{0})), wet.getNumSamples(), mix.getNumSamples()}));

        const auto inverseChannels = std::min(inverseMix.getNumChannels(), mixChannels);

        jassert(inverseChannels > 0);
        if (inverseChannels == 0 || length == 0)
            return;

        for (int channel = 0; channel < inverseChannels; ++channel)
        {
            auto* inverse = inverseMix.getWritePointer(channel);
            juce::FloatVectorOperations::negate(inverse, mix.getChannelPointer(static_cast<size_t>(channel)), length);
            juce::FloatVectorOperations::add(inverse, MixType(1), length);
        }

        const auto dryChannels = dryBuffer.getNumChannels();

        for (int channel = 0; channel < static_cast<int>(wet.getNumChannels()); ++channel)
        {
            // A single mix channel serves every channel; a mix block with fewer
            // channels than the signal lends its last one to the rest.
            const auto mixChannel = std::min(channel, inverseChannels - 1);
            const auto* share = mix.getChannelPointer(static_cast<size_t>(mixChannel));
            auto* out = wet.getChannelPointer(static_cast<size_t>(channel));

            if (channel >= dryChannels)
            {
                for (int i = 0; i < length; ++i)
                    out[i] *= static_cast<SampleType>(share[i]);
                continue;
            }

            const auto* inverse = inverseMix.getReadPointer(mixChannel);
            const auto* dry = dryBuffer.getReadPointer(channel);

            for (int i = 0; i < length; ++i)
                out[i] = out[i] * static_cast<SampleType>(share[i]) + dry[i] * static_cast<SampleType>(inverse[i]);
        }
    }

    // The blend with one share for every sample and channel: what mixInto()
    // gives for a block that holds that share everywhere.
    void mixInto(juce::dsp::AudioBlock<SampleType> wet, float share)
    {
        const auto length =
            static_cast<int>(std::min(static_cast<size_t>(std::max(numSamples, int32_t{0})), wet.getNumSamples()));

        jassert(mixBuffer.getNumChannels() > 0);
        if (mixBuffer.getNumChannels() == 0 || length == 0)
            return;

        const auto wetGain = static_cast<SampleType>(share);
        const auto dryGain = static_cast<SampleType>(-share + 1.0f);
        const auto dryChannels = dryBuffer.getNumChannels();

        for (int channel = 0; channel < static_cast<int>(wet.getNumChannels()); ++channel)
        {
            auto* out = wet.getChannelPointer(static_cast<size_t>(channel));

            if (channel >= dryChannels)
            {
                for (int i = 0; i < length; ++i)
                    out[i] *= wetGain;
                continue;
            }

            const auto* dry = dryBuffer.getReadPointer(channel);
            for (int i = 0; i < length; ++i)
                out[i] = out[i] * wetGain + dry[i] * dryGain;
        }
    }

    int32_t numSamples = -1;
    // The last push kept nothing: the ramp rested fully wet.
    bool dryLeftOut = false;
    juce::AudioBuffer<SampleType> dryBuffer;
    juce::AudioBuffer<float> mixBuffer;
    juce::AudioBuffer<double> mixBufferDouble;
};
