/*
 * Runs three vibratos one after another over the same block, each with its own delay length and
 * LFO rate taken from the parameters. The depth comes from the amount times the global mix input
 * or, with a sidechain, from its amount block. A flag records whether the lines have taken audio
 * since preparation, so reset() clears them only then.
 */
#include "dsp/modules/TriVibrato.h"

namespace
{
afw::dsp::Vibrato<double> makeVibrato(float maxDelayMs)
{
    return afw::dsp::Vibrato<double>(static_cast<std::size_t>(maxDelayMs));
}
} // namespace

TriVibrato::TriVibrato(const TriVibratoParameters& parameters)
    : ProcessWithSidechain(/* useAmountAsMix */ false, /* multiplyByGlobalMix */ true)
    , vibratos{makeVibrato(parameters.delaysMs[0]), makeVibrato(parameters.delaysMs[1]),
               makeVibrato(parameters.delaysMs[2])}
    , lfoRates{parameters.ratesHz[0], parameters.ratesHz[1], parameters.ratesHz[2]}
{
}

void TriVibrato::setLfoRateScale(double rateFactor)
{
    // Each LFO's rate is its base rate times the factor: 0.5 Hz at a factor of 2 becomes 1 Hz.
    for (size_t k = 0; k < vibratos.size(); ++k)
        vibratos[k].getLfo().setRate(static_cast<float>(lfoRates[k] * rateFactor));
}

void TriVibrato::processInternal(juce::dsp::AudioBlock<double> block)
{
    const auto depth = getAmount() * getGlobalMixInput();
    juce::dsp::ProcessContextReplacing<double> context(block);

    // The block is processed in place, so each vibrato works on the previous one's output.
    for (auto& vibrato : vibratos)
        vibrato.process(context, depth, getOrigins());

    delayLinesHoldAudio = true;
}

void TriVibrato::processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                              juce::dsp::AudioBlock<const float> amountBlock)
{
    juce::dsp::ProcessContextReplacing<double> context(block);

    for (auto& vibrato : vibratos)
        vibrato.process(context, amountBlock, getOrigins());

    delayLinesHoldAudio = true;
}

void TriVibrato::reset()
{
    for (auto& vibrato : vibratos)
        vibrato.getLfo().setPhase(0.0f);

    // The lines hear nothing while the module rests; what they hold would come
    // back, out of place, as soon as it runs again.
    if (delayLinesHoldAudio)
    {
        for (auto& vibrato : vibratos)
            vibrato.clearDelayLine();

        delayLinesHoldAudio = false;
    }
}

void TriVibrato::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    for (auto& vibrato : vibratos)
        vibrato.prepare(spec);

    // Until a block runs, reset() skips clearing the lines.
    delayLinesHoldAudio = false;
}
