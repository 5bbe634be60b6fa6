/*
 * Renders a ramped value into a multi-channel buffer one block at a time: while a ramp runs, the
 * first channel gets the smoother's successive values and the others copy it; otherwise every
 * channel is filled with the target. Targets come either straight through setTargetValue() or
 * through postTargetValue(), which stores into two atomics that applyPostedTarget() consumes
 * before each block, each rate change and each resting-value query. prepare() must come before
 * getNextBlock(), since it sizes the buffer that bounds numSamples.
 */
#include "dsp/afw/LinearSmoothedBuffer.h"

#include <cmath>
#include <limits>

namespace afw::dsp
{
// The atomics cannot be copied, so their current values are loaded and stored fresh; `other` keeps
// its own pending flag.
template<typename SampleType>
LinearSmoothedBuffer<SampleType>::LinearSmoothedBuffer(LinearSmoothedBuffer&& other) noexcept
    : rampSeconds(other.rampSeconds)
    , smoother(other.smoother)
    , buffer(std::move(other.buffer))
    , pendingTarget(other.pendingTarget.load(std::memory_order_acquire))
    , hasPendingTarget(other.hasPendingTarget.load(std::memory_order_acquire))
{
}

template<typename SampleType>
LinearSmoothedBuffer<SampleType>& LinearSmoothedBuffer<SampleType>::operator=(LinearSmoothedBuffer&& other) noexcept
{
    rampSeconds = other.rampSeconds;
    smoother = other.smoother;
    buffer = std::move(other.buffer);
    pendingTarget.store(other.pendingTarget.load(std::memory_order_acquire), std::memory_order_relaxed);
    hasPendingTarget.store(other.hasPendingTarget.load(std::memory_order_acquire), std::memory_order_release);
    return *this;
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    setSampleRate(spec.sampleRate);
    buffer.setSize(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize));
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::setSampleRate(double sampleRate) noexcept
{
    applyPostedTarget();

    // Widen only for the product, so that rampSeconds keeps its float value. A
    // rate that gives no whole step (or no number) makes the ramp a jump.
    const auto steps = std::floor(static_cast<double>(rampSeconds) * sampleRate);
    // For example, rampSeconds 0.05 at 48000 Hz gives floor(2400) = 2400 steps; a rate of 0 or NaN
    // gives 0 steps.
    smoother.reset(
        steps >= 1.0 ? static_cast<int>(std::min(steps, static_cast<double>(std::numeric_limits<int>::max()))) : 0);
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::setTargetValue(SampleType newTarget) noexcept
{
    if (isApproximatelyEqual(newTarget, smoother.getTargetValue()))
        return;

    // Past the approximate test the smoother's own exact test never holds, so it
    // restarts the ramp from the current value (or jumps when it has no steps).
    smoother.setTargetValue(newTarget);
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::setCurrentAndTargetValue(SampleType newValue) noexcept
{
    smoother.setCurrentAndTargetValue(newValue);
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::postTargetValue(SampleType newTarget) noexcept
{
    pendingTarget.store(newTarget, std::memory_order_relaxed);
    // Target first, flag last with release: a reader that sees the flag through acquire also sees
    // that target.
    hasPendingTarget.store(true, std::memory_order_release);
}

template<typename SampleType>
void LinearSmoothedBuffer<SampleType>::applyPostedTarget() noexcept
{
    // Reading and clearing the flag in one exchange applies each post once; several posts before
    // it runs leave only the latest target.
    if (hasPendingTarget.exchange(false, std::memory_order_acq_rel))
        setTargetValue(pendingTarget.load(std::memory_order_acquire));
}

template<typename SampleType>
juce::dsp::AudioBlock<SampleType> LinearSmoothedBuffer<SampleType>::getNextBlock(int numSamples) noexcept
{
    // The buffer is sized by prepare(), so numSamples may not exceed the prepared block size.
    jassert(numSamples >= 0 && numSamples <= buffer.getNumSamples());

    applyPostedTarget();

    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();

    if (!smoother.isSmoothing())
    {
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill(channels[channel], smoother.getTargetValue(), numSamples);
    }
    else if (numChannels == 0)
    {
        // Nothing to render into; time still passes for the ramp.
        smoother.skip(numSamples);
    }
    else
    {
        auto* firstChannel = channels[0];

        // Produced once and copied, so the smoother advances by numSamples rather than numSamples
        // times the channel count.
        for (int i = 0; i < numSamples; ++i)
            firstChannel[i] = smoother.getNextValue();

        for (int channel = 1; channel < numChannels; ++channel)
            juce::FloatVectorOperations::copy(channels[channel], firstChannel, numSamples);
    }

    // A view into the internal buffer, overwritten by the next call.
    return {channels, static_cast<size_t>(numChannels), 0, static_cast<size_t>(numSamples)};
}

template<typename SampleType>
std::optional<SampleType> LinearSmoothedBuffer<SampleType>::restingValue() noexcept
{
    applyPostedTarget();

    if (smoother.isSmoothing())
        return std::nullopt;
    return smoother.getTargetValue();
}

template<typename SampleType>
bool LinearSmoothedBuffer<SampleType>::isApproximatelyEqual(SampleType a, SampleType b) noexcept
{
    // Infinities match only themselves, and NaN matches nothing, so a NaN target always reaches
    // the smoother.
    if (!std::isfinite(a) || !std::isfinite(b))
        return a == b;

    const auto difference = std::abs(a - b);

    // The first test covers differences near zero. For float, 1.0 and 1.0000001 differ by about
    // 1.19e-7, within epsilon times 1, so they count as equal.
    return difference <= std::numeric_limits<SampleType>::min() ||
           difference <= std::numeric_limits<SampleType>::epsilon() * std::max(std::abs(a), std::abs(b));
}

// Explicit instantiation keeps the definitions in this file for the two sample types used.
template class LinearSmoothedBuffer<float>;
template class LinearSmoothedBuffer<double>;
} // namespace afw::dsp
