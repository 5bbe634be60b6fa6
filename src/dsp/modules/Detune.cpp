#include "dsp/modules/Detune.h"

#include "dsp/eq/HeardRuns.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quorin
{
namespace
{
// Seconds of tape kept by the line, and the part of it the read delay may use.
constexpr double tapeSeconds = 20.0;
constexpr double usableTapeSeconds = 19.9;
// The looper replays the newest 0.1 s and crosses between its heads in 10 ms.
constexpr double loopSeconds = 0.1;
constexpr double headCrossfadeSeconds = 0.01;
constexpr float fadeSeconds = 0.01f;
// The second bank takes a read that jumps in beside another as fading in over this time.
static_assert(fadeSeconds == node_graph::readFadeSeconds);
// The tape-stop option silences the output once the speed falls below 5 %.
constexpr float silenceSlowness = 0.95f;

int rampSteps(double sampleRate, float seconds)
{
    return static_cast<int>(std::floor(sampleRate * (double)seconds));
}

// A sample's output: the tape's sample at `gain`, crossfaded with the input
// sample in place by `dry` and `wet`.
inline void mixPlayedWithInput(double& left, double& right, TapeLine::StereoSample played, double gain, double dry,
                               double wet) noexcept
{
    played.left *= gain;
    played.right *= gain;
    left = left * dry + played.left * wet;
    right = right * dry + played.right * wet;
}
} // namespace

Detune::Detune()
{
    tape.allocate(0);
    resetLooper();
    freezeFade.setCurrentAndTargetValue(1.0);
    heads.fade.setCurrentAndTargetValue(1.0);
    outputGain.setCurrentAndTargetValue(1.0);
}

void Detune::prepare(const juce::dsp::ProcessSpec& spec)
{
    // Prepared again with the same rate and block size (the host connecting a
    // side-chain, or restarting), the tape is emptied below and the motion goes
    // on over it, so nothing recorded before is heard. For another rate or block
    // size the tape starts at rest: positions and speeds counted in the old
    // rate's samples would read the new tape at the wrong places.
    if (spec.sampleRate != sampleRate || spec.maximumBlockSize != preparedBlockSize)
        stopMotion();
    preparedBlockSize = spec.maximumBlockSize;

    sampleRate = spec.sampleRate;
    maxDelay = usableTapeSeconds * sampleRate;

    // The tape is only re-allocated when the rate asks for another length; a
    // re-preparation at the same rate just empties it.
    const auto capacity = static_cast<int>(tapeSeconds * sampleRate);
    tape.allocate(capacity);
    readLimit = static_cast<double>(capacity - 2);

    // Whole samples, kept as doubles: the heads compare them with their
    // fractional positions every sample.
    loopLength = std::floor(loopSeconds * sampleRate);
    crossfadeLength = std::floor(headCrossfadeSeconds * sampleRate);

    freezeFade.reset(rampSteps(sampleRate, fadeSeconds));
    outputGain.reset(rampSteps(sampleRate, fadeSeconds));
    heads.fade.reset(rampSteps(sampleRate, fadeSeconds));
    dryFade.reset(rampSteps(sampleRate, returnToInputSeconds));

    resetLooper();
    freezeFade.setCurrentAndTargetValue(1.0);
    heads.fade.setCurrentAndTargetValue(1.0);
    outputGain.setCurrentAndTargetValue(1.0);

    // The times are kept in milliseconds; their sample counts follow the new rate.
    updateTimeDerivedValues();
}

void Detune::setStopTime(double milliseconds)
{
    stopTimeMs = juce::jlimit(shortestTimeMs, longestTimeMs, milliseconds);
    updateTimeDerivedValues();
}

void Detune::setRecoverTime(double milliseconds)
{
    recoverTimeMs = juce::jlimit(shortestTimeMs, longestTimeMs, milliseconds);
    updateTimeDerivedValues();
}

void Detune::setRewindTime(double milliseconds)
{
    rewindTimeMs = std::max(shortestTimeMs, milliseconds);

    const bool off = rewindTimeMs == rewindOffMs;
    if (off != rewindOff)
    {
        rewindOff = off;
        if (isPrepared())
            dryFade.reset(rampSteps(sampleRate, returnToInputSeconds));
        dryFade.setCurrentAndTargetValue(0.0);
    }

    updateTimeDerivedValues();
}

void Detune::updateTimeDerivedValues() noexcept
{
    if (!isPrepared() || !hasAllTimes())
        return;

    stopSamples = 0.001 * stopTimeMs * sampleRate;
    recoverSamples = 0.001 * recoverTimeMs * sampleRate;
    rewindSamples = 0.001 * rewindTimeMs * sampleRate;

    // The speed falls by 1 / stopSamples per sample to standstill, then by
    // 1 / recoverSamples per sample to full reverse speed at positionLimit.
    stopStep = std::sqrt(maxDelay / (2.0 * stopSamples));
    stopRecoverRatio = stopTimeMs / recoverTimeMs;
    const auto standstillPosition = stopSamples * stopStep;
    const auto squared = standstillPosition * standstillPosition;
    recoverOffset = squared / maxDelay - squared / (maxDelay * stopRecoverRatio);
    recoverStep = stopRecoverRatio * stopStep;
    recoverDivisor = maxDelay * stopRecoverRatio;
    positionLimit = recoverStep * recoverSamples + standstillPosition;
    rewindStep = positionLimit / rewindSamples;
    standstillFrom = firstPositionPastStandstill();
    divisor = stopped ? recoverDivisor : maxDelay;
}

double Detune::firstPositionPastStandstill() const noexcept
{
    // With a positive step every operation of slownessAt() rounds a value that
    // grows with the position, so the slowness never falls as the position
    // grows: standstill is one position and all beyond it. It lies within a
    // few doubles of where the law's exact arithmetic puts it.
    constexpr auto none = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    if (!(stopStep > 0.0) || !(maxDelay > 0.0))
        return none;
    auto at = (maxDelay - stopStep * stopStep) / (2.0 * stopStep);
    if (!std::isfinite(at))
        return none;
    constexpr int mostSteps = 64;
    for (int n = 0; n < mostSteps && !(slownessAt(at) <= 1.0); ++n)
        at = std::nextafter(at, -infinity);
    for (int n = 0; n < mostSteps && slownessAt(at) <= 1.0; ++n)
        at = std::nextafter(at, infinity);
    const bool first = !(slownessAt(at) <= 1.0) && slownessAt(std::nextafter(at, -infinity)) <= 1.0;
    return first ? at : none;
}

double Detune::longestDelay() const noexcept
{
    if (!isMoving())
        return 0.0;

    const auto reverseEnd = 0.5 * std::max(0.0, stopSamples) + 1.5 * std::max(0.0, recoverSamples);
    return juce::jlimit(0.0, std::max(0.0, maxDelay), std::max(delay, reverseEnd));
}

void Detune::endCycle() noexcept
{
    cycleComplete = false;
    divisor = maxDelay;
    stopped = false;
}

int Detune::reachBeforeStop() const noexcept
{
    // The reverse run ends at a lag of stop / 2 + 3 x recover / 2 samples,
    // stop + recover samples after the first moving sample: (recover - stop)
    // / 2 samples before the sample the stop began at, besides the one before
    // it that the first moving sample's lag already reaches, and the one an
    // interpolated read takes beside it.
    constexpr int readsBesides = 2;
    const auto beforeStart = std::max(0.0, 0.5 * (recoverSamples - stopSamples));
    return static_cast<int>(std::ceil(std::min(beforeStart, readLimit))) + readsBesides;
}

void Detune::recordAtRest(const double* left, const double* right, std::size_t numSamples) noexcept
{
    tape.recordNewest(left, right, numSamples, reachBeforeStop());
}

void Detune::stopMotion() noexcept
{
    previousDelay = delayStep = delay = position = 0.0;
    wasEngaged = frozen = stopped = silenced = cycleComplete = false;
}

void Detune::resetLooper() noexcept
{
    heads.positionA = 0.0;
    heads.positionB = std::floor(loopLength / 2.0);
}

void Detune::resumeStopFromLag() noexcept
{
    // The rewind law shrinks the lag along its own curve, which the stop and
    // recover laws do not pass through. Engaged again, the tape picks those
    // laws up at the position that gives the lag it has now, so the lag goes on
    // without a jump: the stop law while the lag is below the standstill lag,
    // the recover law beyond it.
    const auto standstillDelay = 0.5 * stopSamples;
    if (delay <= standstillDelay)
    {
        stopped = false;
        divisor = maxDelay;
        position = std::sqrt(delay * maxDelay);
    }
    else
    {
        position = std::min(std::sqrt((delay - recoverOffset) * recoverDivisor), positionLimit);
    }
}

void Detune::clearTape() noexcept
{
    tape.clear();
    resetLooper();
    freezeFade.setCurrentAndTargetValue(1.0);
    heads.fade.setCurrentAndTargetValue(1.0);
    outputGain.setCurrentAndTargetValue(1.0);
}

void Detune::returnToRest() noexcept
{
    clearTape();
    stopMotion();
    endCycle();
    engaged = returningToDry = wasReleasing = wasRewinding = false;
    dryFade.setCurrentAndTargetValue(0.0);
}

double Detune::heldToTape(double delayInSamples) const noexcept
{
    return juce::jlimit(0.0, readLimit, delayInSamples);
}

TapeLine::StereoSample Detune::readTape(double delayInSamples, double speed) const noexcept
{
    return tape.read(heldToTape(delayInSamples), speed);
}

void Detune::advanceHeads(LooperHeads& looper, double step) const noexcept
{
    const auto loop = loopLength;

    looper.positionA += step;
    looper.positionB += step;
    while (looper.positionA > loop)
    {
        looper.positionA -= loop;
        looper.aFadeStarted = false;
    }
    while (looper.positionB > loop)
    {
        looper.positionB -= loop;
        looper.bFadeStarted = false;
    }

    const auto crossfade = crossfadeLength;
    if (loop - looper.positionA <= crossfade && !looper.aFadeStarted)
    {
        looper.aFadeStarted = true;
        looper.fade.setTargetValue(0.0);
    }
    if (loop - looper.positionB <= crossfade && !looper.bFadeStarted)
    {
        looper.bFadeStarted = true;
        looper.fade.setTargetValue(1.0);
    }
}

bool Detune::followFreezeSwitch() noexcept
{
    // A release hands the output to the looper when freezing is on; the looper
    // lets go when the option is turned off or the tape is engaged again.
    const bool falling = wasEngaged && !engaged;
    if (!frozen)
    {
        if (falling && freezeEnabled)
        {
            freezeFade.setTargetValue(0.0);
            frozen = true;
        }
    }
    else if (freezeEnabled && !engaged)
    {
        if (falling)
            freezeFade.setTargetValue(0.0);
    }
    else
    {
        freezeFade.setTargetValue(1.0);
        frozen = false;
    }
    return frozen;
}

bool Detune::followTapeStop() noexcept
{
    if (!silenced)
        return true;
    if (tapeStopEnabled)
        return false;
    silenced = false;
    outputGain.setTargetValue(1.0);
    return true;
}

Detune::Motion Detune::moveTape(bool frozenNow, bool mayMove) noexcept
{
    if (engaged && wasRewinding)
        resumeStopFromLag();

    double v = position;
    if (engaged && !returningToDry && !cycleComplete)
    {
        if (!stopped)
            v += stopStep;
        else if (mayMove)
            v += recoverStep;
    }
    v = std::min(v, positionLimit);
    const bool atLimit = v == positionLimit;
    if (atLimit && rewindOff)
        cycleComplete = true;

    Motion motion;
    motion.releasing = !engaged && !frozenNow;
    const double positionBeforeRewind = v;
    if (motion.releasing && !rewindOff)
        v -= rewindStep;
    position = std::max(v, 0.0);

    if (rewindOff && (motion.releasing || returningToDry || atLimit))
        motion.returningToDry = position > 0.0;

    // After standstill a rewind follows its own law: the lag reached at the
    // release shrinks with the square of the remaining share of the position
    // the release started from, so the head overtakes it at a speed that starts
    // above 1 and glides back to 1, and the lag is continuous at the release.
    motion.rewindLaw = motion.releasing && stopped && !rewindOff;
    double newDelay;
    if (motion.rewindLaw)
    {
        if (!wasReleasing)
        {
            rewindStartDelay = delay;
            rewindStartPosition = positionBeforeRewind;
        }
        const auto fraction = rewindStartPosition > 0.0 ? position / rewindStartPosition : 0.0;
        newDelay = fraction * fraction * rewindStartDelay;
    }
    else
    {
        newDelay = lagAlongLaw();
    }
    // Times changed while the tape runs backwards can leave the position before
    // the new standstill, where the recover law gives a negative lag. The lag
    // is held on the tape: an engagement during the rewind takes its square
    // root to pick the stop law up again.
    delay = juce::jlimit(0.0, maxDelay, newDelay);
    return motion;
}

bool Detune::followStandstill(bool rewindLaw) noexcept
{
    if (rewindLaw || stopped)
        return true;
    if (cycleComplete)
        return false;

    // The speed deficit the stop law has reached. It is taken from the position
    // (position = stopStep per moving sample), so standstill is only reached
    // when the tape really stands; a release before standstill, which winds the
    // position back, never trips it.
    const auto slowness = slownessAt(position);
    if (slowness > (double)silenceSlowness && tapeStopEnabled)
    {
        outputGain.setTargetValue(0.0);
        silenced = true;
    }
    if (slowness <= 1.0)
        return false;
    stopped = true;
    divisor = recoverDivisor;
    return true;
}

void Detune::process(double& left, double& right) noexcept
{
    const bool engagedAtStart = engaged;
    const bool frozenNow = followFreezeSwitch();

    tape.push(left, right);

    if (!frozenNow && !engaged && position == 0.0)
        endCycle();

    const bool mayMove = followTapeStop();
    const auto motion = moveTape(frozenNow, mayMove);

    // The head only runs faster than real time while it catches up with a
    // lag; the lag never jumps then. (When it jumps back to nothing at the
    // end of a return to the input, the output is the input already.)
    const bool catchingUp = motion.releasing && !rewindOff;
    auto played = readTape(delay, catchingUp ? 1.0 - (delay - previousDelay) : 1.0);
    if (!frozenNow)
        delayStep = delay - previousDelay;
    const bool keepStopped = followStandstill(motion.rewindLaw);

    const auto gain = outputGain.getNextValue();

    returningToDry = motion.returningToDry;
    dryFade.setTargetValue(returningToDry ? 1.0 : 0.0);
    const auto dry = dryFade.getNextValue();
    const auto wet = 1.0 - dry;
    mixPlayedWithInput(left, right, played, gain, dry, wet);
    if (wet <= 0.0)
        position = 0.0;
    stopped = wet > 0.0 && keepStopped;
    wasReleasing = motion.releasing;
    wasRewinding = motion.rewindLaw;
    previousDelay = delay;

    // What this sample's output holds: the looper's heads while they sound,
    // the tape read unless fully dry, the untouched input while it fades.
    reads.clear();
    const auto tapeShare = runLooper(frozenNow, left, right);
    if (wet > 0.0 && tapeShare > 0.0)
        reads.add(heldToTape(delay));
    if (dry > 0.0 && tapeShare > 0.0)
        reads.add(0.0);

    wasEngaged = engagedAtStart;
}

void Detune::process(double* left, double* right, std::size_t numSamples) noexcept
{
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        if (isHeld())
            return processHeld(left + i, right + i, numSamples - i);
        // The law carries the tape on to where it holds, if it gets there.
        if (followsLawAlone())
            return processAlongLaw(left + i, right + i, numSamples - i);
        process(left[i], right[i]);
    }
}

bool Detune::headsAtRest() const noexcept
{
    const auto loop = loopLength;
    const auto crossfade = crossfadeLength;
    const auto headAtRest = [&](double headPosition, bool fadeStarted)
    { return headPosition <= loop && (fadeStarted || loop - headPosition > crossfade); };
    return !heads.fade.isSmoothing() && headAtRest(heads.positionA, heads.aFadeStarted) &&
           headAtRest(heads.positionB, heads.bFadeStarted);
}

bool Detune::isSteadilyEngaged() const noexcept
{
    // Engaged for the last sample as for the next: nothing starts, releases,
    // picks a law up again or hands over to the input.
    if (!engaged || !wasEngaged || wasReleasing || wasRewinding || cycleComplete || returningToDry)
        return false;
    // The output's level and its share against the input at rest.
    if (outputGain.isSmoothing() || dryFade.isSmoothing() || dryFade.getTargetValue() != 0.0)
        return false;
    // Nothing frozen, and the looper silent.
    return !frozen && !wasFrozen && !freezeFade.isSmoothing() && freezeFade.getTargetValue() == 1.0;
}

bool Detune::isSettled() const noexcept
{
    if (!isSteadilyEngaged() || (silenced && !tapeStopEnabled))
        return false;
    // The lag where the law puts it, and not changing.
    if (previousDelay != delay || delay != juce::jlimit(0.0, maxDelay, lagAlongLaw()))
        return false;
    // Past standstill at the end of the reverse run, or held short of it by
    // the tape-stop option; with the rewind off the end hands over to the input.
    const auto next = silenced ? position : position + recoverStep;
    if (std::min(next, positionLimit) != position || (rewindOff && position == positionLimit))
        return false;
    return headsAtRest();
}

bool Detune::followsLawAlone() const noexcept
{
    // Without the rewind off or the tape-stop option nothing but the law can
    // change along the way: the end of the reverse run holds the tape, and
    // standstill never silences it.
    return !rewindOff && !tapeStopEnabled && !silenced && isSteadilyEngaged();
}

void Detune::processAlongLaw(double* left, double* right, std::size_t numSamples) noexcept
{
    jassert(followsLawAlone());
    if (numSamples == 0)
        return;

    // The motion is kept in locals over the run (the samples' stores could
    // otherwise touch any member) and handed back at its end. Standstill is
    // the only change of law on the way; tape stop and the rewind's end,
    // which followStandstill() and moveTape() also watch, cannot happen here.
    const auto gain = outputGain.getTargetValue();
    const auto dry = dryFade.getTargetValue();
    const auto wet = 1.0 - dry;
    const auto limit = positionLimit;
    const auto longest = maxDelay;
    auto lawDivisor = divisor;
    auto isStopped = stopped;
    auto atPosition = position;
    auto atDelay = delay;
    auto lastDelay = previousDelay;
    auto step = delayStep;
    auto looper = heads;
    {
        TapeLine::Run run(tape);
        // Samples along one law, up to standstill on the stop law (which
        // changes nothing in the sample that reaches it but the law after it).
        std::size_t i = 0;
        const auto standstillAt = standstillFrom;
        const bool byPosition = !std::isnan(standstillAt);
        const auto reachesStandstill = [&](double at)
        { return byPosition ? at >= standstillAt : !(slownessAt(at) <= 1.0); };
        const auto runAlong = [&](auto stoppedLaw)
        {
            constexpr bool onRecoverLaw = decltype(stoppedLaw)::value;
            const auto positionStep = onRecoverLaw ? recoverStep : stopStep;
            for (; i < numSamples; ++i)
            {
                run.push(left[i], right[i]);
                atPosition = std::max(std::min(atPosition + positionStep, limit), 0.0);
                atDelay = juce::jlimit(0.0, longest, lagAlongLaw(onRecoverLaw, atPosition, lawDivisor));
                const auto played = run.read(heldToTape(atDelay));
                step = atDelay - lastDelay;
                mixPlayedWithInput(left[i], right[i], played, gain, dry, wet);
                lastDelay = atDelay;
                looper.fade.getNextValue();
                advanceHeads(looper, step);
                // Standstill as followStandstill() finds it.
                if (!onRecoverLaw && reachesStandstill(atPosition))
                {
                    isStopped = true;
                    lawDivisor = recoverDivisor;
                    ++i;
                    return;
                }
            }
        };
        if (!isStopped)
            runAlong(std::false_type{});
        if (isStopped)
            runAlong(std::true_type{});
    }
    divisor = lawDivisor;
    stopped = isStopped;
    position = atPosition;
    delay = atDelay;
    previousDelay = lastDelay;
    delayStep = step;
    heads = looper;

    reads.clear();
    reads.add(heldToTape(delay));
}

void Detune::processHeld(double* left, double* right, std::size_t numSamples) noexcept
{
    jassert(isHeld());
    if (numSamples == 0)
        return;

    const auto readDelay = heldToTape(delay);
    const auto gain = outputGain.getTargetValue();
    const auto dry = dryFade.getTargetValue();
    const auto wet = 1.0 - dry;
    {
        TapeLine::Run run(tape);
        run.pushEachAndRead(left, right, numSamples, readDelay,
                            [&](std::size_t i, TapeLine::StereoSample played)
                            { mixPlayedWithInput(left[i], right[i], played, gain, dry, wet); });
    }

    reads.clear();
    reads.add(readDelay);
}

double Detune::runLooper(bool frozenNow, double& left, double& right) noexcept
{
    const auto headMix = heads.fade.getNextValue();

    if (frozenNow && !wasFrozen)
    {
        resetLooper();
        // A reverse speed replays as the same speed forwards.
        if (delayStep > 1.0)
            delayStep = 2.0 - delayStep;
    }
    wasFrozen = frozenNow;

    advanceHeads(heads, delayStep);

    // Each head reads one sample newer than its offset behind the tape head.
    // While the looper is fully faded out its output is weighted by zero, so
    // the reads are skipped.
    const bool looperAudible = freezeFade.isSmoothing() || freezeFade.getCurrentValue() < 1.0;
    const auto headDelayA = delay + heads.positionA - 1.0;
    const auto headDelayB = delay + heads.positionB - 1.0;
    TapeLine::StereoSample looped;
    if (looperAudible)
    {
        const auto headA = readTape(headDelayA, 1.0);
        const auto headB = readTape(headDelayB, 1.0);
        looped.left = headB.left * (1.0 - headMix) + headA.left * headMix;
        looped.right = headB.right * (1.0 - headMix) + headA.right * headMix;
    }

    const auto tapeShare = freezeFade.getNextValue();
    if (looperAudible)
    {
        left = left * tapeShare + looped.left * (1.0 - tapeShare);
        right = right * tapeShare + looped.right * (1.0 - tapeShare);
    }

    if (looperAudible && tapeShare < 1.0)
    {
        if (headMix > 0.0)
            reads.add(heldToTape(headDelayA));
        if (headMix < 1.0)
            reads.add(heldToTape(headDelayB));
    }
    return tapeShare;
}
} // namespace quorin
