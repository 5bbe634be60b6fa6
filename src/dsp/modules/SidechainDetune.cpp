#include "dsp/modules/SidechainDetune.h"

#include "dsp/NyquistLimit.h"
#include "dsp/modules/TransportTimes.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
constexpr auto& positions = ConfigurationDescriptor::SidechainDetune::positions;
constexpr auto biasSlider = positions.slider("scbias");
constexpr auto releaseSlider = positions.slider("screlease2");
constexpr auto highPassSlider = positions.slider("schpf");
constexpr auto lowPassSlider = positions.slider("sclpf");
constexpr auto times = transportTimesIn(positions, {"scdowntime", "scdownimeSync", "sidechainStopSync"},
                                        {"scuptime", "scuptimeSync", "sidechainRecoverSync"},
                                        {"screwindtime", "scuptime2Sync", "sidechainRewindSync"});

constexpr float attackMs = 5.0f;

// The key filters' range reaches 22 kHz, where "open" at 44.1 kHz lies at
// 0.4989 of the rate: they are held closer to Nyquist than other filters, so
// that an open filter keeps its design there.
constexpr double keyFilterCutoffRatio = 0.4999;

float limitCutoff(float frequency, double sampleRate)
{
    return limitBelowNyquist(frequency, sampleRate, keyFilterCutoffRatio);
}
} // namespace

template<typename SampleType>
SidechainDetuneProcessor<SampleType>::SidechainDetuneProcessor(juce::AudioProcessorValueTreeState& state)
    : parameters(ConfigurationDescriptor::sidechain_detune, state, nullptr, {})
{
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::prepare(const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const juce::dsp::ProcessSpec mono{spec.sampleRate, spec.maximumBlockSize, 1};

    envelopeBuffer.setSize(1, static_cast<int>(spec.maximumBlockSize));
    envelopeBlock = juce::dsp::AudioBlock<float>(envelopeBuffer).getSubBlock(0, 0);
    numSamples = 0;

    ballistics.prepare(mono);
    detune.prepare(spec);
    keyFilters.reset();
    decayedStateGrid.restart();

    // A fade after a switch-off that a preparation cuts short ends at once.
    switchFadeSteps = static_cast<int>(std::floor(Detune::returnToInputSeconds * spec.sampleRate));
    switchFade.reset(switchFadeSteps);
    if (enabled)
        switchFade.setCurrentAndTargetValue(1.0);
    else
        finishSwitchingOff();

    // The filters and the release are designed for the rate: a new rate
    // designs them again from the values in force.
    ballistics.setAttackTime(attackMs);
    ballistics.setReleaseTime(parameters.valueOf(releaseSlider));
    keyFilters.setLowPass(juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
        spec.sampleRate, limitCutoff(parameters.valueOf(lowPassSlider), spec.sampleRate)));
    keyFilters.setHighPass(juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(
        spec.sampleRate, limitCutoff(parameters.valueOf(highPassSlider), spec.sampleRate)));
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::setEnabled(bool shouldBeEnabled) noexcept
{
    if (shouldBeEnabled == enabled)
        return;

    enabled = shouldBeEnabled;
    // Once faded out the transport rests and reads the input itself, so the
    // stage is heard in full at once; during the fade it turns back.
    if (enabled && !switchFade.isSmoothing())
        switchFade.setCurrentAndTargetValue(1.0);
    else
        switchFade.setTargetValue(enabled ? 1.0 : 0.0);
    if (!enabled)
        samplesToSilence = static_cast<std::size_t>(switchFadeSteps);
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::finishSwitchingOff() noexcept
{
    switchFade.setCurrentAndTargetValue(0.0);
    detune.returnToRest();
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::takeParameters() noexcept
{
    // The coefficient sets are overwritten in place; nothing is allocated.
    if (parameters.takeChange(lowPassSlider))
        keyFilters.setLowPass(juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
            spec.sampleRate, limitCutoff(parameters.valueOf(lowPassSlider), spec.sampleRate)));

    if (parameters.takeChange(highPassSlider))
        keyFilters.setHighPass(juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(
            spec.sampleRate, limitCutoff(parameters.valueOf(highPassSlider), spec.sampleRate)));

    if (parameters.takeChange(releaseSlider))
        ballistics.setReleaseTime(parameters.valueOf(releaseSlider));

    takeTransportTimeChanges(parameters, times, detune);
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::detectLevel(const juce::dsp::AudioBlock<const float>& sidechain) noexcept
{
    auto* level = envelopeBlock.getChannelPointer(0);
    const auto length = static_cast<int>(numSamples);

    if (sidechain.getNumChannels() >= 2)
        juce::FloatVectorOperations::max(level, sidechain.getChannelPointer(0), sidechain.getChannelPointer(1), length);
    else if (sidechain.getNumChannels() == 1)
        juce::FloatVectorOperations::copy(level, sidechain.getChannelPointer(0), length);
    else
        juce::FloatVectorOperations::clear(level, length);

    // In runs that end where the filters drop the states that have died away.
    for (std::size_t start = 0; start < numSamples;)
    {
        const auto run = decayedStateGrid.runUpTo(numSamples - start);
        keyFilters.process(level + start, run);
        ballistics.process(0, level + start, level + start, static_cast<int>(run));
        if (decayedStateGrid.advance(run))
        {
            keyFilters.snapToZero();
            ballistics.snapToZero();
        }
        start += run;
    }

    for (int i = 0; i < length; ++i)
        level[i] = level[i] == 0.0f ? silenceDb : std::max(20.0f * std::log10(std::abs(level[i])), silenceDb);

    juce::FloatVectorOperations::add(level, parameters.valueOf(biasSlider), length);
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::runTransport(SampleType* left, SampleType* right) noexcept
{
    const auto* level = envelopeBlock.getChannelPointer(0);
    // The end of the run of samples from `start` over which the key keeps the
    // tape engaged, or keeps it released.
    const auto runEnd = [this, level](std::size_t start)
    {
        const auto engages = level[start] > engageLevelDb;
        auto end = start + 1;
        while (end < numSamples && (level[end] > engageLevelDb) == engages)
            ++end;
        return end;
    };
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const auto engages = level[i] > engageLevelDb;
        if (!engages && !detune.isMoving())
        {
            // A tape at rest under a quiet key passes its samples untouched,
            // but records the newest of them: a stop that starts after them
            // winds the tape back to the sample before its first one, and
            // with a recover time longer than the stop time further still.
            const auto restEnd = runEnd(i);
            detune.endCycle();
            detune.recordAtRest(left + i, right + i, restEnd - i);
            i = restEnd - 1;
            continue;
        }
        detune.setEngaged(engages);
        if (!engages)
        {
            detune.process(left[i], right[i]);
            continue;
        }
        const auto engagedEnd = runEnd(i);
        detune.process(left + i, right + i, engagedEnd - i);
        i = engagedEnd - 1;
    }
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::runTransportUnderFade(SampleType* left, SampleType* right) noexcept
{
    const auto* level = envelopeBlock.getChannelPointer(0);
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const auto engages = level[i] > engageLevelDb;
        if (!engages && !detune.isMoving())
        {
            // At rest the stage's output is its input: a fade back in is over
            // at this sample, a fade out runs on to its end. The tape records
            // the sample all the same, for a stop that may wind back over it.
            detune.endCycle();
            detune.recordAtRest(left + i, right + i, 1);
            if (enabled)
                switchFade.setCurrentAndTargetValue(1.0);
            else
                switchFade.getNextValue();
            continue;
        }
        const auto dryLeft = left[i];
        const auto dryRight = right[i];
        detune.setEngaged(engages);
        detune.process(left[i], right[i]);
        const auto share = switchFade.getNextValue();
        left[i] = dryLeft * (1.0 - share) + left[i] * share;
        right[i] = dryRight * (1.0 - share) + right[i] * share;
    }
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::process(juce::dsp::AudioBlock<SampleType>& main,
                                                   const juce::dsp::AudioBlock<const float>& sidechain) noexcept
{
    if (!isHeard())
        return;

    // Switched off, the stage only fades out: its settings wait for the switch.
    if (enabled)
        takeParameters();

    // A side-chain without channels is silence for the whole main block.
    const auto sidechainLength = sidechain.getNumChannels() > 0 ? sidechain.getNumSamples() : main.getNumSamples();
    jassert(main.getNumSamples() <= static_cast<std::size_t>(envelopeBuffer.getNumSamples()));
    numSamples =
        std::min({sidechainLength, main.getNumSamples(), static_cast<std::size_t>(envelopeBuffer.getNumSamples())});
    if (!enabled)
    {
        numSamples = std::min(numSamples, samplesToSilence);
        samplesToSilence -= numSamples;
    }
    envelopeBlock = juce::dsp::AudioBlock<float>(envelopeBuffer).getSubBlock(0, numSamples);

    detectLevel(sidechain);

    auto* left = main.getChannelPointer(0);
    auto* right = main.getChannelPointer(1);
    if (switchFade.isSmoothing())
        runTransportUnderFade(left, right);
    else
        runTransport(left, right);

    if (!isHeard())
        finishSwitchingOff();
}

template class SidechainDetuneProcessor<double>;
} // namespace quorin
