#include "dsp/modules/Color.h"

#include "dsp/afw/LanePair.h"
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "dsp/afw/TptSection.h"
#include "dsp/audiodev/FilterIIR.h"

#include <algorithm>
#include <cmath>

namespace
{
using AudioDev::FilterIIR::BiquadRBJ;

// The equaliser's glide time, so that Color and the equaliser move together.
constexpr double glideSeconds = afw::dsp::LinearSmoothedBuffer<double>::defaultRampSeconds;

// The cookbook's A is 10^(dB / 40); its square root is e^(dB x this).
const double rootOfAPerDecibel = std::log(10.0) / 80.0;
} // namespace

Color::Color() = default;

void Color::setColor(double newColor) noexcept
{
    color = newColor;
    redesign();
}

void Color::setMix(double newMix) noexcept
{
    mix = newMix;
    redesign();
}

void Color::prepare(double sampleRate) noexcept
{
    lowShelf.prepare(sampleRate);
    highShelf.prepare(sampleRate);
}

void Color::process(juce::dsp::AudioBlock<double>& block) noexcept
{
    lowShelf.process(block);
    highShelf.process(block);
}

void Color::redesign() noexcept
{
    const double boostDb = std::abs(color) * mix * maximumBoostDb;
    const bool towardsHighs = color >= 0.0;
    lowShelf.setGain(towardsHighs ? 0.0 : boostDb);
    highShelf.setGain(towardsHighs ? boostDb : 0.0);
}

Color::Shelf::Shelf(Side shelfSide) noexcept
    : side(shelfSide)
{
    prepare(44100.0);
}

void Color::Shelf::setGain(double dB) noexcept
{
    if (heardSincePrepare)
        decibels.setTargetValue(dB);
    else
        decibels.setCurrentAndTargetValue(dB);
}

void Color::Shelf::prepare(double sampleRate) noexcept
{
    prewarpedFrequency = std::tan(BiquadRBJ::designAngle(shelfFrequency, sampleRate) / 2.0);
    damping = 1.0 / BiquadRBJ::shelfDesignQuality(shelfQuality);
    decibels.reset(sampleRate, glideSeconds);
    heardSincePrepare = false;
    states = {};
}

void Color::Shelf::process(juce::dsp::AudioBlock<double>& block) noexcept
{
    // A glide runs to the sample it arrives at, and the shelf rests from the next one on, however
    // the blocks are cut: the samples after it meet the resting shelf (and a flat one its cleared
    // state) at the same sample every time.
    auto resting = block;
    if (decibels.isSmoothing())
        resting = block.getSubBlock(run<true>(block));
    if (resting.getNumSamples() > 0)
    {
        if (decibels.getTargetValue() != 0.0)
            run<false>(resting);
        else
            passFlat(resting);
    }
    heardSincePrepare = true;
}

void Color::Shelf::passFlat(juce::dsp::AudioBlock<double>& block) noexcept
{
    states = {};
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        auto* samples = block.getChannelPointer(ch);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = AudioDev::FilterIIR::flushDenormal(samples[i]);
    }
}

// The cookbook shelf as the bilinear transform of its analogue prototype,
// prewarped at the shelf frequency: the section's cutoff sits at the shelf
// frequency over (low) or times (high) the square root of A, and its outputs
// mix to (s^2 + kA s + A^2) / (s^2 + k s + 1) for the low shelf and
// (A^2 s^2 + kA s + 1) / (s^2 + k s + 1) for the high one.
Color::Shelf::Section Color::Shelf::designFor(double dB) const noexcept
{
    const auto rootOfA = std::exp(dB * rootOfAPerDecibel);
    const auto a = rootOfA * rootOfA;

    Section section;
    section.g = side == Side::low ? prewarpedFrequency / rootOfA : prewarpedFrequency * rootOfA;
    section.h = 1.0 / (1.0 + damping * section.g + section.g * section.g);
    if (side == Side::low)
    {
        section.inputMix = 1.0;
        section.bandPassMix = damping * (a - 1.0);
        section.lowPassMix = a * a - 1.0;
    }
    else
    {
        section.inputMix = a * a;
        section.bandPassMix = damping * a * (1.0 - a);
        section.lowPassMix = 1.0 - a * a;
    }
    return section;
}

template<bool gliding>
size_t Color::Shelf::run(juce::dsp::AudioBlock<double>& block) noexcept
{
    using AudioDev::FilterIIR::flushDenormal;

    // The mix before the flush, for one channel or, as the lanes of a pair, two.
    const auto mixStep = [k = damping](const Section& c, auto& s1, auto& s2, auto x)
    {
        const auto outputs = afw::dsp::tptStep(c.g, k, c.h, s1, s2, x);
        return c.inputMix * x + c.bandPassMix * outputs.bandPass + c.lowPassMix * outputs.lowPass;
    };
    const auto step = [&mixStep](const Section& c, double& s1, double& s2, double x)
    { return flushDenormal(mixStep(c, s1, s2, x)); };

    const auto numChannels = std::min(block.getNumChannels(), states.size());
    auto numSamples = block.getNumSamples();
    if constexpr (gliding)
    {
        // Samples outer, channels inner: one design per sample serves both.
        auto running = states;
        for (size_t i = 0; i < numSamples; ++i)
        {
            if (!decibels.isSmoothing())
            {
                numSamples = i;
                break;
            }
            const auto section = designFor(decibels.getNextValue());
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                auto* samples = block.getChannelPointer(ch);
                samples[i] = step(section, running[ch][0], running[ch][1], samples[i]);
            }
        }
        states = running;
    }
    else if (numChannels == 2)
    {
        // Both channels as the lanes of one pair, each taking the steps it takes alone.
        const auto section = designFor(decibels.getTargetValue());
        auto* left = block.getChannelPointer(0);
        auto* right = block.getChannelPointer(1);
        auto s1 = afw::dsp::pairOf(states[0][0], states[1][0]);
        auto s2 = afw::dsp::pairOf(states[0][1], states[1][1]);
        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto y = mixStep(section, s1, s2, afw::dsp::pairOf(left[i], right[i]));
            left[i] = flushDenormal(y[0]);
            right[i] = flushDenormal(y[1]);
        }
        states[0] = {s1[0], s2[0]};
        states[1] = {s1[1], s2[1]};
    }
    else
    {
        const auto section = designFor(decibels.getTargetValue());
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            // The states in locals, so that they stay in registers over the run.
            auto s1 = states[ch][0];
            auto s2 = states[ch][1];
            auto* samples = block.getChannelPointer(ch);
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = step(section, s1, s2, samples[i]);
            states[ch] = {s1, s2};
        }
    }

    // A state that has died away ends at zero rather than in denormal numbers.
    for (auto& channelStates : states)
        for (auto& state : channelStates)
            state = flushDenormal(state);
    return numSamples;
}
