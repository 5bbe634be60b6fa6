#pragma once

#include "dsp/modules/TapeLine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <limits>

namespace quorin
{
// A tape transport. Engaged, the tape slows to a standstill along a quadratic
// delay law (so the pitch glides linearly) and then winds backwards; released,
// it either rewinds forwards to catch up with real time or crossfades back to
// the untouched input. A freeze option hands a release to a two-head looper
// that keeps the speed reached at the release, and a tape-stop option silences
// the output once the tape has come to rest. The read delay never jumps: every
// change of motion (standstill, a release, a new engagement during a rewind)
// picks the next law up at the lag reached, so the pitch may change at once but
// the audio never skips.
//
// The owner sets the three times before the first sample, sets the inputs
// (engaged, freeze, tape stop) per sample or per block, and calls process()
// once per stereo sample. Everything runs on the audio thread; only prepare()
// allocates (the 20-second stereo tape).
class Detune
{
public:
    // The read delays, in samples, of everything the last sample's output
    // drew on: the tape, the untouched input (0) while the output fades to
    // it, and each of the looper's heads while it sounds.
    struct Reads
    {
        std::array<double, 4> delays{};
        std::size_t count = 0;

        void clear() noexcept { count = 0; }
        void add(double delay) noexcept
        {
            if (count < delays.size())
                delays[count++] = delay;
        }
    };

    // Longest stop or recover time the transport accepts. The tape's read delay
    // peaks at stop / 2 + 3 x recover / 2 (the end of the reverse run), so at
    // this limit it stays at 12 s, well inside the tape. Longer times (a
    // tempo-synced bar at a slow host tempo) are held here; without the limit
    // the read head would stick at the end of the tape with a wrong pitch.
    static constexpr double longestTimeMs = 6000.0;
    static constexpr double shortestTimeMs = 1.0;
    // A rewind time of exactly this many milliseconds switches the rewind off.
    static constexpr double rewindOffMs = 1.0;
    // How long the output takes to crossfade back to the untouched input when
    // the tape is released with the rewind off.
    static constexpr float returnToInputSeconds = 0.06f;

    Detune();

    void prepare(const juce::dsp::ProcessSpec& spec);

    void setStopTime(double milliseconds);
    void setRecoverTime(double milliseconds);
    void setRewindTime(double milliseconds);

    void setEngaged(bool shouldBeEngaged) noexcept { engaged = shouldBeEngaged; }
    void setFreezeEnabled(bool shouldFreeze) noexcept { freezeEnabled = shouldFreeze; }
    void setTapeStopEnabled(bool shouldStopTape) noexcept { tapeStopEnabled = shouldStopTape; }

    // One stereo sample in place.
    void process(double& left, double& right) noexcept;
    // A run of stereo samples in place, as many calls of the above, the inputs
    // unchanged: the stretches where the tape is held or only follows its
    // law are taken at once.
    void process(double* left, double* right, std::size_t numSamples) noexcept;

    // True while the tape stands at a steady lag with nothing under way: engaged
    // as for the last sample, past standstill and going no further, no fade,
    // glide or looper moving. Each sample then only records the input and plays
    // the tape back at that lag, and processHeld() takes a run of them at once.
    bool isHeld() const noexcept { return stopped && delayStep == 0.0 && engaged && isSettled(); }
    // What process() does, bit for bit, to each of a run of stereo samples in
    // place, while isHeld() is true and the inputs stay as they are.
    void processHeld(double* left, double* right, std::size_t numSamples) noexcept;

    // True while the tape only follows its stop or recover law, engaged as for
    // the last sample, with the rewind on and the tape-stop option off, and
    // nothing frozen or fading: whatever the law does next, a sample stays
    // what processAlongLaw() makes of it.
    bool followsLawAlone() const noexcept;
    // What process() does, bit for bit, to each of a run of stereo samples in
    // place, while followsLawAlone() is true and the inputs stay as they are.
    void processAlongLaw(double* left, double* right, std::size_t numSamples) noexcept;

    // True while the transport has anything to do: engaged, frozen, or the tape
    // still away from its rest position. When false the owner may skip it.
    bool isMoving() const noexcept { return engaged || frozen || position != 0.0; }

    // Ends the current stop cycle, as a release at rest does. Called by an owner
    // that skips process() while the transport rests.
    void endCycle() noexcept;
    // Records a run of samples that passed untouched while the transport
    // rested, as far back as a stop starting after them may wind the tape:
    // with a recover time longer than the stop time the reverse run ends
    // before the sample the stop began at, and even with equal times its
    // last read reaches the sample before. Called by an owner that skips
    // process() while the transport rests, for every sample it skips.
    void recordAtRest(const double* left, const double* right, std::size_t numSamples) noexcept;
    // How many samples before its first one a stop cycle may read back, with the times as they stand.
    int reachBeforeStop() const noexcept;

    // Empties the tape (in constant time) and returns the looper and the fades
    // to rest, leaving the motion where it is.
    void clearTape() noexcept;
    // Empties the tape, releases it and brings the motion to rest at real
    // time, as after construction: the next engagement starts a new stop from
    // the input.
    void returnToRest() noexcept;

    bool isEngaged() const noexcept { return engaged; }
    bool isFrozen() const noexcept { return frozen; }
    bool isStopped() const noexcept { return stopped; }
    double getPosition() const noexcept { return position; }
    double getDelay() const noexcept { return delay; }
    // The longest read delay the cycle under way can reach, in samples: the end
    // of the reverse run, or the delay reached if that is longer; 0 at rest.
    // Audio recorded up to that long ago may still be played.
    double longestDelay() const noexcept;
    // Increase of the read delay over the last moving sample; the tape speed is 1 - delayStep.
    double getDelayStep() const noexcept { return delayStep; }
    bool isRewindOff() const noexcept { return rewindOff; }
    double getStopSamples() const noexcept { return stopSamples; }
    double getRecoverSamples() const noexcept { return recoverSamples; }
    double getRewindSamples() const noexcept { return rewindSamples; }
    int getTapeCapacity() const noexcept { return tape.getCapacity(); }
    // What the last sample's output drew on, each delay as read (held to the tape).
    const Reads& lastReads() const noexcept { return reads; }

private:
    using Fade = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // The looper's two heads: their offsets behind the tape head, whether each
    // has started its crossfade to the other in the current loop, and the
    // crossfade (1 = head A).
    struct LooperHeads
    {
        double positionA = 0.0;
        double positionB = 0.0;
        bool aFadeStarted = false;
        bool bFadeStarted = false;
        Fade fade;
    };

    bool isPrepared() const noexcept { return sampleRate > 0.0; }
    bool hasAllTimes() const noexcept { return stopTimeMs > 0.0 && recoverTimeMs > 0.0 && rewindTimeMs > 0.0; }
    void updateTimeDerivedValues() noexcept;
    void resetLooper() noexcept;
    // The tape at rest at real time, as after construction.
    void stopMotion() noexcept;
    void resumeStopFromLag() noexcept;
    // A read delay held to what the tape can give.
    double heldToTape(double delayInSamples) const noexcept;
    // The tape at a delay, read by a head moving at `speed` times real time.
    TapeLine::StereoSample readTape(double delayInSamples, double speed) const noexcept;
    // Moves the heads on by the tape's step, wrapping them round the loop
    // and starting the crossfade to the other head as one nears its end.
    forcedinline void advanceHeads(LooperHeads& looper, double step) const noexcept;
    // The rest of isHeld(), past its quick checks.
    bool isSettled() const noexcept;
    // Engaged as for the last sample, nothing frozen, the output's level and
    // share against the input at rest.
    bool isSteadilyEngaged() const noexcept;
    // Whether advanceHeads() would leave the heads and their fade as they are,
    // with the tape not moving.
    bool headsAtRest() const noexcept;
    // The lag the stop or recover law gives at the current position.
    double lagAlongLaw() const noexcept { return lagAlongLaw(stopped, position, divisor); }
    // The same for the motion given: stopped (on the recover law) or not, at
    // a position, with the law's divisor.
    double lagAlongLaw(bool isStopped, double atPosition, double lawDivisor) const noexcept
    {
        return (isStopped ? recoverOffset : 0.0) + atPosition * atPosition / lawDivisor;
    }
    // The speed deficit the stop law has reached at a position: 1 at standstill.
    double slownessAt(double atPosition) const noexcept
    {
        return (2.0 * atPosition * stopStep + stopStep * stopStep) / maxDelay;
    }
    // The first position whose slowness lies past 1, or NaN where the times
    // leave none to find.
    double firstPositionPastStandstill() const noexcept;

    // How a sample moved the tape.
    struct Motion
    {
        bool releasing = false;
        bool rewindLaw = false;
        bool returningToDry = false;
    };

    // The freeze switch against the engagement: whether the looper holds the output.
    forcedinline bool followFreezeSwitch() noexcept;
    // Whether the tape may move on: not while the tape-stop option holds it silenced.
    forcedinline bool followTapeStop() noexcept;
    // The position and read delay for the sample along the law in force.
    forcedinline Motion moveTape(bool frozenNow, bool mayMove) noexcept;
    // Whether the tape stays stopped (at or past standstill), silencing it on
    // the way there when the tape-stop option is on.
    forcedinline bool followStandstill(bool rewindLaw) noexcept;
    // The looper's heads, mixed into the sample by the freeze fade; returns
    // the tape's share of the sample.
    forcedinline double runLooper(bool frozenNow, double& left, double& right) noexcept;

    double previousDelay = 0.0;
    double delayStep = 0.0;
    double delay = 0.0;
    double position = 0.0;

    bool engaged = false;
    bool wasEngaged = false;
    bool freezeEnabled = false;
    bool frozen = false;
    bool stopped = false;
    bool tapeStopEnabled = false;
    bool silenced = false;

    Fade freezeFade;
    LooperHeads heads;
    Fade outputGain;

    double positionLimit = -1.0;
    double stopRecoverRatio = -1.0;
    double recoverOffset = -1.0;
    double sampleRate = -100000.0;
    juce::uint32 preparedBlockSize = 0;
    double loopLength = static_cast<double>(std::numeric_limits<std::size_t>::max());
    double crossfadeLength = static_cast<double>(std::numeric_limits<std::size_t>::max());

    double stopTimeMs = -1.0;
    double recoverTimeMs = -1.0;
    double rewindTimeMs = -1.0;
    double stopSamples = -1.0;
    double recoverSamples = -1.0;
    double rewindSamples = -1.0;
    double stopStep = -1.0;
    double rewindStep = -1.0;
    double recoverStep = -1.0;
    double maxDelay = -1.0;
    double recoverDivisor = -1.0;
    double divisor = -1.0;
    // Where the stop law comes to standstill: a position has reached it when
    // it is at least this one (NaN: slownessAt() decides).
    double standstillFrom = std::numeric_limits<double>::quiet_NaN();

    Fade dryFade;
    bool rewindOff = false;
    bool wasFrozen = false;
    bool returningToDry = false;
    bool cycleComplete = false;
    bool wasReleasing = false;
    bool wasRewinding = false;
    double rewindStartDelay = 0.0;
    double rewindStartPosition = 0.0;

    double readLimit = 0.0;
    TapeLine tape;
    Reads reads;
};
} // namespace quorin
