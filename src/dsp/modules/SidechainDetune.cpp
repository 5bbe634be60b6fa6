#include "dsp/modules/SidechainDetune.h"

#include "dsp/NyquistLimit.h"
#include "dsp/modules/TempoSync.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
namespace
{
// Positions in the side-chain detune group. The three millisecond sliders sit
// together, and so do the three division sliders.
enum SidechainDetuneSlider : std::size_t
{
    biasSlider = 0,
    releaseSlider = 1,
    highPassSlider = 2,
    lowPassSlider = 3,
    stopSlider = 4,
    recoverSlider = 5,
    rewindSlider = 6,
    stopDivisionSlider = 7,
    recoverDivisionSlider = 8,
    rewindDivisionSlider = 9
};

enum SidechainDetuneSwitch : std::size_t
{
    stopSyncSwitch = 0,
    recoverSyncSwitch = 1,
    rewindSyncSwitch = 2
};

const SyncedTimeParameter stopTime{stopSlider, stopDivisionSlider, stopSyncSwitch};
const SyncedTimeParameter recoverTime{recoverSlider, recoverDivisionSlider, recoverSyncSwitch};
// The rewind division's first position reads "off".
const SyncedTimeParameter rewindTime{rewindSlider, rewindDivisionSlider, rewindSyncSwitch,
                                     static_cast<float>(Detune::rewindOffMs)};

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
    : lowPass(new juce::dsp::IIR::Coefficients<float>())
    , highPass(new juce::dsp::IIR::Coefficients<float>())
    , parameters(ConfigurationDescriptor::sidechain_detune, state, nullptr, {})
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
    lowPass.prepare(mono);
    highPass.prepare(mono);

    // The filters and the release are designed for the rate: a new rate
    // designs them again from the values in force.
    ballistics.setAttackTime(attackMs);
    ballistics.setReleaseTime(parameters.floatParameters[releaseSlider]->get());
    *lowPass.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
        spec.sampleRate, limitCutoff(parameters.floatParameters[lowPassSlider]->get(), spec.sampleRate));
    *highPass.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(
        spec.sampleRate, limitCutoff(parameters.floatParameters[highPassSlider]->get(), spec.sampleRate));
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::setEnabled(bool shouldBeEnabled) noexcept
{
    if (enabled && !shouldBeEnabled)
        detune.clearTape();
    enabled = shouldBeEnabled;
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::takeParameters() noexcept
{
    // The coefficient sets are overwritten in place; nothing is allocated.
    if (parameters.takeChange(afw::parameters::SliderPosition{lowPassSlider}))
        *lowPass.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(
            spec.sampleRate, limitCutoff(parameters.floatParameters[lowPassSlider]->get(), spec.sampleRate));

    if (parameters.takeChange(afw::parameters::SliderPosition{highPassSlider}))
        *highPass.coefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(
            spec.sampleRate, limitCutoff(parameters.floatParameters[highPassSlider]->get(), spec.sampleRate));

    if (parameters.takeChange(afw::parameters::SliderPosition{releaseSlider}))
        ballistics.setReleaseTime(parameters.floatParameters[releaseSlider]->get());

    if (const auto stop = takeSyncedTimeChange(parameters, stopTime))
        detune.setStopTime(*stop);
    if (const auto recover = takeSyncedTimeChange(parameters, recoverTime))
        detune.setRecoverTime(*recover);
    if (const auto rewind = takeSyncedTimeChange(parameters, rewindTime))
        detune.setRewindTime(*rewind);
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

    const juce::dsp::ProcessContextReplacing<float> context(envelopeBlock);
    lowPass.process(context);
    highPass.process(context);
    ballistics.process(context);

    for (int i = 0; i < length; ++i)
        level[i] = level[i] == 0.0f ? silenceDb : std::max(20.0f * std::log10(std::abs(level[i])), silenceDb);

    juce::FloatVectorOperations::add(level, parameters.floatParameters[biasSlider]->get(), length);
}

template<typename SampleType>
void SidechainDetuneProcessor<SampleType>::process(juce::dsp::AudioBlock<SampleType>& main,
                                                   const juce::dsp::AudioBlock<const float>& sidechain) noexcept
{
    if (!enabled)
        return;

    takeParameters();

    // A side-chain without channels is silence for the whole main block.
    const auto sidechainLength = sidechain.getNumChannels() > 0 ? sidechain.getNumSamples() : main.getNumSamples();
    jassert(main.getNumSamples() <= static_cast<std::size_t>(envelopeBuffer.getNumSamples()));
    numSamples =
        std::min({sidechainLength, main.getNumSamples(), static_cast<std::size_t>(envelopeBuffer.getNumSamples())});
    envelopeBlock = juce::dsp::AudioBlock<float>(envelopeBuffer).getSubBlock(0, numSamples);

    detectLevel(sidechain);

    const auto* level = envelopeBlock.getChannelPointer(0);

    // A tape at rest under a quiet key passes the block untouched; skipping it
    // costs nothing later, since a stop that starts reads only what follows it.
    const auto engages = [this](float sample) { return sample > engageLevelDb; };
    if (!detune.isMoving() && std::none_of(level, level + numSamples, engages))
    {
        detune.endCycle();
        return;
    }

    auto* left = main.getChannelPointer(0);
    auto* right = main.getChannelPointer(1);
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        detune.setEngaged(level[i] > engageLevelDb);
        detune.process(left[i], right[i]);
    }
}

template class SidechainDetuneProcessor<double>;
} // namespace quorin
