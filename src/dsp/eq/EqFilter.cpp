#include "dsp/eq/EqFilter.h"

#include "dsp/NyquistLimit.h"
#include "dsp/afw/LinearSmoothedBuffer.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// Shelves and peaks take the square root of the gain factor as the cookbook's A
// and divide by it: a factor of 0 would give infinite coefficients, so it is
// floored at -300 dB.
const double lowestGainFactor = juce::Decibels::decibelsToGain(-300.0, -301.0);

// The section for the prewarped cutoff `g`, damping `k` and output mix.
SvfCoefficients makeSection(double g, double k, double m0, double m1, double m2) noexcept
{
    SvfCoefficients c;
    c.a1 = 1.0 / (1.0 + g * (g + k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    c.m0 = m0;
    c.m1 = m1;
    c.m2 = m2;
    return c;
}

using Designs = juce::dsp::IIR::ArrayCoefficients<double>;

DirectFormCoefficients normalise(const std::array<double, 6>& design) noexcept
{
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0 ? 1.0 / a0 : 0.0;

    return {design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse, design[4] * a0Inverse,
            design[5] * a0Inverse};
}

double directFormStep(const DirectFormCoefficients& c, double x, double& s1, double& s2) noexcept
{
    const auto y = x * c.b0 + s1;
    s1 = x * c.b1 - y * c.a1 + s2;
    s2 = x * c.b2 - y * c.a2;
    return y;
}

// Integrator states under `section` from which its output, without further
// input, goes on as the direct-form state `states` under `directForm` would.
// Both have the same response, so matching the first two samples matches them
// all. A design that hides part of its state (a shelf or peak at exactly 0 dB,
// which the direct form still lets ring out) keeps nothing of it.
void convertToSectionStates(const DirectFormCoefficients& directForm, const SvfCoefficients& section,
                            double (&states)[2]) noexcept
{
    const auto y0 = states[0];
    const auto y1 = states[1] - directForm.a1 * states[0];

    const auto freeResponse = [&section](double ic1, double ic2, double& r0, double& r1)
    {
        r0 = svfStep(section, 0.0, ic1, ic2);
        r1 = svfStep(section, 0.0, ic1, ic2);
    };
    double p0, p1, q0, q1;
    freeResponse(1.0, 0.0, p0, p1);
    freeResponse(0.0, 1.0, q0, q1);

    const auto determinant = p0 * q1 - q0 * p1;
    const auto scale = std::max({std::abs(p0), std::abs(p1), std::abs(q0), std::abs(q1)});
    if (!(std::abs(determinant) > 1.0e-12 * scale * scale))
    {
        states[0] = states[1] = 0.0;
        return;
    }

    states[0] = (y0 * q1 - q0 * y1) / determinant;
    states[1] = (p0 * y1 - y0 * p1) / determinant;
}

bool isShelfOrPeak(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowShelf || type == sFilterTypesEnum::peak || type == sFilterTypesEnum::highShelf;
}

bool isPass(sFilterTypesEnum type) noexcept
{
    return type == sFilterTypesEnum::lowPass || type == sFilterTypesEnum::highPass;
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
                      SvfCoefficients& out) noexcept
{
    if (!(sampleRate > 0.0) || !(frequency > 0.0))
        return false;

    const auto f = limitBelowNyquist(frequency, sampleRate);

    // The Butterworth quality, 1/sqrt(2), is a damping of sqrt(2).
    if (type == sFilterTypesEnum::lowPass)
    {
        out = makeSection(std::tan(juce::MathConstants<double>::pi * f / sampleRate),
                          juce::MathConstants<double>::sqrt2, 0.0, 0.0, 1.0);
        return true;
    }

    if (type == sFilterTypesEnum::highPass)
    {
        const auto k = juce::MathConstants<double>::sqrt2;
        out = makeSection(std::tan(juce::MathConstants<double>::pi * f / sampleRate), k, 1.0, -k, -1.0);
        return true;
    }

    if (!isShelfOrPeak(type) || !(quality > 0.0))
        return false;

    const auto a = std::sqrt(std::max(gainFactor, lowestGainFactor));
    const auto g = std::tan(juce::MathConstants<double>::pi * std::max(f, 2.0) / sampleRate);
    const auto k = 1.0 / quality;

    if (type == sFilterTypesEnum::lowShelf)
        out = makeSection(g / std::sqrt(a), k, 1.0, k * (a - 1.0), a * a - 1.0);
    else if (type == sFilterTypesEnum::peak)
        out = makeSection(g, k / a, 1.0, k / a * (a * a - 1.0), 0.0);
    else
        out = makeSection(g * std::sqrt(a), k, a * a, k * (1.0 - a) * a, 1.0 - a * a);

    return true;
}

namespace
{
// The cookbook biquads the start-up glide runs, with the same limits as the sections.
bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      DirectFormCoefficients& out) noexcept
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
} // namespace

//==============================================================================
namespace
{
// Gains below -100 dB count as silence, as the banks' factors do.
constexpr double lowestDecibels = -100.0;

double decibelsOf(double gainFactor) noexcept
{
    return gainFactor > 0.0 ? std::max(20.0 * std::log10(gainFactor), lowestDecibels) : lowestDecibels;
}

double gainFactorOf(double decibels) noexcept
{
    return decibels > lowestDecibels ? std::pow(10.0, decibels / 20.0) : 0.0;
}

double logOf(double frequency) noexcept
{
    return frequency > 0.0 ? std::log(frequency) : 0.0;
}

// Default coefficients of either form are the identity.
template<typename Coefficients>
constexpr Coefficients identityOf{};
} // namespace

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::Settings::operator==(const Settings& other) const noexcept
{
    return frequency == other.frequency && quality == other.quality && gainFactor == other.gainFactor &&
           type == other.type && active == other.active;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // The ramp length every parameter glide of the plug-in uses.
    constexpr auto glideSeconds = afw::dsp::LinearSmoothedBuffer<double>::defaultRampSeconds;
    glideSteps = sampleRate > 0.0 ? static_cast<int>(std::floor(static_cast<double>(glideSeconds) * sampleRate)) : 0;
    for (auto* glide : {&logFrequency, &quality, &decibels, &wet, &outgoing.decibels})
        glide->reset(glideSteps);

    const auto slots = std::max<size_t>(1, spec.maximumBlockSize);
    coefficients.assign(slots, SvfCoefficients{});
    wets.assign(slots, 1.0);
    clearsState.assign(slots, 0);
    outgoingCoefficients.assign(slots, SvfCoefficients{});
    startupCoefficients.assign(slots, DirectFormCoefficients{});
    outgoingClears.assign(slots, 0);
    outgoing.active = false;
    outgoing.changesWaiting = false;

    jumpToRequested();
    reset();

    // Given no values before its first preparation, a new filter glides to the
    // first ones from zero, in Hz and in a linear factor.
    startupLaw = constructed && requested == Settings{};
    directFormState = startupLaw;
    constructed = false;
    if (startupLaw)
        for (auto* glide : {&logFrequency, &quality, &decibels})
            glide->setCurrentAndTargetValue(0.0);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::setParameters(float newFrequency, float newQuality, float newGain,
                                                      sFilterTypesEnum newType, bool bypass)
{
    const Settings next{static_cast<double>(newFrequency), static_cast<double>(newQuality),
                        static_cast<double>(newGain), newType, !bypass};
    if (next == requested && !outgoing.changesWaiting)
        return;

    requested = next;
    constructed = false;
    if (!(sampleRate > 0.0))
    {
        running = requested;
        return;
    }

    if (startupLaw)
    {
        if (!running.active && !next.active)
        {
            running = requested;
            return;
        }

        if (running.active || running == Settings{})
        {
            if (next.active && (next.type == running.type || running == Settings{}))
            {
                running = requested;
                wet.setCurrentAndTargetValue(1.0);
                logFrequency.setTargetValue(running.frequency);
                quality.setTargetValue(running.quality);
                decibels.setTargetValue(running.gainFactor);
                return;
            }
        }
        leaveStartupLaw();
    }

    retarget();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::leaveStartupLaw() noexcept
{
    leaveDirectForm();
    startupLaw = false;
    logFrequency.setCurrentAndTargetValue(logOf(std::max(logFrequency.getCurrentValue(), 1.0)));
    decibels.setCurrentAndTargetValue(decibelsOf(decibels.getCurrentValue()));
    quality.setCurrentAndTargetValue(quality.getCurrentValue());
    wet.setCurrentAndTargetValue(running.active ? 1.0 : 0.0);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::setDelays(int raiseDelaySamples, int fadeInDelaySamples) noexcept
{
    raiseDelay = std::max(0, raiseDelaySamples);
    fadeInDelay = std::max(0, fadeInDelaySamples);
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::switchesPassShape(const Settings& next) const noexcept
{
    // The start-up glide takes the first values its own way.
    if (startupLaw || phase == Phase::fadingOut || outgoing.active)
        return false;

    const auto typeSwitch =
        running.active && next.active && next.type != running.type && (isPass(running.type) || isPass(next.type));
    const auto passSwitchedOnOrOff = running.active != next.active && isPass(running.active ? running.type : next.type);
    return typeSwitch || passSwitchedOnOrOff;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::tradesShelfOrPeak(const Settings& next) const noexcept
{
    return running.active && next.active && next.type != running.type && isShelfOrPeak(running.type) &&
           isShelfOrPeak(next.type);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startOutgoing() noexcept
{
    // The old design goes on with its state where it stands; the new one starts from silence.
    outgoing.active = true;
    outgoing.type = running.type;
    outgoing.frequency = std::exp(logFrequency.getCurrentValue());
    outgoing.quality = quality.getCurrentValue();
    const auto fromDecibels = decibels.getCurrentValue();
    outgoing.decibels.setCurrentAndTargetValue(fromDecibels);
    outgoing.decibels.setTargetValue(0.0);
    outgoing.waitSamples = fromDecibels < 0.0 ? raiseDelay : 0;
    std::copy(&state[0][0], &state[0][0] + 2 * maximumChannels, &outgoing.state[0][0]);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::advanceOutgoing(size_t sample) noexcept
{
    outgoingClears[sample] = 0;
    if (!outgoing.active)
    {
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
        return;
    }

    outgoing.heardInBlock = true;
    if (outgoing.waitSamples > 0)
        --outgoing.waitSamples;
    else
        outgoing.decibels.getNextValue();

    if (outgoing.waitSamples == 0 && !outgoing.decibels.isSmoothing())
    {
        // At 0 dB the design is the identity: the section and its state drop out.
        outgoing.active = false;
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
        outgoingClears[sample] = 1;
        return;
    }

    if (!designNodeFilter(outgoing.type, sampleRate, outgoing.frequency, outgoing.quality,
                          gainFactorOf(outgoing.decibels.getCurrentValue()), outgoingCoefficients[sample]))
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::switchesPassShape(sFilterTypesEnum newType, bool bypass) const noexcept
{
    auto next = requested;
    next.type = newType;
    next.active = !bypass;
    return switchesPassShape(next);
}

template<typename SampleType, bool inverseBank>
FrozenEqNode EqFilter<SampleType, inverseBank>::freeze() const noexcept
{
    FrozenEqNode frozen;
    if (sampleRate > 0.0)
        designCurrent(frozen.design, frozen.wet);
    // A transparent shelf or peak at rest is skipped by process(), dry.
    if (!isGliding() && running.active && isTransparentAtRest())
        frozen.wet = 0.0;
    std::copy(&state[0][0], &state[0][0] + 2 * maximumChannels, &frozen.state[0][0]);
    if (directFormState)
    {
        DirectFormCoefficients directForm;
        double unusedWet;
        designCurrent(directForm, unusedWet);
        for (auto& channelState : frozen.state)
            convertToSectionStates(directForm, frozen.design, channelState);
    }
    return frozen;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::raisesGain(double targetDecibels) const noexcept
{
    return isShelfOrPeak(running.type) && targetDecibels > decibels.getCurrentValue();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::retarget() noexcept
{
    // Every change starts from the state in section form, under the design it ran under.
    leaveDirectForm();

    // A fade-out always ends at transparency; it then takes whatever was asked last.
    if (phase == Phase::fadingOut)
        return;

    outgoing.changesWaiting = outgoing.active;
    if (outgoing.active)
        return;

    if (tradesShelfOrPeak(requested))
    {
        startOutgoing();
        startFadeIn(fadeInDelay);
        return;
    }

    if (switchesPassShape(requested))
    {
        jumpToRequested();
        reset();
        return;
    }

    const auto sameShape = requested.active == running.active && (!requested.active || requested.type == running.type);

    if (!sameShape)
    {
        if (running.active)
            startFadeOut();
        else
            startFadeIn(0);
        return;
    }

    if (!running.active)
    {
        running = requested;
        return;
    }

    // A new glide that raises the gain waits; a target moving within a glide
    // just redirects it.
    if (!isGliding() && raisesGain(decibelsOf(requested.gainFactor)))
        waitSamples = raiseDelay;

    running = requested;
    glideTo(running);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::glideTo(const Settings& target) noexcept
{
    logFrequency.setTargetValue(logOf(target.frequency));
    quality.setTargetValue(target.quality);

    if (isShelfOrPeak(target.type))
        decibels.setTargetValue(decibelsOf(target.gainFactor));
    else
        decibels.setCurrentAndTargetValue(decibelsOf(target.gainFactor));
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startFadeOut() noexcept
{
    phase = Phase::fadingOut;
    waitSamples = 0;
    logFrequency.setCurrentAndTargetValue(logFrequency.getCurrentValue());
    quality.setCurrentAndTargetValue(quality.getCurrentValue());

    // A shelf or peak is transparent at 0 dB, a low- or high-pass only as its dry input.
    if (isShelfOrPeak(running.type))
    {
        if (raisesGain(0.0))
            waitSamples = raiseDelay;
        decibels.setTargetValue(0.0);
    }
    else
    {
        wet.setTargetValue(0.0);
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startFadeIn(int wait) noexcept
{
    running = requested;
    phase = Phase::fadingIn;
    clearRequested = true;
    logFrequency.setCurrentAndTargetValue(logOf(running.frequency));
    quality.setCurrentAndTargetValue(running.quality);

    const auto target = decibelsOf(running.gainFactor);
    if (isShelfOrPeak(running.type))
    {
        // From 0 dB and silence the new design starts out exactly transparent.
        wet.setCurrentAndTargetValue(1.0);
        decibels.setCurrentAndTargetValue(0.0);
        waitSamples = raisesGain(target) ? wait + raiseDelay : 0;
        decibels.setTargetValue(target);
    }
    else
    {
        // The filter runs unheard through the wait, so it fades in settled.
        decibels.setCurrentAndTargetValue(target);
        wet.setCurrentAndTargetValue(0.0);
        wet.setTargetValue(1.0);
        waitSamples = wait;
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::finishPhase() noexcept
{
    if (phase == Phase::fadingIn)
    {
        phase = Phase::steady;
        return;
    }

    // Faded out: the old design is transparent and its state is dropped.
    clearRequested = true;
    if (requested.active)
        startFadeIn(fadeInDelay);
    else
        jumpToRequested();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::jumpToRequested() noexcept
{
    running = requested;
    phase = Phase::steady;
    waitSamples = 0;
    logFrequency.setCurrentAndTargetValue(logOf(running.frequency));
    quality.setCurrentAndTargetValue(running.quality);
    decibels.setCurrentAndTargetValue(decibelsOf(running.gainFactor));
    wet.setCurrentAndTargetValue(running.active ? 1.0 : 0.0);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::advance() noexcept
{
    if (waitSamples > 0)
    {
        --waitSamples;
        return;
    }

    for (auto* glide : {&logFrequency, &quality, &decibels, &wet})
        glide->getNextValue();

    if (startupLaw && !logFrequency.isSmoothing() && !quality.isSmoothing() && !decibels.isSmoothing())
    {
        jumpToRequested();
        startupLaw = false;
        return;
    }

    if (phase != Phase::steady && !logFrequency.isSmoothing() && !quality.isSmoothing() && !decibels.isSmoothing() &&
        !wet.isSmoothing())
        finishPhase();
}

template<typename SampleType, bool inverseBank>
template<typename Coefficients>
void EqFilter<SampleType, inverseBank>::designCurrent(Coefficients& out, double& wetShare) const noexcept
{
    wetShare = wet.getCurrentValue();
    if (!running.active && phase == Phase::steady)
    {
        out = identityOf<Coefficients>;
        wetShare = 0.0;
        return;
    }

    // Once everything has arrived, the settings themselves, as at rest.
    if (!isGliding())
    {
        if (!designNodeFilter(running.type, sampleRate, running.frequency, running.quality, running.gainFactor, out))
            out = identityOf<Coefficients>;
        wetShare = 1.0;
        return;
    }

    const auto frequency = startupLaw ? logFrequency.getCurrentValue() : std::exp(logFrequency.getCurrentValue());
    const auto gainFactor = startupLaw ? decibels.getCurrentValue() : gainFactorOf(decibels.getCurrentValue());
    if (!designNodeFilter(running.type, sampleRate, frequency, quality.getCurrentValue(), gainFactor, out))
        out = identityOf<Coefficients>;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::leaveDirectForm() noexcept
{
    if (!directFormState)
        return;

    // The designs the state last ran under, in both forms.
    DirectFormCoefficients directForm;
    SvfCoefficients section;
    double unusedWet;
    designCurrent(directForm, unusedWet);
    designCurrent(section, unusedWet);
    for (auto& channelState : state)
        convertToSectionStates(directForm, section, channelState);
    directFormState = false;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::update(size_t numSamples) noexcept
{
    jassert(numSamples <= coefficients.size());
    const auto count = std::min(numSamples, coefficients.size());

    outgoing.heardInBlock = false;
    for (size_t i = 0; i < count; ++i)
    {
        advanceOutgoing(i);
        advance();
        clearsState[i] = clearRequested ? 1 : 0;
        clearRequested = false;
        if (directFormState)
            designCurrent(startupCoefficients[i], wets[i]);
        else
            designCurrent(coefficients[i], wets[i]);
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::process(const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept
{
    jassert(!coefficients.empty());
    if (coefficients.empty())
        return;

    const auto& block = context.getOutputBlock();

    if (!startupLaw)
        leaveDirectForm();

    // A change that waited for an outgoing design starts with a block.
    if (outgoing.changesWaiting && !outgoing.active)
        retarget();

    if (!isGliding())
    {
        if (!running.active || isTransparentAtRest())
        {
            reset();
            return;
        }

        designNodeFilter(running.type, sampleRate, running.frequency, running.quality, running.gainFactor,
                         coefficients.front());
        filter(block, false);
        return;
    }

    // Blocks never exceed the prepared size; should one do so, it is filtered in
    // prepared-size pieces rather than past the end of the slots.
    const auto numSamples = block.getNumSamples();
    const auto capacity = coefficients.size();
    jassert(numSamples <= capacity);

    size_t start = 0;
    do
    {
        const auto length = std::min(capacity, numSamples - start);
        update(length);
        filter(block.getSubBlock(start, length), true);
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

        if (perSample)
        {
            if (outgoing.heardInBlock)
            {
                auto& o = outgoing.state[channel];
                for (size_t i = 0; i < numSamples; ++i)
                {
                    if (outgoingClears[i] != 0)
                        o[0] = o[1] = 0.0;
                    samples[i] = svfStep(outgoingCoefficients[i], samples[i], o[0], o[1]);
                }
                snapToZero(o[0]);
                snapToZero(o[1]);
            }

            for (size_t i = 0; i < numSamples; ++i)
            {
                if (clearsState[i] != 0)
                    s1 = s2 = 0.0;

                const auto x = samples[i];
                const auto y = directFormState ? directFormStep(startupCoefficients[i], x, s1, s2)
                                               : svfStep(coefficients[i], x, s1, s2);
                const auto w = wets[i];
                samples[i] = w == 1.0 ? y : x + w * (y - x);
            }
        }
        else
        {
            // A local copy, so the coefficients stay in registers.
            const auto c = coefficients.front();
            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = svfStep(c, samples[i], s1, s2);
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
    for (auto* states : {&state, &outgoing.state})
        for (auto& channelState : *states)
            channelState[0] = channelState[1] = 0.0;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isGliding() const noexcept
{
    return startupLaw || outgoing.active || outgoing.changesWaiting || phase != Phase::steady || waitSamples > 0 ||
           logFrequency.isSmoothing() || quality.isSmoothing() || decibels.isSmoothing() || wet.isSmoothing();
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isTransparentAtRest() const noexcept
{
    return isShelfOrPeak(running.type) && running.gainFactor == 1.0;
}

void FrozenEqNode::process(const juce::dsp::AudioBlock<double>& block) noexcept
{
    if (wet == 0.0)
        return;

    const auto numChannels = std::min(block.getNumChannels(), maximumChannels);
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer(channel);
        auto& s = state[channel];
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto x = samples[i];
            const auto y = svfStep(design, x, s[0], s[1]);
            samples[i] = wet == 1.0 ? y : x + wet * (y - x);
        }
    }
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
