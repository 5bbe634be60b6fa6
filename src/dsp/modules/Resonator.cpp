#include "dsp/modules/Resonator.h"

#include "dsp/NyquistLimit.h"

#include <algorithm>
#include <array>

namespace
{
constexpr double gainRampSeconds = 0.02;

// A band gain at or below this level switches the band off.
constexpr float bandOffDecibels = -48.0f;
} // namespace

Resonator::Resonator()
    : leftCombs(numberOfBands)
    , rightCombs(numberOfBands)
    , bandGains(numberOfBands)
{
}

void Resonator::prepare(const juce::dsp::ProcessSpec& spec)
{
    numBands = numberOfBands;
    sampleRate = spec.sampleRate;

    bandBuffers.resize(static_cast<size_t>(numberOfBands));
    for (auto& buffer : bandBuffers)
        buffer.setSize(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize));

    for (auto& comb : leftCombs)
        comb.init(spec.sampleRate);
    for (auto& comb : rightCombs)
        comb.init(spec.sampleRate);
    // The hold below Nyquist depends on the rate: the bands tuned so far are
    // tuned again for it.
    for (int band = 0; band < numberOfBands; ++band)
        if (bandFrequencies[static_cast<size_t>(band)] > 0.0f)
            tuneCombs(band);

    for (auto& gain : bandGains)
    {
        gain.prepare(spec);
        gain.setRampDurationSeconds(gainRampSeconds);
    }
    outputGain.prepare(spec);
    outputGain.setRampDurationSeconds(gainRampSeconds);
}

double Resonator::feedbackForResonance(double resonance)
{
    // Skewed so that the knob's lower half already rings: resonance^(1/4).
    static const juce::NormalisableRange<double> feedback_range(0.0, 100.0, 0.001, 4.0, false);

    const auto feedback = feedback_range.convertFrom0to1(juce::jlimit(0.0, 1.0, resonance)) / 100.0;
    return std::min(feedback, maximumFeedback);
}

void Resonator::setFeedback(int band, double resonance)
{
    jassert(isBand(band));
    if (!isBand(band))
        return;

    const auto feedback = feedbackForResonance(resonance);
    leftCombs[static_cast<size_t>(band)].setFeedback(feedback);
    rightCombs[static_cast<size_t>(band)].setFeedback(feedback);
}

double Resonator::getFeedback(int band) const
{
    return isBand(band) ? leftCombs[static_cast<size_t>(band)].getFeedback() : 0.0;
}

void Resonator::setGain(int band, float decibels)
{
    jassert(isBand(band));
    if (!isBand(band))
        return;

    const auto used = decibels > bandOffDecibels ? decibels : -200.0f;
    bandGains[static_cast<size_t>(band)].setGainLinear(juce::Decibels::decibelsToGain(static_cast<double>(used)));
}

void Resonator::setFrequency(int band, float hz)
{
    jassert(isBand(band));
    if (!isBand(band))
        return;

    bandFrequencies[static_cast<size_t>(band)] = hz;
    tuneCombs(band);
}

void Resonator::tuneCombs(int band)
{
    const auto hz = bandFrequencies[static_cast<size_t>(band)];
    // A loop shorter than a period of the highest frequency the rate carries
    // would not ring at the node's frequency at all.
    const auto periodMs = (1.0 / static_cast<double>(quorin::limitBelowNyquist(hz, sampleRate))) * 1000.0;
    leftCombs[static_cast<size_t>(band)].setDelay(periodMs);
    rightCombs[static_cast<size_t>(band)].setDelay(periodMs);
}

void Resonator::process(juce::dsp::AudioBlock<double>& block)
{
    jassert(isPrepared());
    if (!isPrepared())
        return;

    const auto capacity = static_cast<size_t>(bandBuffers.front().getNumSamples());
    jassert(block.getNumSamples() <= capacity);
    const auto numSamples = std::min(block.getNumSamples(), capacity);
    const auto combChannels =
        std::min({block.getNumChannels(), size_t{2}, static_cast<size_t>(bandBuffers.front().getNumChannels())});
    const std::array<std::vector<Comb>*, 2> combs{&leftCombs, &rightCombs};

    auto output = block.getSubsetChannelBlock(0, combChannels).getSubBlock(0, numSamples);
    float totalGain = 0.0f;
    // What each band is still to be multiplied by as it is summed: a gain at
    // rest scales its band in the summing pass (the same product, one pass
    // fewer over the band); a gliding one has scaled it already.
    std::array<double, numberOfBands> summingGains{};
    summingGains.fill(1.0);

    for (size_t band = 0; band < static_cast<size_t>(numberOfBands); ++band)
    {
        auto& gain = bandGains[band];
        auto bandBlock = juce::dsp::AudioBlock<double>(bandBuffers[band])
                             .getSubsetChannelBlock(0, combChannels)
                             .getSubBlock(0, numSamples);

        if (!gain.isSmoothing() && gain.getGainLinear() == 0.0)
        {
            // A silent band costs a clear; its combs stand still with their contents.
            bandBlock.clear();
            continue;
        }

        for (size_t channel = 0; channel < combChannels; ++channel)
            (*combs[channel])[band].process(output.getChannelPointer(channel), bandBlock.getChannelPointer(channel),
                                            static_cast<int>(numSamples));

        totalGain += static_cast<float>(gain.getGainLinear());
        if (gain.isSmoothing())
            gain.process(juce::dsp::ProcessContextReplacing<double>(bandBlock));
        else
            summingGains[band] = gain.getGainLinear();
    }

    // Normalise by the total band level, so that several loud bands do not add
    // up beyond the level of one; a total of 1 or less is left as it is. At
    // rest that gain too is applied as the sum is written.
    outputGain.setGainLinear(1.0f / std::max(1.0f, totalGain));
    const auto outputGainAtRest = !outputGain.isSmoothing();
    const auto summedGain = outputGainAtRest ? outputGain.getGainLinear() : 1.0;

    // The sum of the bands, added one by one to a cleared block, in one pass.
    block.clear();
    for (size_t channel = 0; channel < combChannels; ++channel)
    {
        std::array<const double*, numberOfBands> bands{};
        for (size_t band = 0; band < bands.size(); ++band)
            bands[band] = bandBuffers[band].getReadPointer(static_cast<int>(channel));
        auto* out = output.getChannelPointer(channel);
        for (size_t i = 0; i < numSamples; ++i)
        {
            auto sum = out[i];
            for (size_t band = 0; band < bands.size(); ++band)
                sum += bands[band][i] * summingGains[band];
            out[i] = sum * summedGain;
        }
    }

    if (!outputGainAtRest)
        outputGain.process(juce::dsp::ProcessContextReplacing<double>(output));
}

//==============================================================================
void ResonatorStage::prepare(const juce::dsp::ProcessSpec& spec)
{
    resonator.prepare(spec);
    dryWet.prepare(spec, 0.05f);
    enableRamp.prepare(spec);
    amountRamp.prepare(spec);
    maximumBlockSize = spec.maximumBlockSize;
}

void ResonatorStage::setTargets(float amount, float enable)
{
    amountRamp.setTargetValue(amount);
    enableRamp.setTargetValue(enable);
}

void ResonatorStage::followNodeFrequency(int band, float hz)
{
    jassert(band >= 0 && band < Resonator::numberOfBands);
    auto& last = lastNodeFrequencies[static_cast<size_t>(band)];

    if (hz == last)
        return;

    last = hz;
    resonator.setFrequency(band, hz);
}

bool ResonatorStage::isActive(bool modulationActive) const noexcept
{
    const auto isLive = [](const afw::dsp::LinearSmoothedBuffer<float>& ramp)
    { return ramp.smoother.isSmoothing() || ramp.smoother.getTargetValue() != 0.0f; };

    return isLive(enableRamp) && (isLive(amountRamp) || modulationActive);
}

void ResonatorStage::process(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<const float> modulation,
                             bool modulationActive)
{
    if (maximumBlockSize == 0)
        return;

    // In runs that end where the wet ramps come to rest, so that the stage
    // stands still from that sample on however the blocks are cut. Blocks never
    // exceed the prepared size; should one do so, it runs in prepared-size
    // pieces rather than past the end of any buffer.
    jassert(block.getNumSamples() <= maximumBlockSize);
    const auto numSamples = block.getNumSamples();
    for (size_t start = 0; start < numSamples;)
    {
        if (!isActive(modulationActive))
            return;

        auto length = std::min(numSamples - start, maximumBlockSize);
        for (const auto* ramp : {&enableRamp, &amountRamp})
            if (const auto left = ramp->smoother.getStepsLeft(); left > 0)
                length = std::min(length, static_cast<size_t>(left));

        const auto piece = block.getSubBlock(start, length);
        if (start < modulation.getNumSamples())
            processChunk(piece, modulation.getSubBlock(start, std::min(length, modulation.getNumSamples() - start)));
        else
            processChunk(piece, {});
        start += length;
    }
}

void ResonatorStage::processChunk(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<const float> modulation)
{
    const auto numSamples = static_cast<int>(block.getNumSamples());

    dryWet.pushDrySamples(block);
    resonator.process(block);

    // Wet share per sample: (amount + modulation) x enable, kept within 0..1.
    auto wet = amountRamp.getNextBlock(numSamples);
    const auto enable = enableRamp.getNextBlock(numSamples);
    const auto modulationChannels = modulation.getNumChannels();
    const auto modulationLength = static_cast<int>(std::min(block.getNumSamples(), modulation.getNumSamples()));

    for (size_t channel = 0; channel < wet.getNumChannels(); ++channel)
    {
        auto* share = wet.getChannelPointer(channel);

        if (modulationChannels > 0)
            juce::FloatVectorOperations::add(
                share, modulation.getChannelPointer(std::min(channel, modulationChannels - 1)), modulationLength);

        juce::FloatVectorOperations::multiply(share, enable.getChannelPointer(channel), numSamples);
        juce::FloatVectorOperations::max(share, share, 0.0f, numSamples);
        juce::FloatVectorOperations::min(share, share, 1.0f, numSamples);
    }

    dryWet.mixWetSamples(block, wet);
}

//==============================================================================
ResonatorParameters::ResonatorParameters(juce::AudioProcessorValueTreeState& state)
    : nodes(state)
    , parameters(quorin::ConfigurationDescriptor::resonator, state, nullptr, {})
{
}

void ResonatorParameters::applyTo(ResonatorStage& stage)
{
    for (int band = 0; band < Resonator::numberOfBands; ++band)
    {
        const auto resonanceIndex = static_cast<size_t>(2 * band);
        const auto gainIndex = resonanceIndex + 1;

        if (parameters.takeChange(afw::parameters::SliderPosition{resonanceIndex}))
            stage.setResonance(band, parameters.floatParameters[resonanceIndex]->get());

        if (parameters.takeChange(afw::parameters::SliderPosition{gainIndex}))
            stage.setGain(band, parameters.floatParameters[gainIndex]->get());

        stage.followNodeFrequency(band, nodes.getNodeParameters(band).frequency);
    }
}
