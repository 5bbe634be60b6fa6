/*
 * Runs one EQ node as a filter section whose design follows its settings smoothly. setParameters
 * and jumpTo record a request. retarget picks how to reach it: a glide, a fade out then in, an
 * outgoing copy of the old design fading against the new one, or a hard jump. process() then
 * advances the glides per sample, makes designs a slice at a time and filters in place. A filter
 * given no values before its first prepare glides from zero in Hz and linear gain, with its state
 * in direct form until it leaves that law. freeze() and course() hand out the node's designs and
 * course.
 */
#include "dsp/eq/EqFilter.h"

#include "dsp/Invariant.h"
#include "dsp/afw/LanePair.h"
#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace quorin::node_graph
{
namespace
{
double logOf(double frequency) noexcept
{
    // Non-positive frequencies map to 0 instead of a NaN or minus infinity, so a setting of 0 Hz
    // still gives a finite glide target.
    return frequency > 0.0 ? std::log(frequency) : 0.0;
}

// Default coefficients of either form are the identity.
template<typename Coefficients>
constexpr Coefficients identityOf{};

using afw::dsp::DoublePair;
} // namespace

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::Settings::operator==(const Settings& other) const noexcept
{
    // Exact comparison of all five fields; setParameters uses it to drop repeated requests.
    return frequency == other.frequency && quality == other.quality && gainFactor == other.gainFactor &&
           type == other.type && active == other.active;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // Glide lengths depend on the sample rate, so each preparation resets every glide, the
    // outgoing section's gain included.
    glideSteps = glideSamples(sampleRate);
    for (auto* glide : {&logFrequency, &quality, &decibels, &wet, &outgoing.decibels})
        glide->reset(glideSteps);

    outgoing.active = false;
    outgoing.changesWaiting = false;

    // Any fade or outgoing design from before is dropped: the node lands on the requested settings
    // with zeroed state and reports a change.
    jumpToRequested();
    reset();
    changed = true;

    // Given no values before its first preparation, a new filter glides to the
    // first ones from zero, in Hz and in a linear factor.
    startupLaw = constructed && requested == Settings{};
    // Under the start-up law the state runs in direct form, and logFrequency and decibels hold Hz
    // and a linear gain factor instead of a log-frequency and decibels.
    directFormState = startupLaw;
    startupGlideBegun = false;
    // Only a preparation before any setParameters or jumpTo can enter the start-up law, since both
    // clear constructed.
    constructed = false;
    if (startupLaw)
        for (auto* glide : {&logFrequency, &quality, &decibels})
            glide->setCurrentAndTargetValue(0.0);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::setParameters(float newFrequency, float newQuality, float newGain,
                                                      sFilterTypesEnum newType, bool bypass)
{
    // bypass is stored inverted, as active.
    const Settings next{static_cast<double>(newFrequency), static_cast<double>(newQuality),
                        static_cast<double>(newGain), newType, !bypass};
    // A repeat of the current request is ignored, unless a change is still waiting for an outgoing
    // design, in which case it goes on to retarget again.
    if (next == requested && !outgoing.changesWaiting)
        return;

    requested = next;
    constructed = false;
    changed = true;
    // Before prepare there is nothing to glide: the request simply becomes the running settings.
    if (!(sampleRate > 0.0))
    {
        running = requested;
        return;
    }

    // The start-up glide takes the values given before it began. Once it runs, a
    // change leaves it for the glide every change takes: a glide that kept
    // being redirected in its own law would never come to rest, and its
    // course could not be told to the second bank.
    if (startupLaw && startupGlideBegun)
        leaveStartupLaw();

    if (startupLaw)
    {
        // Off before and after: nothing is heard, so the values are just recorded.
        if (!running.active && !next.active)
        {
            running = requested;
            return;
        }

        // From the all-zero start, or an active node keeping its type, the glide is just re-aimed
        // at the new values in Hz and linear gain, with wet fully on.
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
        // Any other change, such as a type switch or switching off, leaves the start-up law and
        // goes through retarget like a later change.
        leaveStartupLaw();
    }

    retarget();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::leaveStartupLaw() noexcept
{
    // The state is converted first, while designCurrent still reads the glides in the start-up
    // law's Hz and linear factor.
    leaveDirectForm();
    startupLaw = false;
    // Each glide stops where it stands and is re-expressed in the normal law, ready for retarget
    // to aim it anew: Hz to its log, at least 1 Hz so the log is not negative, and the linear
    // factor to decibels. A glide at 1000 Hz becomes a log-frequency of about 6.91.
    logFrequency.setCurrentAndTargetValue(logOf(std::max(logFrequency.getCurrentValue(), 1.0)));
    decibels.setCurrentAndTargetValue(decibelsOf(decibels.getCurrentValue()));
    quality.setCurrentAndTargetValue(quality.getCurrentValue());
    // wet stops fully on or off to match the running on state, dropping any fade.
    wet.setCurrentAndTargetValue(running.active ? 1.0 : 0.0);
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::switchesPassShape(const Settings& next) const noexcept
{
    // The start-up glide takes the first values its own way.
    if (startupLaw || phase == Phase::fadingOut || outgoing.active)
        return false;

    // A running high-pass asked to become a peak, or a peak asked to become a low-pass, is a type
    // switch.
    const auto typeSwitch =
        running.active && next.active && next.type != running.type && (isPass(running.type) || isPass(next.type));
    // Only the type that is on counts: a low-pass switched off or on counts, a peak switched off
    // or on does not.
    const auto passSwitchedOnOrOff = running.active != next.active && isPass(running.active ? running.type : next.type);
    return typeSwitch || passSwitchedOnOrOff;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::tradesShelfOrPeak(const Settings& next) const noexcept
{
    // Both ends must be shelves or peaks, which are transparent at 0 dB, so each can fade as its
    // own section in series.
    return running.active && next.active && next.type != running.type && isShelfOrPeak(running.type) &&
           isShelfOrPeak(next.type);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startOutgoing() noexcept
{
    // The old design goes on with its state where it stands; the new one starts from silence.
    outgoing.active = true;
    // The outgoing section keeps the type, frequency and quality as currently heard; only its gain
    // glides, from the current decibels to 0 dB.
    outgoing.type = running.type;
    outgoing.frequency = std::exp(logFrequency.getCurrentValue());
    outgoing.quality = quality.getCurrentValue();
    const auto fromDecibels = decibels.getCurrentValue();
    outgoing.decibels.setCurrentAndTargetValue(fromDecibels);
    outgoing.decibels.setTargetValue(0.0);
    // Two state values per channel are copied. The main state is zeroed at the next sample by the
    // clearRequested that startFadeIn sets.
    std::copy(&state[0][0], &state[0][0] + 2 * maximumChannels, &outgoing.state[0][0]);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::advanceOutgoing(size_t sample) noexcept
{
    // Reset each sample, so filter() zeroes the outgoing state only at the sample where that
    // section ended.
    outgoingClears[sample] = 0;
    if (!outgoing.active)
    {
        // Identity coefficients keep every slot of the per-sample array defined even with no
        // outgoing section.
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
        return;
    }

    // Tells filter() to run the outgoing section over this slice.
    outgoing.heardInBlock = true;
    outgoing.decibels.getNextValue();

    // Once the gain has reached 0 dB, the section is dropped and its state is flagged for clearing
    // at this sample, so a later outgoing section starts from silence.
    if (!outgoing.decibels.isSmoothing())
    {
        // At 0 dB the design is the identity: the section and its state drop out.
        outgoing.active = false;
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
        outgoingClears[sample] = 1;
        return;
    }

    // A failed design leaves this sample at identity instead of stale coefficients.
    if (!designGliding(outgoing.type, outgoing.frequency, outgoing.quality, outgoing.decibels.getCurrentValue(),
                       outgoingCoefficients[sample]))
        outgoingCoefficients[sample] = identityOf<SvfCoefficients>;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::switchesPassShape(sFilterTypesEnum newType, bool bypass) const noexcept
{
    // Tests a type and bypass change against the latest request, keeping its frequency, quality
    // and gain, without changing anything.
    auto next = requested;
    next.type = newType;
    next.active = !bypass;
    return switchesPassShape(next);
}

template<typename SampleType, bool inverseBank>
FrozenEqNode EqFilter<SampleType, inverseBank>::freeze() const noexcept
{
    FrozenEqNode frozen;
    // Unprepared, no design is made for the frozen node.
    if (sampleRate > 0.0)
        designCurrent(frozen.design, frozen.wet);
    // A transparent shelf or peak at rest is skipped by process(), dry.
    if (!isGliding() && running.active && isTransparentAtRest())
        frozen.wet = 0.0;
    std::copy(&state[0][0], &state[0][0] + 2 * maximumChannels, &frozen.state[0][0]);
    // A state held in direct form is converted per channel into the section form of the frozen
    // design, so the frozen node can run it as a section.
    if (directFormState)
    {
        DirectFormCoefficients directForm;
        double unusedWet;
        designCurrent(directForm, unusedWet);
        for (auto& channelState : frozen.state)
            convertToSectionStates(directForm, frozen.design, channelState);
    }

    // An outgoing section is frozen too, with its own design and state, but only if it is active
    // and its design succeeds.
    frozen.hasLeaving = outgoing.active && sampleRate > 0.0 &&
                        designGliding(outgoing.type, outgoing.frequency, outgoing.quality,
                                      outgoing.decibels.getCurrentValue(), frozen.leavingDesign);
    if (frozen.hasLeaving)
        std::copy(&outgoing.state[0][0], &outgoing.state[0][0] + 2 * maximumChannels, &frozen.leavingState[0][0]);
    return frozen;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::jumpTo(float newFrequency, float newQuality, float newGain,
                                               sFilterTypesEnum newType, bool bypass) noexcept
{
    // Unlike setParameters, nothing here glides: the request takes effect at once.
    requested = {static_cast<double>(newFrequency), static_cast<double>(newQuality), static_cast<double>(newGain),
                 newType, !bypass};
    constructed = false;
    changed = true;
    if (!(sampleRate > 0.0))
    {
        running = requested;
        return;
    }

    // State is brought into section form before the settings change, because the conversion reads
    // the running design.
    if (startupLaw)
        leaveStartupLaw();
    leaveDirectForm();

    // Any outgoing section and any waiting change are dropped, together with the outgoing state.
    outgoing.active = false;
    outgoing.changesWaiting = false;
    for (auto& channelState : outgoing.state)
        channelState[0] = channelState[1] = 0.0;

    // Computed before jumpToRequested overwrites running. A new type or a change of on state
    // zeroes the state. The same shape keeps it, so a jump in frequency or gain carries the
    // filter's memory over.
    const auto newShape = requested.type != running.type || requested.active != running.active;
    jumpToRequested();
    if (newShape)
        for (auto& channelState : state)
            channelState[0] = channelState[1] = 0.0;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::retarget() noexcept
{
    // Every change starts from the state in section form, under the design it ran under.
    leaveDirectForm();

    // A fade-out always ends at transparency; it then takes whatever was asked last.
    if (phase == Phase::fadingOut)
        return;

    // While an outgoing section is still fading, the change waits; startBlock calls retarget again
    // once that section is done.
    outgoing.changesWaiting = outgoing.active;
    if (outgoing.active)
        return;

    // Shelf or peak to another shelf or peak: the old design fades to 0 dB as the outgoing section
    // while the new one fades in from 0 dB, both at once.
    if (tradesShelfOrPeak(requested))
    {
        startOutgoing();
        startFadeIn();
        return;
    }

    // A change of pass shape is not faded by the node: it jumps to the request with its state
    // cleared.
    if (switchesPassShape(requested))
    {
        jumpToRequested();
        reset();
        return;
    }

    // Same shape means both off, or both on with the same type.
    const auto sameShape = requested.active == running.active && (!requested.active || requested.type == running.type);

    // Switched on or off: an on node fades out first and finishPhase then applies whatever was
    // requested; an off node fades in.
    if (!sameShape)
    {
        if (running.active)
            startFadeOut();
        else
            startFadeIn();
        return;
    }

    // Off before and after: nothing is heard, so the settings are taken as they are.
    if (!running.active)
    {
        running = requested;
        return;
    }

    // A target moving within a glide just redirects it.
    running = requested;
    glideTo(running);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::glideTo(const Settings& target) noexcept
{
    // Frequency glides as its logarithm, so leaveStartupLaw and startOutgoing convert with log and
    // exp.
    logFrequency.setTargetValue(logOf(target.frequency));
    quality.setTargetValue(target.quality);

    // Only a shelf or peak glides its gain; for other types the gain jumps straight to the target.
    if (isShelfOrPeak(target.type))
        decibels.setTargetValue(decibelsOf(target.gainFactor));
    else
        decibels.setCurrentAndTargetValue(decibelsOf(target.gainFactor));
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startFadeOut() noexcept
{
    // Frequency and quality stop where they are, so only the gain or the wet share fades.
    phase = Phase::fadingOut;
    logFrequency.setCurrentAndTargetValue(logFrequency.getCurrentValue());
    quality.setCurrentAndTargetValue(quality.getCurrentValue());

    // A shelf or peak is transparent at 0 dB, a low- or high-pass only as its dry input.
    if (isShelfOrPeak(running.type))
        decibels.setTargetValue(0.0);
    else
    {
        wet.setTargetValue(0.0);
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::startFadeIn() noexcept
{
    // The request becomes the running settings at once. Frequency and quality are set outright,
    // since the fade starts from no effect.
    running = requested;
    phase = Phase::fadingIn;
    // The state is zeroed at the next sample, so the new design starts from silence.
    clearRequested = true;
    logFrequency.setCurrentAndTargetValue(logOf(running.frequency));
    quality.setCurrentAndTargetValue(running.quality);

    const auto target = decibelsOf(running.gainFactor);
    if (isShelfOrPeak(running.type))
    {
        // From 0 dB and silence the new design starts out exactly transparent.
        wet.setCurrentAndTargetValue(1.0);
        decibels.setCurrentAndTargetValue(0.0);
        decibels.setTargetValue(target);
    }
    else
    {
        // A pass shape has no transparent gain, so its gain is set outright and its wet share
        // fades from dry to fully filtered.
        decibels.setCurrentAndTargetValue(target);
        wet.setCurrentAndTargetValue(0.0);
        wet.setTargetValue(1.0);
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::finishPhase() noexcept
{
    // A fade-in ends in the steady phase at the running settings.
    if (phase == Phase::fadingIn)
    {
        phase = Phase::steady;
        return;
    }

    // Faded out: the old design is transparent and its state is dropped.
    clearRequested = true;
    // The request, which may have changed during the fade-out, fades in if it is on and is simply
    // taken if it is off.
    if (requested.active)
        startFadeIn();
    else
        jumpToRequested();
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::jumpToRequested() noexcept
{
    // Every glide stops at the running values, in log-frequency and decibels; wet is 1 when on and
    // 0 when off.
    running = requested;
    phase = Phase::steady;
    logFrequency.setCurrentAndTargetValue(logOf(running.frequency));
    quality.setCurrentAndTargetValue(running.quality);
    decibels.setCurrentAndTargetValue(decibelsOf(running.gainFactor));
    wet.setCurrentAndTargetValue(running.active ? 1.0 : 0.0);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::advance() noexcept
{
    // Called once per sample from update(): each glide takes one step.
    for (auto* glide : {&logFrequency, &quality, &decibels, &wet})
        glide->getNextValue();
    // After the first sample of the start-up glide, setParameters leaves that law instead of
    // redirecting it.
    startupGlideBegun = startupLaw;

    // The start-up glide ends when frequency, quality and gain arrive, and jumpToRequested
    // re-expresses them in log and decibels. The state stays in direct form until the next
    // startBlock converts it.
    if (startupLaw && !logFrequency.isSmoothing() && !quality.isSmoothing() && !decibels.isSmoothing())
    {
        jumpToRequested();
        startupLaw = false;
        return;
    }

    // A fade finishes only when every glide, wet included, has arrived.
    if (phase != Phase::steady && !logFrequency.isSmoothing() && !quality.isSmoothing() && !decibels.isSmoothing() &&
        !wet.isSmoothing())
        finishPhase();
}

template<typename SampleType, bool inverseBank>
template<typename Coefficients>
void EqFilter<SampleType, inverseBank>::designCurrent(Coefficients& out, double& wetShare) const noexcept
{
    wetShare = wet.getCurrentValue();
    // An off node in the steady phase passes dry: identity coefficients and a wet share of 0.
    if (!running.active && phase == Phase::steady)
    {
        out = identityOf<Coefficients>;
        wetShare = 0.0;
        return;
    }

    // Once everything has arrived, the settings themselves, as at rest.
    if (!isGliding())
    {
        // At rest the design uses the exact settings and linear gain factor, not the glides'
        // values.
        if (!designSection(running.type, running.frequency, running.quality, running.gainFactor, out))
            out = identityOf<Coefficients>;
        wetShare = 1.0;
        return;
    }

    // Under the start-up law logFrequency already holds Hz.
    const auto frequency = startupLaw ? logFrequency.getCurrentValue() : frequencyOfLog(logFrequency.getCurrentValue());
    // The start-up glide runs in a linear factor.
    const auto designed =
        startupLaw ? designSection(running.type, frequency, quality.getCurrentValue(), decibels.getCurrentValue(), out)
                   : designGliding(running.type, frequency, quality.getCurrentValue(), decibels.getCurrentValue(), out);
    // A failed design falls back to identity but keeps the wet share.
    if (!designed)
        out = identityOf<Coefficients>;
}

template<typename SampleType, bool inverseBank>
double EqFilter<SampleType, inverseBank>::frequencyOfLog(double logValue) const noexcept
{
    // exp is recomputed only when the log value changes, so a held frequency costs one exp per
    // change rather than one per sample. The negated equality also recomputes when either value is
    // NaN.
    if (!(logValue == lastLogFrequency))
    {
        lastLogFrequency = logValue;
        lastFrequency = std::exp(logValue);
    }
    return lastFrequency;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::designSection(sFilterTypesEnum type, double frequency, double q,
                                                      double gainFactor, SvfCoefficients& out) const noexcept
{
    // The section form passes prewarps to the design; the direct-form overload below does not.
    return designNodeFilter(type, sampleRate, frequency, q, gainFactor, out, prewarps);
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::designSection(sFilterTypesEnum type, double frequency, double q,
                                                      double gainFactor, DirectFormCoefficients& out) const noexcept
{
    return designNodeFilter(type, sampleRate, frequency, q, gainFactor, out);
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::designGliding(sFilterTypesEnum type, double frequency, double q,
                                                      double gainDecibels, SvfCoefficients& out) const noexcept
{
    // Gliding designs take decibels; the direct-form overload converts them with
    // sectionGainFactorOf and designs as at rest.
    return designGlidingSection(type, sampleRate, frequency, q, gainDecibels, out, prewarps);
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::designGliding(sFilterTypesEnum type, double frequency, double q,
                                                      double gainDecibels, DirectFormCoefficients& out) const noexcept
{
    return designSection(type, frequency, q, sectionGainFactorOf(gainDecibels), out);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::leaveDirectForm() noexcept
{
    // directFormState is set only by prepare under the start-up law; otherwise there is nothing to
    // convert.
    if (!directFormState)
        return;

    // The designs the state last ran under, in both forms.
    DirectFormCoefficients directForm;
    SvfCoefficients section;
    double unusedWet;
    // Both designs come from the same glide values, so each channel's state is mapped between two
    // forms of one filter. This must run before the settings or glides move.
    designCurrent(directForm, unusedWet);
    designCurrent(section, unusedWet);
    for (auto& channelState : state)
        convertToSectionStates(directForm, section, channelState);
    directFormState = false;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::update(size_t numSamples) noexcept
{
    // Designs are made a slice at a time, into room for one slice.
    VORNALT_INVARIANT(numSamples <= sliceLength);
    // The clamp keeps the per-sample arrays in range.
    const auto count = std::min(numSamples, sliceLength);

    // filter() runs the outgoing section over a slice only if advanceOutgoing found it active
    // there.
    outgoing.heardInBlock = false;
    for (size_t i = 0; i < count; ++i)
    {
        // The outgoing section steps first, then the main glides. A clear requested in this step,
        // by a fade-in or an ended fade-out, applies to this sample's state before it is filtered.
        advanceOutgoing(i);
        advance();
        clearsState[i] = clearRequested ? 1 : 0;
        clearRequested = false;
        // Designs go to whichever array matches the state's current form.
        if (directFormState)
            designCurrent(startupCoefficients[i], wets[i]);
        else
            designCurrent(coefficients[i], wets[i]);
    }
}

template<typename SampleType, bool inverseBank>
typename EqFilter<SampleType, inverseBank>::BlockRole EqFilter<SampleType, inverseBank>::startBlock() noexcept
{
    jassert(sampleRate > 0.0);
    // Unprepared, the block passes untouched.
    if (!(sampleRate > 0.0))
        return BlockRole::passes;

    // Converts state left in direct form by a start-up glide that ended during the last block.
    if (!startupLaw)
        leaveDirectForm();

    // A change that waited for an outgoing design starts with a block.
    if (outgoing.changesWaiting && !outgoing.active)
        retarget();

    // moves calls for per-sample designs, rests for a single design, and passes skips the node.
    if (isGliding())
        return BlockRole::moves;

    // An off node, or a shelf or peak at unity gain, is skipped with its state zeroed, so it
    // restarts from silence when it is next heard.
    if (!running.active || isTransparentAtRest())
    {
        reset();
        return BlockRole::passes;
    }

    // designAtRest writes the first slot, which run() and runRestingPairs read for a resting
    // block.
    designAtRest(coefficients.front());
    return BlockRole::rests;
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::process(const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept
{
    // Picks the role, making any resting design, before anything is filtered.
    const auto role = startBlock();
    if (role != BlockRole::passes)
        run(context.getOutputBlock(), role);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::run(const juce::dsp::AudioBlock<SampleType>& block, BlockRole role) noexcept
{
    if (role == BlockRole::passes)
        return;
    if (role == BlockRole::rests)
    {
        filter(block, false);
        return;
    }

    // The designs are made a slice at a time.
    const auto numSamples = block.getNumSamples();
    size_t start = 0;
    // A do-while runs at least once. If sliceLength were 64, a 150-sample block would be filtered
    // as 64, 64 and 22 samples, each after its own designs.
    do
    {
        const auto length = std::min(sliceLength, numSamples - start);
        update(length);
        filter(block.getSubBlock(start, length), true);
        start += length;
    } while (start < numSamples);
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::designAtRest(SvfCoefficients& out) noexcept
{
    // The resting design is cached against the running settings and sample rate, so a steady node
    // designs once rather than every block.
    if (!(restingDesign.settings == running && restingDesign.sampleRate == sampleRate))
    {
        restingDesign.designed = designNodeFilter(running.type, sampleRate, running.frequency, running.quality,
                                                  running.gainFactor, restingDesign.section);
        restingDesign.settings = running;
        restingDesign.sampleRate = sampleRate;
    }
    // If the design failed, out keeps what it held before.
    if (restingDesign.designed)
        out = restingDesign.section;
}

template<typename SampleType, bool inverseBank>
template<size_t count>
void EqFilter<SampleType, inverseBank>::runRestingPairs(EqFilter* const* nodes, SampleType* left, SampleType* right,
                                                        size_t numSamples) noexcept
{
    // The two channels as the lanes of one pair; the designs and states in
    // locals, so that they stay in registers over the run.
    std::array<SvfCoefficients, count> sections;
    // For node k, s1 holds both channels' first state value and s2 both channels' second.
    std::array<DoublePair, count> s1, s2;
    for (size_t k = 0; k < count; ++k)
    {
        sections[k] = nodes[k]->coefficients.front();
        s1[k] = afw::dsp::pairOf(nodes[k]->state[0][0], nodes[k]->state[1][0]);
        s2[k] = afw::dsp::pairOf(nodes[k]->state[0][1], nodes[k]->state[1][1]);
    }
    for (size_t i = 0; i < numSamples; ++i)
    {
        // Per sample, both channels pass through all count nodes in series, in order.
        auto x = afw::dsp::pairOf(left[i], right[i]);
        for (size_t k = 0; k < count; ++k)
            x = svfStep(sections[k], x, s1[k], s2[k]);
        left[i] = x[0];
        right[i] = x[1];
    }
    // States are written back with snapToZero applied to each value, so the nodes keep them for
    // the next block.
    for (size_t k = 0; k < count; ++k)
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& channelState = nodes[k]->state[channel];
            channelState[0] = s1[k][channel];
            channelState[1] = s2[k][channel];
            snapToZero(channelState[0]);
            snapToZero(channelState[1]);
        }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::runRestingInSeries(EqFilter* const* nodes, size_t count,
                                                           const juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    // A node that moves or passes would be run on a design it does not have.
    for (size_t k = 0; k < count; ++k)
        VORNALT_INVARIANT(!nodes[k]->isGliding() && nodes[k]->running.active && !nodes[k]->isTransparentAtRest());

    // Without exactly two channels, each node runs on its own over the whole block, in order.
    if (block.getNumChannels() != 2)
    {
        for (size_t k = 0; k < count; ++k)
            nodes[k]->run(block, BlockRole::rests);
        return;
    }

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const auto numSamples = block.getNumSamples();
    // Up to six nodes in one pass.
    using PairRun = void (*)(EqFilter* const*, SampleType*, SampleType*, size_t) noexcept;
    // Nodes run in groups of at most six: eight nodes run as a group of six, then a group of two.
    // Each group covers the whole block, which keeps the series order.
    constexpr PairRun runs[] = {&runRestingPairs<1>, &runRestingPairs<2>, &runRestingPairs<3>,
                                &runRestingPairs<4>, &runRestingPairs<5>, &runRestingPairs<6>};
    constexpr auto longest = std::size(runs);
    while (count > 0)
    {
        const auto length = std::min(count, longest);
        runs[length - 1](nodes, left, right, numSamples);
        nodes += length;
        count -= length;
    }
}

template<typename SampleType, bool inverseBank>
void EqFilter<SampleType, inverseBank>::filter(const juce::dsp::AudioBlock<SampleType>& block, bool perSample) noexcept
{
    VORNALT_INVARIANT(block.getNumChannels() <= maximumChannels);
    const auto numChannels = std::min(block.getNumChannels(), maximumChannels);
    const auto numSamples = block.getNumSamples();

    // A resting stereo block takes the paired path with this node alone.
    if (!perSample && numChannels == 2)
    {
        EqFilter* const self[] = {this};
        runRestingPairs<1>(self, block.getChannelPointer(0), block.getChannelPointer(1), numSamples);
        return;
    }

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = block.getChannelPointer(channel);
        auto s1 = state[channel][0];
        auto s2 = state[channel][1];

        if (perSample)
        {
            // The outgoing section filters this channel's whole slice first and the main section
            // then filters its output, so the two run in series.
            if (outgoing.heardInBlock)
            {
                auto& o = outgoing.state[channel];
                for (size_t i = 0; i < numSamples; ++i)
                {
                    // The outgoing state is zeroed at the sample where that section ended.
                    if (outgoingClears[i] != 0)
                        o[0] = o[1] = 0.0;
                    samples[i] = svfStep(outgoingCoefficients[i], samples[i], o[0], o[1]);
                }
                snapToZero(o[0]);
                snapToZero(o[1]);
            }

            for (size_t i = 0; i < numSamples; ++i)
            {
                // The state is zeroed where a fade-in begins or a fade-out has ended.
                if (clearsState[i] != 0)
                    s1 = s2 = 0.0;

                const auto x = samples[i];
                // The start-up law's direct-form state needs direct-form coefficients.
                const auto y = directFormState ? directFormStep(startupCoefficients[i], x, s1, s2)
                                               : svfStep(coefficients[i], x, s1, s2);
                const auto w = wets[i];
                // A wet share of exactly 1 takes y as it is, with no rounding from the mix;
                // otherwise the mix is linear: x 1, y 0.2 and w 0.5 give 0.6.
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
    // Zeroes both the main and the outgoing state of every channel.
    for (auto* states : {&state, &outgoing.state})
        for (auto& channelState : *states)
            channelState[0] = channelState[1] = 0.0;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isGliding() const noexcept
{
    // Any of these calls for per-sample designs: the start-up law, an outgoing section or waiting
    // change, a fade, or any glide in motion.
    return startupLaw || outgoing.active || outgoing.changesWaiting || phase != Phase::steady ||
           logFrequency.isSmoothing() || quality.isSmoothing() || decibels.isSmoothing() || wet.isSmoothing();
}

template<typename SampleType, bool inverseBank>
NodeCourse EqFilter<SampleType, inverseBank>::course() const noexcept
{
    // A shelf or peak counts while it is on, or while it fades even if switched off.
    const auto appliesShelfOrPeak = isShelfOrPeak(running.type) && (running.active || phase != Phase::steady);
    if (!(sampleRate > 0.0))
        return NodeCourse::none();

    // At rest, and through the start-up glide a new filter takes once on its
    // way to its first values, the node counts as standing at its values.
    if (startupLaw || !isGliding())
        return appliesShelfOrPeak ? NodeCourse::restingAt(running.type, running.frequency, running.quality,
                                                          decibelsOf(running.gainFactor))
                                  : NodeCourse::none();

    // While moving, the course gives the frequency's current and target values in Hz with its
    // remaining steps, and the quality and gain courses from their glides.
    NodeCourse course;
    course.type = running.type;
    course.emphasis = appliesShelfOrPeak;
    course.frequency = {static_cast<float>(std::exp(logFrequency.getCurrentValue())),
                        static_cast<float>(std::exp(logFrequency.getTargetValue())), logFrequency.stepsLeft()};
    course.quality = quality.course();
    course.gain = decibels.course();

    // During a fade-out toward a shelf or peak, the fade-in that finishPhase will start is
    // described too: it begins after the longest remaining glide and lasts a full glideSteps.
    if (phase == Phase::fadingOut && requested.active && isShelfOrPeak(requested.type))
    {
        course.fadesInNext = true;
        course.fadeOutSteps =
            std::max({logFrequency.stepsLeft(), quality.stepsLeft(), decibels.stepsLeft(), wet.stepsLeft()});
        course.fadeInSteps = glideSteps;
        course.nextType = requested.type;
        course.nextFrequency = static_cast<float>(requested.frequency);
        course.nextQuality = static_cast<float>(requested.quality);
        course.nextDecibels = static_cast<float>(decibelsOf(requested.gainFactor));
    }

    // An active outgoing section is reported with its kept type, frequency and quality and its
    // gain course.
    if (outgoing.active)
    {
        course.leaving = true;
        course.leavingType = outgoing.type;
        course.leavingFrequency = static_cast<float>(outgoing.frequency);
        course.leavingQuality = static_cast<float>(outgoing.quality);
        course.leavingDecibels = outgoing.decibels.course();
    }
    return course;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::takeChange() noexcept
{
    // Returns whether the settings changed since the last call, and clears the flag.
    const auto was = changed;
    changed = false;
    return was;
}

template<typename SampleType, bool inverseBank>
bool EqFilter<SampleType, inverseBank>::isTransparentAtRest() const noexcept
{
    // Only an exact factor of 1 counts; 1.0001 keeps the node running.
    return isShelfOrPeak(running.type) && running.gainFactor == 1.0;
}

// The two instantiations this file provides, both for double samples, one for each value of
// inverseBank.
template class EqFilter<double, false>;
template class EqFilter<double, true>;

} // namespace quorin::node_graph
