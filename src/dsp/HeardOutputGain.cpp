#include "dsp/HeardOutputGain.h"

#include <algorithm>

namespace quorin
{
void HeardOutputGain::prepare(const juce::dsp::ProcessSpec& spec, double rampSeconds)
{
    for (auto& ramp : ramps)
    {
        ramp.reset(spec.sampleRate, rampSeconds);
        ramp.setCurrentAndTargetValue(ramp.getTargetValue());
    }
}

void HeardOutputGain::process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel,
                              std::size_t numChannels, const node_graph::HeardRuns& runs) noexcept
{
    numChannels = std::min({numChannels, maximumChannels - std::min(firstChannel, maximumChannels),
                            block.getNumChannels() - std::min(firstChannel, block.getNumChannels())});
    for (const auto& run : runs)
    {
        const auto gain = target * run.outputShare;
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            auto& ramp = ramps[firstChannel + c];
            ramp.setTargetValue(gain);
            auto* samples = block.getChannelPointer(firstChannel + c);
            if (!ramp.isSmoothing())
            {
                juce::FloatVectorOperations::multiply(samples + run.start, gain,
                                                      static_cast<int>(run.end - run.start));
                continue;
            }
            for (auto i = run.start; i < run.end; ++i)
                samples[i] *= ramp.getNextValue();
        }
    }
}
} // namespace quorin
