#include "dsp/modules/Saturator.h"

#include "dsp/afw/FastTanh.h"
#include "dsp/modules/LawByRuns.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
// The release law's time at drive 0, in units of 100 ms.
constexpr double releaseScale = 6.2681828503001924;
} // namespace

template<typename SampleType>
Saturator<SampleType>::Saturator()
    : ProcessWithSidechain(/* useAmountAsMix */ false, /* multiplyByGlobalMix */ false)
{
    static_assert(std::is_same_v<SampleType, double>, "the module chain runs in double precision");
    ballistics.setAttackTime(0);
}

template<typename SampleType>
SampleType Saturator<SampleType>::preGainForDrive(SampleType drive) noexcept
{
    return juce::Decibels::decibelsToGain(SampleType(48) * drive);
}

template<typename SampleType>
SampleType Saturator<SampleType>::outputGainForDrive(SampleType drive) noexcept
{
    return juce::Decibels::decibelsToGain(SampleType(-32) * drive);
}

template<typename SampleType>
SampleType Saturator<SampleType>::releaseMsForDrive(SampleType drive) noexcept
{
    return (SampleType(1) - SampleType(0.9) * drive) * SampleType(100) * SampleType(releaseScale);
}

template<typename SampleType>
void Saturator<SampleType>::processInternal(juce::dsp::AudioBlock<SampleType> block)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());

    dryWet.mixRamp.setTargetValue(static_cast<float>(std::sqrt(drive)));
    dryWet.pushDrySamples(block);

    detectLevel(block);

    const auto* level = detectorBuffer.getReadPointer(0);
    auto* gain = gainBuffer.getWritePointer(0);
    const auto preGain = preGainForDrive(drive);

    for (int i = 0; i < numSamples; ++i)
        gain[i] = afw::dsp::tanhOfNonNegative(preGain * level[i]);

    divideGainByLevel(numSamples);

    ballistics.setReleaseTime(releaseMsForDrive(drive));

    // The envelope holds gains made with the pre-gain of its time. Once the
    // drive is lowered they must not release slowly under the new, higher
    // output gain: the envelope is scaled to the new pre-gain at once. A rise
    // needs nothing, as the envelope follows rises at once.
    if (preGain < envelopePreGain)
        ballistics.scale(preGain / envelopePreGain);
    envelopePreGain = preGain;
    ballistics.process(0, gain, gain, numSamples);
    ballistics.snapToZero();

    applyGain(block);

    const auto outputGain = outputGainForDrive(drive);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply(block.getChannelPointer(channel), outputGain, numSamples);

    dryWet.mixWetSamplesByRamp(block);
}

template<typename SampleType>
void Saturator<SampleType>::processInternalWithSidechain(juce::dsp::AudioBlock<SampleType> block,
                                                         juce::dsp::AudioBlock<const float> amountBlock)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());

    dryWet.pushDrySamples(block);

    auto* drivePerSample = driveBuffer.getWritePointer(0);
    juce::FloatVectorOperations::copy(drivePerSample, amountBlock.getChannelPointer(0), numSamples);

    detectLevel(block);

    const auto* level = detectorBuffer.getReadPointer(0);
    auto* gain = gainBuffer.getWritePointer(0);
    auto* wetShare = wetShareBuffer.getWritePointer(0);
    auto* outputGain = outputGainBuffer.getWritePointer(0);
    auto* release = releaseBuffer.getWritePointer(0);

    auto* preGainPerSample = preGainBuffer.getWritePointer(0);
    applyLawByRuns(drivePerSample, wetShare, numSamples, [](float d) { return std::sqrt(static_cast<SampleType>(d)); });
    applyLawByRuns(
        drivePerSample, outputGain, numSamples,
        [](float d)
        { return juce::Decibels::decibelsToGain(SampleType(-32) * static_cast<SampleType>(d), SampleType(-200)); });
    applyLawByRuns(drivePerSample, preGainPerSample, numSamples,
                   [](float d) { return static_cast<SampleType>(juce::Decibels::decibelsToGain(48.0f * d, -200.0f)); });

    for (int i = 0; i < numSamples; ++i)
        gain[i] = afw::dsp::tanhOfNonNegative(level[i] * preGainPerSample[i]);

    divideGainByLevel(numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto remaining = static_cast<float>(1.0 - 0.9 * static_cast<double>(drivePerSample[i]));
        release[i] = static_cast<float>(static_cast<double>(remaining * 100.0f) * releaseScale);
    }

    // While the drive is being changed, the held gains fall with the pre-gain
    // sample by sample, as in a settled block, so that they do not release
    // slowly under the rising output gain. Side-chain modulation alone keeps
    // its held gains: that is its sound. The release coefficient, an
    // exponential, is made again only where the release time changes.
    auto releaseSet = std::numeric_limits<SampleType>::quiet_NaN();
    const auto follow = [&](int i)
    {
        if (!(release[i] == releaseSet))
        {
            releaseSet = release[i];
            ballistics.setReleaseTime(releaseSet);
        }
        gain[i] = ballistics.processSample(0, gain[i]);
    };

    if (isAmountGliding())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto preGain = juce::Decibels::decibelsToGain(SampleType(48) * drivePerSample[i], SampleType(-200));
            if (preGain < envelopePreGain)
                ballistics.scale(preGain / envelopePreGain);
            envelopePreGain = preGain;
            follow(i);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            follow(i);
    }

    // Without this a long silence under modulation lets the envelope decay into
    // denormal numbers.
    ballistics.snapToZero();
    if (numSamples > 0)
        envelopePreGain =
            juce::Decibels::decibelsToGain(SampleType(48) * drivePerSample[numSamples - 1], SampleType(-200));

    applyGain(block);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply(block.getChannelPointer(channel), outputGain, numSamples);

    const SampleType* const wetChannels[] = {wetShare};
    dryWet.mixWetSamples(block,
                         juce::dsp::AudioBlock<const SampleType>(wetChannels, 1, static_cast<size_t>(numSamples)));

    // Hand the wet share over to the settled path where this block ended, so the
    // blend does not jump back to the share of the last settled drive.
    if (numSamples > 0)
        dryWet.mixRamp.setCurrentAndTargetValue(static_cast<float>(wetShare[numSamples - 1]));
}

template<typename SampleType>
void Saturator<SampleType>::setMixInternal(float newAmount, float /* newGlobalMix */)
{
    drive = static_cast<SampleType>(newAmount);
}

template<typename SampleType>
void Saturator<SampleType>::restartAt(double sampleRate) noexcept
{
    restartRampsAt(sampleRate);
    ballistics.setSampleRate(sampleRate);
    dryWet.restartAt(sampleRate);
    envelopePreGain = preGainForDrive(drive);
}

template<typename SampleType>
void Saturator<SampleType>::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    // The module is handed blocks of at most the prepared size (the engine
    // prepares it for its largest oversampled block).
    const auto length = static_cast<int>(spec.maximumBlockSize);
    for (auto* buffer :
         {&detectorBuffer, &gainBuffer, &outputGainBuffer, &wetShareBuffer, &releaseBuffer, &preGainBuffer})
        buffer->setSize(1, length);

    driveBuffer.setSize(1, length);

    ballistics.prepare(spec);
    dryWet.prepare(spec, rampSeconds);
    envelopePreGain = preGainForDrive(drive);
}

template<typename SampleType>
void Saturator<SampleType>::detectLevel(juce::dsp::AudioBlock<const SampleType> block)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());
    auto* level = detectorBuffer.getWritePointer(0);

    if (block.getNumChannels() == 2)
    {
        const auto* left = block.getChannelPointer(0);
        const auto* right = block.getChannelPointer(1);

        for (int i = 0; i < numSamples; ++i)
            level[i] = (std::abs(left[i]) + std::abs(right[i])) * SampleType(0.5);
    }
    else
    {
        juce::FloatVectorOperations::abs(level, block.getChannelPointer(0), numSamples);
    }
}

template<typename SampleType>
void Saturator<SampleType>::divideGainByLevel(int numSamples)
{
    // Flooring the level at the smallest normal number keeps the division
    // finite on silence, where the gain becomes 0.
    auto* level = detectorBuffer.getWritePointer(0);
    auto* gain = gainBuffer.getWritePointer(0);

    juce::FloatVectorOperations::max(level, level, std::numeric_limits<SampleType>::min(), numSamples);

    for (int i = 0; i < numSamples; ++i)
        gain[i] /= level[i];
}

template<typename SampleType>
void Saturator<SampleType>::applyGain(juce::dsp::AudioBlock<SampleType> block)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());
    const auto* gain = gainBuffer.getReadPointer(0);

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::multiply(block.getChannelPointer(channel), gain, numSamples);
}

template class Saturator<double>;
