#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace quorin
{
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
    explicit HeldGesture(juce::AudioProcessorParameter& parameterToHold);
    ~HeldGesture() override;

    void beginDrag();
    void endDrag();

    // Opens the gesture unless it is open and keeps it open until `milliseconds` after the last
    // call; a drag in progress keeps it instead, until its release.
    void hold(int milliseconds);

    bool isOpen() const noexcept { return open; }

private:
    void timerCallback() override;
    void openIfClosed();
    void closeIfUntouched();

    juce::AudioProcessorParameter& parameter;
    int drags = 0;
    bool open = false;
    // When the hold runs out (millisecond counter): a timer may call back early.
    juce::uint32 holdEnd = 0;

    JUCE_DECLARE_NON_COPYABLE(HeldGesture)
};

// The held gestures of the parameters that one part of the editor edits: one per parameter, made
// on first use, so that every control of that part that edits a parameter shares its gesture.
// Destroyed with that part, ending whatever is still open.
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

    HeldGestures() = default;

    HeldGesture& of(juce::AudioProcessorParameter& parameter);

    // A one-shot edit: holds the parameter's gesture, then sends the normalised value, whether or
    // not it differs from the current one.
    void setHeld(juce::AudioProcessorParameter& parameter, float normalisedValue, int holdMs = oneShotHoldMs);

private:
    std::map<juce::AudioProcessorParameter*, std::unique_ptr<HeldGesture>> gestures;

    JUCE_DECLARE_NON_COPYABLE(HeldGestures)
};
} // namespace quorin
