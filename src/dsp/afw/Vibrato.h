#pragma once

#include "dsp/afw/LinearDelayLine.h"
#include "dsp/afw/MultiLfo.h"
#include "dsp/origins/OriginLine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace afw
{
namespace dsp
{
// Modulated delay: a linearly interpolated delay line whose delay follows a
// unipolar sine LFO, swinging between 0 and depth x the longest delay. The
// changing delay swings the pitch of the signal around its true value.
template<typename SampleType>
class Vibrato
{
public:
    explicit Vibrato(std::size_t maxDelayMilliseconds)
        : maxDelayMs(static_cast<double>(maxDelayMilliseconds))
    {
        lfo.setBipolar(false);
    }

    // Rebuilds the (silent) delay line for the rate; the LFO keeps its phase.
    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        // Held to what the delay line can be given: no rate leaves a delay the
        // size type cannot hold.
        const auto longestDelay = spec.sampleRate * static_cast<double>(0.001f) * maxDelayMs;
        maxDelaySamples =
            longestDelay >= 1.0
                ? static_cast<std::size_t>(std::min(longestDelay, static_cast<double>(std::numeric_limits<int>::max())))
                : 0;
        delayLine.setMaximumDelayInSamples(static_cast<int>(maxDelaySamples));
        delayLine.prepare(spec);
        originLine.prepare(static_cast<int>(maxDelaySamples), spec.numChannels);
        lfo.prepare(spec);
    }

    // Depth 0 leaves the signal as it is (a delay of 0), 1 swings over the
    // full range. The block's origins, when given, go the same way.
    void process(juce::dsp::ProcessContextReplacing<SampleType>& context, float depth,
                 quorin::SampleOrigins* origins = nullptr)
    {
        auto& block = context.getOutputBlock();
        auto delays = lfo.render(block.getNumSamples());

        // Without a phase offset every channel swings alike: a stereo block
        // runs both channels on channel 0's delays, read as pairs.
        if (block.getNumChannels() == 2 && lfo.isSameOnEveryChannel())
        {
            auto* swing = delays.getChannelPointer(0);
            scaleSwing(swing, depth, block.getNumSamples());
            runStereo(block, swing, origins);
            return;
        }

        for (size_t ch = 0; ch < delays.getNumChannels(); ++ch)
            scaleSwing(delays.getChannelPointer(ch), depth, delays.getNumSamples());
        runDelayLine(block, delays, origins);
    }

    // The same with a depth per sample and channel; `depth` needs at least the
    // prepared number of channels and the block's number of samples.
    void process(juce::dsp::ProcessContextReplacing<SampleType>& context, juce::dsp::AudioBlock<const float> depth,
                 quorin::SampleOrigins* origins = nullptr)
    {
        auto& block = context.getOutputBlock();
        const auto numSamples = block.getNumSamples();
        auto delays = lfo.render(numSamples);
        const auto numDepthSamples = static_cast<int>(std::min(numSamples, depth.getNumSamples()));

        // Both channels on the same depths (a side-chain drives every channel
        // alike) swing alike, as above. Read as a pair, both channels start
        // from the delay in force before the block, where channel 1 alone
        // would start from channel 0's last: the same only when the first
        // delay replaces it (is not negative).
        if (block.getNumChannels() == 2 && lfo.isSameOnEveryChannel() && channelsShareDepths(depth, numDepthSamples))
        {
            auto* swing = delays.getChannelPointer(0);
            scaleSwing(swing, depth.getChannelPointer(0), numDepthSamples, numSamples);
            if (numSamples == 0 || swing[0] >= 0.0f)
            {
                runStereo(block, swing, origins);
                return;
            }
            juce::FloatVectorOperations::copy(delays.getChannelPointer(1), swing, static_cast<int>(numSamples));
            runDelayLine(block, delays, origins);
            return;
        }

        for (size_t ch = 0; ch < delays.getNumChannels(); ++ch)
            scaleSwing(delays.getChannelPointer(ch), depth.getChannelPointer(ch), numDepthSamples, numSamples);
        runDelayLine(block, delays, origins);
    }

    // Empties the delay line without reallocating; the LFO keeps its phase.
    void clearDelayLine() noexcept
    {
        delayLine.reset();
        originLine.reset();
    }

    MultiLfo<float>& getLfo() noexcept { return lfo; }
    const MultiLfo<float>& getLfo() const noexcept { return lfo; }
    std::size_t getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    // The LFO's values (0..1) into delays in samples: times the depth, then
    // times the longest delay, both in one pass.
    void scaleSwing(float* swing, float depth, std::size_t numSamples) const noexcept
    {
        const auto longest = static_cast<float>(maxDelaySamples);
        for (std::size_t i = 0; i < numSamples; ++i)
            swing[i] = swing[i] * depth * longest;
    }

    // The same with a depth per sample for the first numDepthSamples samples;
    // the others are taken at full depth.
    void scaleSwing(float* swing, const float* depth, int numDepthSamples, std::size_t numSamples) const noexcept
    {
        const auto longest = static_cast<float>(maxDelaySamples);
        const auto numScaled = static_cast<std::size_t>(numDepthSamples);
        for (std::size_t i = 0; i < numScaled; ++i)
            swing[i] = swing[i] * depth[i] * longest;
        for (std::size_t i = numScaled; i < numSamples; ++i)
            swing[i] = swing[i] * longest;
    }

    // Whether the first two channels of `depth` hold the same bits throughout
    // its first `numDepthSamples` samples.
    static bool channelsShareDepths(const juce::dsp::AudioBlock<const float>& depth, int numDepthSamples) noexcept
    {
        return depth.getNumChannels() >= 2 &&
               std::memcmp(depth.getChannelPointer(0), depth.getChannelPointer(1),
                           static_cast<std::size_t>(numDepthSamples) * sizeof(float)) == 0;
    }

    // Both channels of a stereo block on the same delays, read as pairs.
    void runStereo(const juce::dsp::AudioBlock<SampleType>& block, const float* swing, quorin::SampleOrigins* origins)
    {
        auto* left = block.getChannelPointer(0);
        auto* right = block.getChannelPointer(1);
        const auto numSamples = static_cast<int>(block.getNumSamples());
        if (origins != nullptr)
            originLine.processStereoWith(delayLine, left, right, swing, numSamples, *origins);
        else
            delayLine.processStereo(left, right, swing, numSamples);
    }

    void runDelayLine(const juce::dsp::AudioBlock<SampleType>& block, const juce::dsp::AudioBlock<float>& delays,
                      quorin::SampleOrigins* origins)
    {
        const auto numSamples = static_cast<int>(block.getNumSamples());
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            if (origins != nullptr)
                originLine.processWith(delayLine, ch, block.getChannelPointer(ch), delays.getChannelPointer(ch),
                                       numSamples, *origins);
            else
                delayLine.process(static_cast<int>(ch), block.getChannelPointer(ch), delays.getChannelPointer(ch),
                                  numSamples);
        }
    }

    double sampleRate = -1.0;
    double maxDelayMs;
    std::size_t maxDelaySamples = 0;
    LinearDelayLine<SampleType> delayLine;
    quorin::OriginLine originLine;
    MultiLfo<float> lfo;
};
} // namespace dsp
} // namespace afw
