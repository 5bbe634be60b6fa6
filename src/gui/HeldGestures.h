#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace quorin
{
// What the holds of one-shot edits measure their time by: milliseconds of a counter that only
// rises (and wraps around like juce::Time::getMillisecondCounter). Message thread only.
class GestureClock
{
public:
    virtual ~GestureClock() = default;

    virtual juce::uint32 getMilliseconds() const = 0;

    // juce::Time::getMillisecondCounter: the clock of every editor.
    static const GestureClock& system();
};

// The change gesture of one parameter, open while an edit touches the parameter.
//
// A drag touches it from press to release. A one-shot edit (a wheel step, a click, a typed value,
// a reset) has no release: it holds the gesture open for a moment after its value instead. Hosts
// that write automation only while a control is touched (Touch mode) sample the value per audio
// block or on a timer of a few tens of milliseconds; a gesture that begins and ends in the same
// instant gives them nothing to record. Edits that follow each other within the hold (a turning
// wheel) stay one gesture.
//
// Never nests: a drag that starts while a hold is pending takes the open gesture over and ends it
// at its release; a one-shot edit during a drag sends its value inside the drag's gesture. Ends an
// open gesture when destroyed. Message thread only.
class HeldGesture : private juce::Timer
{
public:
    // The clock must outlive the gesture.
    HeldGesture(juce::AudioProcessorParameter& parameterToHold, const GestureClock& clock);
    ~HeldGesture() override;

    void beginDrag();
    void endDrag();
    // Ends a drag whose release is itself an edit (a switch's): the gesture stays open for
    // `milliseconds` after it, as after a one-shot edit, so that the release's value goes into it.
    void endDragHeld(int milliseconds);

    // Opens the gesture unless it is open and keeps it open until `milliseconds` after the last
    // call; a drag in progress keeps it instead, until its release.
    void hold(int milliseconds);

    bool isOpen() const noexcept { return open; }

    // How long a pending hold waits at most before it looks at its clock again. The clock need not
    // run with the timer that wakes the hold (a test drives its own), so a hold never sleeps
    // through its end by more than this.
    static constexpr int clockCheckIntervalMs = 20;

private:
    void timerCallback() override;
    void waitForHoldEnd();
    void openIfClosed();
    void closeIfUntouched();

    juce::AudioProcessorParameter& parameter;
    const GestureClock& clock;
    int drags = 0;
    bool open = false;
    // When the hold runs out, on the clock.
    juce::uint32 holdEnd = 0;

    JUCE_DECLARE_NON_COPYABLE(HeldGesture)
};

// The held gestures of the parameters that the editor edits: one per parameter, made on first use,
// so that every control that edits a parameter, in whatever panel, shares its gesture and begin
// and end stay balanced for the host whatever mix of controls edits it. One per editor (so per
// plug-in instance); destroyed with the editor, ending whatever is still open.
class HeldGestures
{
public:
    // How long a single edit keeps its gesture open: several audio blocks even at large block sizes
    // (four blocks of 2048 samples at 44.1 kHz), and several ticks of a host's automation timer.
    static constexpr int oneShotHoldMs = 200;
    // How long a run of wheel steps waits for the next step before it ends: longer than the gaps
    // between the notches of a wheel turned in one movement, short enough that the gesture ends
    // soon after the hand stops (a host in Touch mode keeps the value until then).
    static constexpr int wheelRunHoldMs = 300;

    // The clock must outlive the gestures.
    explicit HeldGestures(const GestureClock& clock = GestureClock::system());

    HeldGesture& of(juce::AudioProcessorParameter& parameter);

    // A one-shot edit: holds the parameter's gesture, then sends the normalised value, whether or
    // not it differs from the current one.
    void setHeld(juce::AudioProcessorParameter& parameter, float normalisedValue, int holdMs = oneShotHoldMs);

private:
    const GestureClock& clock;
    std::map<juce::AudioProcessorParameter*, std::unique_ptr<HeldGesture>> gestures;

    JUCE_DECLARE_NON_COPYABLE(HeldGestures)
};
} // namespace quorin
