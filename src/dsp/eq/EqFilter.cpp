#include "dsp/eq/EqFilter.h"

#include "dsp/NyquistLimit.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

// Shelves and peaks take the square root of the gain factor as the cookbook's A
// and divide by it: a factor of 0 would give infinite coefficients, so it is
// floored at -300 dB.
const double lowestGainFactor = juce::Decibels::decibelsToGain(-300.0, -301.0);

BiquadCoefficients normalise(const std::array<double, 6>& design) noexcept
{
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0 ? 1.0 / a0 : 0.0;

    return {design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse, design[4] * a0Inverse,
            design[5] * a0Inverse};
}

bool isShelfOrPeak(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowShelf || type == sFilterTypesEnum::peak || type == sFilterTypesEnum::highShelf;
}

// The state of a filter that has died away is set to zero rather than left to
// decay through denormal numbers.
void snapToZero(double& value) noexcept
{
    if (!(value < -1.0e-8f || value > 1.0e-8f))
        value = 0.0;
}
} // namespace

bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      BiquadCoefficients& out) noexcept
{
    if (!(sampleRate > 0.0) || !(frequency > 0.0))
        return false;

    const auto f = limitBelowNyquist(frequency, sampleRate);

    if (type == sFilterTypesEnum::lowPass)
    {
        out = normalise(Designs::makeLowPass(sampleRate, f));
        return true;
    }

    if (type == sFilterTypesEnum::highPass)
    {
        out = normalise(Designs::makeHighPass(sampleRate, f));
        return true;
    }

    if (!isShelfOrPeak(type) || !(quality > 0.0))
        return false;

    const auto g = std::max(gainFactor, lowestGainFactor);

    if (type == sFilterTypesEnum::lowShelf)
        out = normalise(Designs::makeLowShelf(sampleRate, f, quality, g));
    else if (type == sFilterTypesEnum::peak)
        out = normalise(Designs::makePeakFilter(sampleRate, f, quality, g));
    else
        out = normalise(Designs::makeHighShelf(sampleRate, f, quality, g));

    return true;
}

//==============================================================================
template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Every channel of a glide holds the same values and only the first is
    // read, so the glides render a single channel.
    auto glideSpec = spec;
    glideSpec.numChannels = 1;

    for (auto* glide : {&frequency, &quality, &gain, &enabled})
        glide->prepare(glideSpec);

    coefficients.assign(std::max<size_t>(1, spec.maximumBlockSize), BiquadCoefficients{});
    reset();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::setParameters(float newFrequency, float newQuality, float newGain,
                                                      sFilterTypesEnum newType, bool bypass)
{
    frequency.setTargetValue(static_cast<double>(newFrequency));
    quality.setTargetValue(static_cast<double>(newQuality));
    gain.setTargetValue(static_cast<double>(newGain));
    enabled.setTargetValue(bypass ? 0.0 : 1.0);
    type = newType;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::update(size_t numSamples) noexcept
{
    jassert(numSamples <= coefficients.size());
    const auto count = static_cast<int>(std::min(numSamples, coefficients.size()));

    enabled.getNextBlock(count);
    const auto* f = frequency.getNextBlock(count).getChannelPointer(0);
    const auto* q = quality.getNextBlock(count).getChannelPointer(0);
    const auto* g = gain.getNextBlock(count).getChannelPointer(0);

    for (int i = 0; i < count; ++i)
        designNodeFilter(type, sampleRate, f[i], q[i], g[i], coefficients[static_cast<size_t>(i)]);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::process(const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept
{
    if (isTransparent())
    {
        reset();
        return;
    }

    if (!enabled.smoother.isSmoothing() && enabled.smoother.getCurrentValue() == 0.0)
        return;

    jassert(!coefficients.empty());
    if (coefficients.empty())
        return;

    // Blocks never exceed the prepared size; should one do so, it is filtered in
    // prepared-size pieces rather than past the end of the slots.
    const auto& block = context.getOutputBlock();
    const auto numSamples = block.getNumSamples();
    const auto capacity = coefficients.size();
    jassert(numSamples <= capacity);

    size_t start = 0;
    do
    {
        const auto length = std::min(capacity, numSamples - start);
        const auto perSample = isGliding();

        update(perSample ? length : 1);
        filter(block.getSubBlock(start, length), perSample);
        start += length;
    } while (start < numSamples);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::filter(const juce::dsp::AudioBlock<SampleType>& block, bool perSample) noexcept
{
    const auto numChannels = std::min(block.getNumChannels(), maximumChannels);
    jassert(block.getNumChannels() <= maximumChannels);
    const auto numSamples = block.getNumSamples();

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer(channel);
        auto s1 = state[channel][0];
        auto s2 = state[channel][1];

        const auto step = [&s1, &s2](const BiquadCoefficients& c, SampleType x) noexcept
        {
            const auto y = x * c.b0 + s1;
            s1 = x * c.b1 - y * c.a1 + s2;
            s2 = x * c.b2 - y * c.a2;
            return y;
        };

        if (perSample)
        {
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = step(coefficients[i], samples[i]);
        }
        else
        {
            // A local copy, so the coefficients stay in registers.
            const auto c = coefficients.front();
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = step(c, samples[i]);
        }

        snapToZero(s1);
        snapToZero(s2);
        state[channel][0] = s1;
        state[channel][1] = s2;
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::reset() noexcept
{
    for (auto& channelState : state)
        channelState[0] = channelState[1] = 0.0;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isGliding() const noexcept
{
    return frequency.smoother.isSmoothing() || quality.smoother.isSmoothing() || gain.smoother.isSmoothing() ||
           enabled.smoother.isSmoothing();
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isTransparent() const noexcept
{
    return isShelfOrPeak(type) && !gain.smoother.isSmoothing() && gain.smoother.getCurrentValue() == 1.0;
}

template class EqFilter<double, false>;
template class EqFilter<double, true>;

//==============================================================================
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
    if (!(sampleRate > 0.0) || !(frequency > 0.0f))
        return;

    const auto limited = [sampleRate](double f) { return limitBelowNyquist(f, sampleRate); };
    auto& first = *soloFilters[0].state;

    switch (typeIndex)
    {
        case 0:
        case 1:
            first = Designs::makeLowPass(sampleRate, limited(frequency));
            soloStages = 1;
            break;

        case 2:
        {
            if (!(quality > 0.0f))
                return;

            // A band of 1/Q octaves centred on the node frequency.
            const auto halfBand = std::pow(2.0f, 0.5f / quality);
            first = Designs::makeLowPass(sampleRate, limited(std::min(frequency * halfBand, 20000.0f)));
            *soloFilters[1].state = Designs::makeHighPass(sampleRate, limited(std::max(frequency / halfBand, 20.0f)));
            soloStages = 2;
            break;
        }

        case 3:
        case 4:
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
    const auto numChannels = std::min(block.getNumChannels(), static_cast<size_t>(soloSpec.numChannels));
    jassert(block.getNumChannels() <= numChannels);

    auto prepared = block.getSubsetChannelBlock(0, numChannels);
    const juce::dsp::ProcessContextReplacing<double> preparedContext(prepared);

    for (int stage = 0; stage < soloStages; ++stage)
        soloFilters[static_cast<size_t>(stage)].process(preparedContext);
}
} // namespace quorin::node_graph
