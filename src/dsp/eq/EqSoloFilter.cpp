/*
 * Prepares, designs and runs the solo filter: prepare keeps the sample rate and readies both
 * stages, design copies new coefficients into the first stage (and the second for a peak) and sets
 * how many stages run, and process runs that many stages in order over the prepared channels.
 * design needs prepare first, since without a positive sample rate it designs nothing.
 */
#include "dsp/eq/EqSoloFilter.h"

#include "dsp/Invariant.h"
#include "dsp/NyquistLimit.h"
#include "parameters/NodeGraphDescriptor.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

void EqSoloFilter::prepare(const juce::dsp::ProcessSpec& spec)
{
    soloSpec = spec;

    for (auto& stage : soloFilters)
    {
        stage.prepare(spec);
        stage.reset();
    }
}

void EqSoloFilter::design(int typeIndex, float frequency, float quality)
{
    const auto sampleRate = soloSpec.sampleRate;
    // A rate or frequency that is not positive keeps the previous design and stage count.
    if (!(sampleRate > 0.0) || !(frequency > 0.0f))
        return;

    const auto limited = [sampleRate](double f) { return limitBelowNyquist(f, sampleRate); };
    auto& first = *soloFilters[0].state;

    switch (typeIndex)
    {
        case lowPass:
        case lowShelf:
            first = Designs::makeLowPass(sampleRate, limited(frequency));
            soloStages = 1;
            break;

        case peak:
        {
            // A quality that is not positive also leaves the earlier design and stage count as
            // they were.
            if (!(quality > 0.0f))
                return;

            // A band of 1/Q octaves centred on the node frequency.
            const auto halfBand = std::pow(2.0f, 0.5f / quality);
            // With Q = 1 at 1000 Hz, halfBand is 2^0.5 ≈ 1.414, so the low-pass sits near 1414 Hz
            // and the high-pass near 707 Hz, each held within 20 Hz to 20 kHz before the Nyquist
            // limit.
            first = Designs::makeLowPass(sampleRate, limited(std::min(frequency * halfBand, 20000.0f)));
            *soloFilters[1].state = Designs::makeHighPass(sampleRate, limited(std::max(frequency / halfBand, 20.0f)));
            soloStages = 2;
            break;
        }

        case highShelf:
        case highPass:
            first = Designs::makeHighPass(sampleRate, limited(frequency));
            soloStages = 1;
            break;

        default:
            break;
    }
}

void EqSoloFilter::process(const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    // Only the prepared channels have filters.
    auto block = context.getOutputBlock();
    VORNALT_INVARIANT(block.getNumChannels() <= static_cast<size_t>(soloSpec.numChannels));
    const auto numChannels = std::min(block.getNumChannels(), static_cast<size_t>(soloSpec.numChannels));

    auto prepared = block.getSubsetChannelBlock(0, numChannels);
    const juce::dsp::ProcessContextReplacing<double> preparedContext(prepared);

    // A peak runs its low-pass, then its high-pass; a second stage left from an earlier peak
    // design is skipped once soloStages is 1.
    for (int stage = 0; stage < soloStages; ++stage)
        soloFilters[static_cast<size_t>(stage)].process(preparedContext);
}
} // namespace quorin::node_graph
