#include "dsp/modules/Doubler.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
// Single-precision constants, widened where they meet the double sample rate, so
// that the delay and ramp lengths come out as the whole samples the voices were
// tuned to (255 / 321 and 119 / 185 at 44.1 kHz).
constexpr float depthRampSeconds = 0.2f;
constexpr float millisecondsToSeconds = 0.001f;
constexpr double leftDelayShorteningMs = 1.5;

// The mono sum of a stereo sample, the same bits whether the Doubler plays or only feeds its offset delay.
double monoOf(double left, double right) noexcept
{
    return left * 0.5 + right * 0.5;
}
} // namespace

template<typename SampleType>
DoublerVibrato<SampleType>::DoublerVibrato(double delayMilliseconds)
    : delayMs(delayMilliseconds)
{
    lfo.setWaveform(afw::dsp::MultiLfo<SampleType>::sine);
    // Bipolar: process() lifts the swing to 0..1 in its own pass over the
    // values, with the same two operations the LFO's unipolar mode would spend
    // two more passes on.
    lfo.setBipolar(true);
}

template<typename SampleType>
void DoublerVibrato<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    depth.reset(static_cast<int>(static_cast<double>(depthRampSeconds) * spec.sampleRate));
    sampleRate = spec.sampleRate;

    const auto msToSamples = sampleRate * static_cast<double>(millisecondsToSeconds);
    leftDelaySamples = static_cast<std::size_t>((delayMs - leftDelayShorteningMs) * msToSamples);
    rightDelaySamples = static_cast<std::size_t>(delayMs * msToSamples);

    delayLine.setMaximumDelayInSamples(static_cast<int>(rightDelaySamples));
    delayLine.prepare(spec);
    originLine.prepare(static_cast<int>(rightDelaySamples), 2);

    lfo.prepare(spec);
}

template<typename SampleType>
void DoublerVibrato<SampleType>::setDepthTarget(SampleType target) noexcept
{
    depth.setTargetValue(target);
}

template<typename SampleType>
bool DoublerVibrato<SampleType>::isResting() const noexcept
{
    return !depth.isSmoothing() && depth.getTargetValue() == SampleType(0);
}

template<typename SampleType>
void DoublerVibrato<SampleType>::process(const juce::dsp::ProcessContextReplacing<SampleType>& context,
                                         SampleOrigins* origins) noexcept
{
    auto& block = context.getOutputBlock();
    jassert(block.getNumChannels() == 2);

    const auto n = block.getNumSamples();
    auto lfoValues = lfo.render(n);
    auto* leftDelays = lfoValues.getChannelPointer(0);
    auto* rightDelays = lfoValues.getChannelPointer(1);
    const auto leftMaximum = static_cast<SampleType>(leftDelaySamples);
    const auto rightMaximum = static_cast<SampleType>(rightDelaySamples);

    // The swings (-1..1) become delays in samples, in place: lifted to 0..1,
    // then scaled by the ramped depth (while the depth rests, by its one value
    // in a loop the compiler vectorises).
    const auto delayOf = [](SampleType swing, SampleType maximum, SampleType d) noexcept
    { return (swing + SampleType(1)) * SampleType(0.5) * maximum * d; };
    if (depth.isSmoothing())
    {
        for (size_t s = 0; s < n; ++s)
        {
            const auto d = depth.getNextValue();
            leftDelays[s] = delayOf(leftDelays[s], leftMaximum, d);
            rightDelays[s] = delayOf(rightDelays[s], rightMaximum, d);
        }
    }
    else
    {
        const auto d = depth.getTargetValue();
        for (size_t s = 0; s < n; ++s)
        {
            leftDelays[s] = delayOf(leftDelays[s], leftMaximum, d);
            rightDelays[s] = delayOf(rightDelays[s], rightMaximum, d);
        }
    }

    // The delays are never negative, so running both channels sample by
    // sample gives what running one channel after the other gives.
    const auto length = static_cast<int>(n);
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    if (origins != nullptr)
        originLine.processStereoWith(delayLine, left, right, leftDelays, rightDelays, length, *origins);
    else
        delayLine.processStereo(left, right, leftDelays, rightDelays, length);
}

template class DoublerVibrato<double>;

void DoublerProcessor::prepare(const juce::dsp::ProcessSpec& spec)
{
    // The offset in full at any rate, and the sample behind it that its interpolation reads.
    offsetDelaySamples = offsetSeconds * spec.sampleRate;
    offsetDelay.setMaximumDelayInSamples(static_cast<int>(std::ceil(offsetDelaySamples)) + 1);
    offsetDelay.prepare({spec.sampleRate, spec.maximumBlockSize, 1});
    offsetOrigins.prepare(offsetDelay.getMaximumDelayInSamples(), 2);

    voice1.prepare(spec);
    voice2.prepare(spec);

    // The right channel's swing runs about a quarter cycle ahead of the left one.
    voice1.setRightChannelPhaseOffset(static_cast<double>(0.26f));
    voice2.setRightChannelPhaseOffset(0.25);

    voice1.setLfoRate(voice1Rate);
    voice2.setLfoRate(voice2Rate);

    dryWet.prepare(spec, fadeSeconds);
}

void DoublerProcessor::setEnabled(bool shouldBeOn) noexcept
{
    dryWet.mixRamp.setTargetValue(shouldBeOn ? 1.0f : 0.0f);
    voice1.setDepthTarget(shouldBeOn ? 1.0 : 0.0);
    voice2.setDepthTarget(shouldBeOn ? 1.0 : 0.0);
}

bool DoublerProcessor::isIdle() const noexcept
{
    const auto& mix = dryWet.mixRamp.smoother;
    return voice1.isResting() && voice2.isResting() && !mix.isSmoothing() && mix.getTargetValue() == 0.0f;
}

void DoublerProcessor::process(juce::dsp::AudioBlock<double>& block, SampleOrigins* origins) noexcept
{
    if (block.getNumChannels() != 2)
        return;

    // In runs that end where the fades come to rest, so that the Doubler falls
    // idle, and its voices stand still, at that sample however the blocks are
    // cut.
    const auto numSamples = block.getNumSamples();
    for (size_t start = 0; start < numSamples;)
    {
        // Faded out: the blend would give back the dry block exactly, so it is
        // left alone. The offset delay still takes in the mono sum, so that a
        // switch on fades in the right channel's real delayed signal, not what
        // the delay held when it last ran, nor silence that the signal then
        // replaces in one step.
        if (isIdle())
        {
            auto rest = block.getSubBlock(start);
            keepOffsetDelayFed(rest,
                               origins != nullptr ? origins->piece(start, rest.getNumSamples()) : SampleOrigins{});
            return;
        }

        auto length = numSamples - start;
        if (const auto fadeLeft = dryWet.mixRamp.smoother.getStepsLeft(); fadeLeft > 0)
            length = std::min(length, static_cast<size_t>(fadeLeft));
        auto run = block.getSubBlock(start, length);
        if (origins != nullptr)
        {
            auto runOrigins = origins->piece(start, length);
            processRun(run, &runOrigins);
        }
        else
        {
            processRun(run, nullptr);
        }
        start += length;
    }
}

void DoublerProcessor::keepOffsetDelayFed(const juce::dsp::AudioBlock<double>& block,
                                          const SampleOrigins& origins) noexcept
{
    const auto* left = block.getChannelPointer(0);
    const auto* right = block.getChannelPointer(1);
    offsetDelay.pushEach(0, static_cast<int>(block.getNumSamples()),
                         [left, right](int i) { return monoOf(left[i], right[i]); });
    offsetOrigins.pushJoined(origins, 1);
}

void DoublerProcessor::processRun(juce::dsp::AudioBlock<double>& block, SampleOrigins* origins) noexcept
{
    const auto n = block.getNumSamples();
    const auto restingWetShare = dryWet.mixRamp.restingValue();
    dryWet.pushDrySamplesForRamp(block);
    if (origins != nullptr)
        origins->keepAsDry(restingWetShare);

    // Mono sum on both channels, the right one 25 ms later.
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (size_t i = 0; i < n; ++i)
        left[i] = right[i] = monoOf(left[i], right[i]);

    offsetDelay.process(0, right, offsetDelaySamples, static_cast<int>(n));
    if (origins != nullptr)
    {
        origins->joinChannels();
        offsetOrigins.process(*origins, 1, offsetDelaySamples);
    }

    const juce::dsp::ProcessContextReplacing<double> context(block);
    voice1.process(context, origins);
    voice2.process(context, origins);

    dryWet.mixWetSamplesByRamp(block);
    if (origins != nullptr)
        origins->mixWithDry(restingWetShare);
}
} // namespace quorin
