/*
 * Turns a side-chain signal into one envelope per block and hands each modulation target a scaled
 * copy of it. prepare() sizes the buffers and restarts the follower. processEnvelope() takes
 * pending parameter changes, runs the side-chain through the gain and the peak follower in
 * grid-aligned runs, and caps the result at 1. It also sets numSamples and envelopeBlock, which
 * getModulationBlock() then reads. So processEnvelope() must come first in each block, and
 * getModulationBlock() returns blocks no longer than that envelope.
 */
#include "dsp/modules/Sidechain.h"

#include "dsp/modules/TempoSync.h"

#include <algorithm>

namespace quorin
{
namespace
{
constexpr auto& positions = ConfigurationDescriptor::Sidechain::positions;
constexpr auto gainSlider = positions.slider("gainSC");
constexpr auto attackTime = syncedTimeIn(positions, {"attackSC", "attackSCSync", "sidechainAttackSyncSwitch"});
constexpr auto releaseTime = syncedTimeIn(positions, {"releaseSC", "releaseSCSync", "sidechainReleaseSyncSwitch"});
} // namespace

template<typename SampleType>
SidechainProcessor<SampleType>::SidechainProcessor(juce::AudioProcessorValueTreeState& state)
    : parameters(ConfigurationDescriptor::sidechain, state, nullptr, {})
{
}

template<typename SampleType>
void SidechainProcessor<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    const auto maximumBlockSize = static_cast<int>(spec.maximumBlockSize);
    envelopeBuffer.setSize(1, maximumBlockSize);
    // Zero length until the first processEnvelope(), so any modulation block asked for before then
    // is empty.
    envelopeBlock = juce::dsp::AudioBlock<SampleType>(envelopeBuffer).getSubBlock(0, 0);
    numSamples = 0;

    ballistics.prepare({spec.sampleRate, spec.maximumBlockSize, 1});
    // Snap points are counted again from here, so a fresh start drops decayed states at the same
    // samples as before.
    decayedStateGrid.restart();
    gain.prepare(spec);

    for (auto& buffer : modulationBuffers)
        buffer.setSize(static_cast<int>(spec.numChannels), maximumBlockSize);
}

template<typename SampleType>
void SidechainProcessor<SampleType>::takeParameters() noexcept
{
    // A value comes back only when a change is pending, so the follower is not reconfigured on
    // every block.
    if (const auto attack = takeSyncedTimeChange(parameters, attackTime))
        ballistics.setAttackTime(static_cast<SampleType>(*attack));

    if (const auto release = takeSyncedTimeChange(parameters, releaseTime))
        ballistics.setReleaseTime(static_cast<SampleType>(*release));

    if (parameters.takeChange(gainSlider))
        gain.setGainDecibels(static_cast<SampleType>(parameters.valueOf(gainSlider)));
}

template<typename SampleType>
void SidechainProcessor<SampleType>::followInput(const juce::dsp::AudioBlock<const SampleType>& sidechain) noexcept
{
    auto* envelope = envelopeBlock.getChannelPointer(0);
    const auto length = static_cast<int>(numSamples);

    if (sidechain.getNumChannels() >= 2)
    {
        // The larger signed sample, not the larger magnitude: the follower takes
        // the magnitude afterwards.
        juce::FloatVectorOperations::max(envelope, sidechain.getChannelPointer(0), sidechain.getChannelPointer(1),
                                         length);
        // The gain runs in place on the combined signal; in the mono case below it writes from the
        // side-chain into the envelope, leaving the input untouched.
        gain.process(juce::dsp::ProcessContextReplacing<SampleType>(envelopeBlock));
    }
    else if (sidechain.getNumChannels() == 1)
    {
        gain.process(
            juce::dsp::ProcessContextNonReplacing<SampleType>(sidechain.getSubBlock(0, numSamples), envelopeBlock));
    }
    else
    {
        envelopeBlock.clear();
    }
}

template<typename SampleType>
void SidechainProcessor<SampleType>::processEnvelope(const juce::dsp::AudioBlock<const SampleType>& sidechain) noexcept
{
    takeParameters();

    jassert(sidechain.getNumSamples() <= static_cast<std::size_t>(envelopeBuffer.getNumSamples()));
    // The assert catches oversize blocks in debug builds; in release builds the length is clamped,
    // so only the first buffer-length samples are followed.
    numSamples = std::min(sidechain.getNumSamples(), static_cast<std::size_t>(envelopeBuffer.getNumSamples()));
    envelopeBlock = juce::dsp::AudioBlock<SampleType>(envelopeBuffer).getSubBlock(0, numSamples);

    followInput(sidechain);

    // In runs that end where the follower drops a level that has died away, so
    // that it does so at the same samples however the blocks are cut.
    auto* level = envelopeBlock.getChannelPointer(0);
    for (std::size_t start = 0; start < numSamples;)
    {
        // Each run stops at the next grid point or at the block's end. For example, with the point
        // 100 samples away and 512 samples to go, a run of 100 is followed by a snap, then the
        // next run starts.
        const auto length = decayedStateGrid.runUpTo(numSamples - start);
        ballistics.process(0, level + start, level + start, static_cast<int>(length));
        if (decayedStateGrid.advance(length))
            ballistics.snapToZero();
        start += length;
    }

    auto* envelope = envelopeBlock.getChannelPointer(0);
    // Only the top is capped, at 1.
    juce::FloatVectorOperations::min(envelope, envelope, SampleType(1), static_cast<int>(numSamples));
}

template<typename SampleType>
juce::dsp::AudioBlock<SampleType>
SidechainProcessor<SampleType>::getModulationBlock(sidechain::Sliders slider, std::size_t length, bool& active) noexcept
{
    auto& buffer = modulationBuffers[static_cast<std::size_t>(slider)];
    auto block = juce::dsp::AudioBlock<SampleType>(buffer).getSubBlock(
        0, std::min({length, numSamples, static_cast<std::size_t>(buffer.getNumSamples())}));

    const auto depth = static_cast<SampleType>(parameters.floatParameters[static_cast<std::size_t>(slider)]->get());
    // When enabled with a depth of 0, the block is still filled below (with zeros) even though
    // active is false.
    active = enabled && depth != SampleType(0);

    if (!enabled)
    {
        block.clear();
        return block;
    }

    const auto blockLength = static_cast<int>(block.getNumSamples());
    auto* first = block.getChannelPointer(0);
    // Channel 0 takes envelope × depth, and every other channel is a copy of it.
    juce::FloatVectorOperations::copyWithMultiply(first, envelopeBlock.getChannelPointer(0), depth, blockLength);
    for (std::size_t channel = 1; channel < block.getNumChannels(); ++channel)
        juce::FloatVectorOperations::copy(block.getChannelPointer(channel), first, blockLength);

    return block;
}

// Only the float form is built here.
template class SidechainProcessor<float>;
} // namespace quorin
