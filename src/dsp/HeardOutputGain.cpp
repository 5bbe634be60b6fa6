/*
 * Scales each channel by an output gain that ramps linearly to the target and, over runs marked
 * bounded, holds it under a ceiling taken from the run's output shares of that target. prepare()
 * sets the ramp time and the ceiling's per-sample steps and clears every ceiling; process() then
 * walks the runs in order, with each channel's ramp and ceiling carrying on from one call to the
 * next.
 */
#include "dsp/HeardOutputGain.h"

#include <algorithm>
#include <limits>

namespace quorin
{
namespace
{
// How fast the ceiling comes down and goes back up, from the gain to nothing
// and back.
constexpr double ceilingFallSeconds = 0.002;
constexpr double ceilingRiseSeconds = 0.02;
// Infinity stands for no ceiling: min(gain, ceiling) is then the gain itself.
constexpr double noCeiling = std::numeric_limits<double>::infinity();
} // namespace

void HeardOutputGain::prepare(const juce::dsp::ProcessSpec& spec, double rampSeconds)
{
    for (auto& ramp : ramps)
    {
        ramp.reset(spec.sampleRate, rampSeconds);
        ramp.setCurrentAndTargetValue(ramp.getTargetValue());
    }
    ceilings.fill(noCeiling);
    // The steps are shares of the gain: at 48 kHz the fall takes 96 steps of about 0.0104 and the
    // rise 960. The max with 1 keeps very low rates to one whole step.
    fallPerSample = 1.0 / std::max(1.0, ceilingFallSeconds * spec.sampleRate);
    risePerSample = 1.0 / std::max(1.0, ceilingRiseSeconds * spec.sampleRate);
}

void HeardOutputGain::process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                              const node_graph::HeardRuns& runs) noexcept
{
    // Clamped to the channels that both the arrays and the block hold past firstChannel. For
    // example, firstChannel 1 with 2 channels asked and 2 kept gives 1, and a firstChannel past
    // either gives 0.
    numChannels = std::min({numChannels, maximumChannels - std::min(firstChannel, maximumChannels),
                            block.getNumChannels() - std::min(firstChannel, block.getNumChannels())});
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto channel = firstChannel + c;
        auto& ramp = ramps[channel];
        auto& ceiling = ceilings[channel];
        ramp.setTargetValue(target);
        auto* samples = block.getChannelPointer(channel);

        for (const auto& run : runs)
        {
            // No ceiling, and none left to leave: the ramped gain alone.
            if (!run.bounded && ceiling == noCeiling)
            {
                if (!ramp.isSmoothing())
                    juce::FloatVectorOperations::multiply(samples + run.start, ramp.getTargetValue(),
                                                          static_cast<int>(run.end - run.start));
                else
                    for (auto i = run.start; i < run.end; ++i)
                        samples[i] *= ramp.getNextValue();
                continue;
            }

            const auto length = run.end - run.start;
            for (auto i = run.start; i < run.end; ++i)
            {
                const auto gain = ramp.getNextValue();
                auto wanted = noCeiling;
                if (run.bounded)
                {
                    // along goes from 0 at the run's first sample to 1 at its last; a run of one
                    // sample takes the end share.
                    const auto along =
                        length > 1 ? static_cast<double>(i - run.start) / static_cast<double>(length - 1) : 1.0;
                    wanted = target * (run.outputShare + along * (run.outputShareAtEnd - run.outputShare));
                }

                // The ceiling moves by shares of the gain it bounds.
                const auto scale = std::max(gain, target);
                // Falling, an infinite ceiling is first brought down to the scale, then steps down
                // by fallPerSample of it, never below wanted. At 48 kHz with target and gain 1 and
                // wanted 0.5 it goes 1, 0.9896, and so on, reaching 0.5 after 48 samples. Rising,
                // it steps up toward wanted, and once an unbounded run carries it past the gain it
                // becomes no ceiling again, so later runs take the plain path.
                if (wanted < ceiling)
                    ceiling = std::max(wanted, std::min(ceiling, scale) - fallPerSample * scale);
                else if (ceiling < wanted)
                    ceiling = ceiling + risePerSample * scale >= std::min(wanted, scale) && wanted == noCeiling
                                  ? noCeiling
                                  : std::min(wanted, ceiling + risePerSample * scale);
                samples[i] *= std::min(gain, ceiling);
            }
        }
    }
}
} // namespace quorin
