#include "dsp/modules/Magnet.h"

#include "dsp/NyquistLimit.h"
#include "parameters/ValueConversions.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
// The band limit and the reduction reach their extremes at 40 % of the amount;
// the rest of the amount drives the crushers, gains, warp and width only.
constexpr float breakpoint = 0.4f;
constexpr float fadeSeconds = 0.05f;

// Two straight segments through (0, y0), (breakpoint, y1) and (1, y2).
float twoSegment(float u, float y0, float y1, float y2) noexcept
{
    if (u < breakpoint)
        return y0 + (y1 - y0) * u / breakpoint;

    return y1 + (y2 - y1) * (u - breakpoint) / (1.0f - breakpoint);
}

// Built on the first preparation, never on the audio thread.
const juce::NormalisableRange<float>& lowPassRange()
{
    static const auto range = afw::parameters::makeFrequencyRange(16000.0f, 20000.0f);
    return range;
}

const juce::NormalisableRange<float>& highPassRange()
{
    static const auto range = afw::parameters::makeFrequencyRange(20.0f, 90.0f);
    return range;
}

// Sets a gain's target the way a smoothed value should: a target within
// rounding of the present one leaves a running ramp alone.
void retargetGain(juce::dsp::Gain<double>& gain, double decibels) noexcept
{
    const auto linear = juce::Decibels::decibelsToGain(decibels);
    if (!afw::dsp::LinearSmoothedBuffer<double>::isApproximatelyEqual(linear, gain.getGainLinear()))
        gain.setGainLinear(linear);
}

int rampSteps(double sampleRate) noexcept
{
    const auto seconds = static_cast<double>(afw::dsp::LinearSmoothedBuffer<float>::defaultRampSeconds);
    return static_cast<int>(std::floor(seconds * sampleRate));
}
} // namespace

MagnetProcessor::Settings MagnetProcessor::settingsFor(float amount)
{
    const float a = amount;
    const float limit = std::min(1.0f, a / breakpoint);
    const float reduction = twoSegment(a, 0.0f, 10.0f, 30.0f);
    const float releaseShape = (1.0f - a) * 50.0f + 50.0f;
    const double releaseFraction = static_cast<double>(releaseShape) / 100.0;

    Settings s;
    s.lowPassHz = lowPassRange().convertFrom0to1(1.0f - limit);
    s.highPassHz = highPassRange().convertFrom0to1(limit);
    s.reducePercent = reduction;
    s.releaseMs = 6.0 * releaseFraction * releaseFraction;
    s.lowGainDb = -3.0f * a;
    s.midGainDb = -a;
    s.highGainDb = twoSegment(a, 0.0f, -6.0f, -12.0f);
    s.warpMix = static_cast<double>(40.0f * a) / 100.0;
    s.sideGain = 1.0f - 0.5f * a;
    return s;
}

void MagnetProcessor::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    bandLimit.prepare(spec);

    wetAmount.reset(rampSteps(sampleRate));

    // The gains were 0 at construction; they glide to their first targets over
    // the first 20 ms processed.
    for (auto& gain : bandGains)
    {
        gain.prepare(spec);
        gain.setRampDurationSeconds(0.02);
    }

    crossover.prepare(spec);

    for (auto& band : bands)
        band.setSize(static_cast<int>(spec.numChannels), static_cast<int>(spec.maximumBlockSize));

    lowCrusher.setSampleRate(sampleRate);
    highCrusher.setSampleRate(sampleRate);
    warp.init(sampleRate);

    widthRamp.prepare(spec);
    dryWet.prepare(spec, fadeSeconds);

    wetAmount.setCurrentAndTargetValue(wetAmount.getTargetValue());
    applySettings(settingsFor(wetAmount.getTargetValue()));
    settingsFollowAmount = false;
    samplesToSettingsStep = 0;
    decayedStateGrid.restart();
    reset();
    lowCrusher.clearFollowers();
    warp.clearFollowers();
    highCrusher.clearFollowers();
}

void MagnetProcessor::setAmount(float amount) noexcept
{
    if (!afw::dsp::LinearSmoothedBuffer<float>::isApproximatelyEqual(amount, wetAmount.getTargetValue()))
    {
        wetAmount.setTargetValue(amount);
        settingsFollowAmount = true;
        samplesToSettingsStep = 0;
    }

    dryWet.mixRamp.setTargetValue(amount > 0.0f ? 1.0f : 0.0f);
}

bool MagnetProcessor::isResting() const noexcept
{
    const auto& fade = dryWet.mixRamp.smoother;
    return !fade.isSmoothing() && fade.getTargetValue() == 0.0f;
}

void MagnetProcessor::reset() noexcept
{
    bandLimit.reset();
    crossover.reset();
}

void MagnetProcessor::takeSettingsStep() noexcept
{
    auto amount = wetAmount.getTargetValue();
    if (wetAmount.isSmoothing())
    {
        amount = wetAmount.getNextValue();
        wetAmount.skip(settingsStepSamples - 1);
    }

    applySettings(settingsFor(amount));
    // A glide that ends within this step still owes the target's settings.
    settingsFollowAmount = amount != wetAmount.getTargetValue();
    samplesToSettingsStep = settingsStepSamples;
}

void MagnetProcessor::applySettings(const Settings& s)
{
    applied = s;
    bandLimit.setCutoffs(limitBelowNyquist(static_cast<double>(s.lowPassHz), sampleRate),
                         limitBelowNyquist(static_cast<double>(s.highPassHz), sampleRate));

    for (auto* crusher : {&lowCrusher, &highCrusher})
    {
        crusher->setReduction(s.reducePercent);
        crusher->setReleaseMs(s.releaseMs);
    }

    retargetGain(bandGains[low], s.lowGainDb);
    retargetGain(bandGains[mid], s.midGainDb);
    retargetGain(bandGains[high], s.highGainDb);

    warp.setMix(s.warpMix);
    widthRamp.setTargetValue(s.sideGain);
}

juce::dsp::AudioBlock<double> MagnetProcessor::bandBlock(Band band, size_t numSamples) noexcept
{
    return juce::dsp::AudioBlock<double>(bands[static_cast<size_t>(band)]).getSubBlock(0, numSamples);
}

void MagnetProcessor::narrowStereo(juce::dsp::AudioBlock<double> block) noexcept
{
    const auto n = block.getNumSamples();
    const auto* sideGain = widthRamp.getNextBlock(static_cast<int>(n)).getChannelPointer(0);
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);

    for (size_t i = 0; i < n; ++i)
    {
        const double middle = (left[i] + right[i]) * 0.5;
        const double side = (left[i] - right[i]) * 0.5 * sideGain[i];
        left[i] = middle + side;
        right[i] = middle - side;
    }
}

void MagnetProcessor::process(juce::dsp::AudioBlock<double> block) noexcept
{
    jassert(block.getNumChannels() == 2);
    if (block.getNumChannels() != 2)
        return;

    // The block goes in runs that end where the settings take their next step,
    // the fade comes to rest or decayed states are dropped, so that each
    // happens at its sample however the host cuts the blocks.
    const auto numSamples = block.getNumSamples();
    for (size_t start = 0; start < numSamples;)
    {
        if (settingsFollowAmount && samplesToSettingsStep == 0)
            takeSettingsStep();

        if (isResting())
        {
            reset();
            return;
        }

        auto length = decayedStateGrid.runUpTo(numSamples - start);
        if (settingsFollowAmount)
            length = std::min(length, static_cast<size_t>(samplesToSettingsStep));
        if (const auto fadeLeft = dryWet.mixRamp.smoother.getStepsLeft(); fadeLeft > 0)
            length = std::min(length, static_cast<size_t>(fadeLeft));

        processRun(block.getSubBlock(start, length));
        if (settingsFollowAmount)
            samplesToSettingsStep -= static_cast<int>(length);
        if (decayedStateGrid.advance(length))
            snapToZero();
        start += length;
    }
}

void MagnetProcessor::snapToZero() noexcept
{
    bandLimit.snapToZero();
    crossover.snapToZero();
    lowCrusher.snapToZero();
    warp.snapToZero();
    highCrusher.snapToZero();
}

void MagnetProcessor::shapeBands(juce::dsp::AudioBlock<double>& lowBand, juce::dsp::AudioBlock<double>& midBand,
                                 juce::dsp::AudioBlock<double>& highBand) noexcept
{
    // Channel 0 and channel 1 of each band form the stereo pair of its stage.
    // The three stages are independent, each a chain of dependent steps from
    // one sample to the next: stepped side by side, the three chains overlap.
    const auto n = lowBand.getNumSamples();
    if (n == 0)
        return;

    Bitcrusher::Run lowStage(lowCrusher);
    Warp::Run midStage(warp);
    Bitcrusher::Run highStage(highCrusher);
    auto* const lowLeft = lowBand.getChannelPointer(0);
    auto* const lowRight = lowBand.getChannelPointer(1);
    auto* const midLeft = midBand.getChannelPointer(0);
    auto* const midRight = midBand.getChannelPointer(1);
    auto* const highLeft = highBand.getChannelPointer(0);
    auto* const highRight = highBand.getChannelPointer(1);
    const auto stepAll = [&](auto stepMid)
    {
        for (size_t i = 0; i < n; ++i)
        {
            lowStage.process(lowLeft[i], lowRight[i]);
            stepMid(midLeft[i], midRight[i]);
            highStage.process(highLeft[i], highRight[i]);
        }
    };

    // The warp's share mostly rests: then only its followers step.
    if (midStage.beginResting())
        stepAll([&midStage](double& left, double& right) { midStage.processResting(left, right); });
    else
        stepAll([&midStage](double& left, double& right) { midStage.process(left, right); });
}

bool MagnetProcessor::bandGainsRest() const noexcept
{
    return std::none_of(bandGains.begin(), bandGains.end(), [](const auto& gain) { return gain.isSmoothing(); });
}

void MagnetProcessor::sumBandsAtRestingGains(juce::dsp::AudioBlock<double>& run,
                                             const juce::dsp::AudioBlock<double>& lowBand,
                                             const juce::dsp::AudioBlock<double>& midBand,
                                             const juce::dsp::AudioBlock<double>& highBand) const noexcept
{
    jassert(bandGainsRest());
    const auto lowGain = bandGains[low].getGainLinear();
    const auto midGain = bandGains[mid].getGainLinear();
    const auto highGain = bandGains[high].getGainLinear();
    for (size_t ch = 0; ch < run.getNumChannels(); ++ch)
    {
        auto* out = run.getChannelPointer(ch);
        const auto* lowIn = lowBand.getChannelPointer(ch);
        const auto* midIn = midBand.getChannelPointer(ch);
        const auto* highIn = highBand.getChannelPointer(ch);
        // Each band times its gain, then summed low + mid first: the products
        // and sums the gain stages and the sum of the bands give one by one.
        for (size_t i = 0; i < run.getNumSamples(); ++i)
            out[i] = (lowIn[i] * lowGain + midIn[i] * midGain) + highIn[i] * highGain;
    }
}

void MagnetProcessor::processRun(juce::dsp::AudioBlock<double> run) noexcept
{
    const auto n = run.getNumSamples();

    dryWet.pushDrySamplesForRamp(run);

    bandLimit.process(run);

    narrowStereo(run);

    auto lowBand = bandBlock(low, n);
    auto midBand = bandBlock(mid, n);
    auto highBand = bandBlock(high, n);
    crossover.split(run, lowBand, midBand, highBand);

    shapeBands(lowBand, midBand, highBand);

    if (bandGainsRest())
    {
        sumBandsAtRestingGains(run, lowBand, midBand, highBand);
    }
    else
    {
        bandGains[low].process(juce::dsp::ProcessContextReplacing<double>(lowBand));
        bandGains[mid].process(juce::dsp::ProcessContextReplacing<double>(midBand));
        bandGains[high].process(juce::dsp::ProcessContextReplacing<double>(highBand));

        run.replaceWithSumOf(lowBand, midBand).add(highBand);
    }

    dryWet.mixWetSamplesByRamp(run);
}
} // namespace quorin
