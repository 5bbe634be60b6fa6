/*
 * Quantises every sample to a grid of 1 / steps. Without a side chain, one steps value set by
 * setMixInternal serves the whole block. With a side chain, processInternalWithSidechain first
 * writes a steps value per sample into stepsBuffer through applyLawByRuns. That buffer is sized by
 * prepareInternal, which must run before the first side-chained block.
 */
#include "dsp/modules/Harm.h"

#include "dsp/modules/LawByRuns.h"

#include <cmath>
#include <cstdint>

Harm::Harm()
    : ProcessWithSidechain(/* useAmountAsMix */ true, /* multiplyByGlobalMix */ false)
{
}

double Harm::roundHalfAwayFromZero(double x) noexcept
{
    // From 2^52 on every double is already whole, and infinities and NaN fail the comparison, so
    // the library round takes those.
    constexpr double wholeFrom = 4503599627370496.0; // 2^52
    if (!(std::abs(x) < wholeFrom))
        return std::round(x);

    const auto truncated = static_cast<double>(static_cast<std::int64_t>(x));
    // For 2.5: 2 + trunc(1.0) = 3; for 2.4: 2 + trunc(0.8) = 2; for -2.5: -2 + trunc(-1.0) = -3.
    const auto rounded = truncated + static_cast<double>(static_cast<std::int64_t>(2.0 * (x - truncated)));
    // For -0.3 the integer casts give +0, and copysign turns it into -0.
    return std::copysign(rounded, x); // a zero keeps the sign of x
}

double Harm::stepsForAmount(double amount) noexcept
{
    // At amount 0.5 this gives 2^5 = 32 steps.
    return std::exp2(8.0 - 6.0 * amount);
}

void Harm::processInternal(juce::dsp::AudioBlock<double> block)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());
    // A reciprocal taken once, so that scaling back costs a multiply per sample, not a divide.
    const auto gridSize = 1.0 / steps;

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer(channel);
        // For 4 steps and 0.3: 0.3 x 4 = 1.2, rounded to 1, then 1 x 0.25 = 0.25.
        juce::FloatVectorOperations::multiply(samples, steps, numSamples);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = roundHalfAwayFromZero(samples[i]);

        juce::FloatVectorOperations::multiply(samples, gridSize, numSamples);
    }
}

void Harm::processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                        juce::dsp::AudioBlock<const float> amountBlock)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());
    const auto* amountPerSample = amountBlock.getChannelPointer(0);
    auto* stepsPerSample = stepsBuffer.getWritePointer(0);

    applyLawByRuns(amountPerSample, stepsPerSample, numSamples,
                   [](float a) { return stepsForAmount(static_cast<double>(a)); });

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer(channel);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = roundHalfAwayFromZero(samples[i] * stepsPerSample[i]) / stepsPerSample[i];
    }
}

void Harm::setMixInternal(float newAmount, float /* newGlobalMix */)
{
    steps = stepsForAmount(static_cast<double>(newAmount));
}

void Harm::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    // The buffer holds one channel of the largest block, and the side-chain path writes one entry
    // per sample of the block.
    stepsBuffer.setSize(1, static_cast<int>(spec.maximumBlockSize));
}
