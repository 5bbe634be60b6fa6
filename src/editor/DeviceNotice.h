#pragma once

#include "plugin/AudioDeviceWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// A line across the top of the Standalone's window while its audio device does not run the
// plug-in: it runs at a rate the plug-in cannot be prepared for (a device that offers none of the
// usual rates is opened at 0 Hz), and the sound passes through unchanged; or it stopped of itself
// while playing, and no sound comes. The user is told which, and where to change it. It asks the
// watch a few times a second and shows itself only while there is something to tell; it takes no
// clicks. Message thread only.
class DeviceNotice : public juce::Component, private juce::Timer
{
public:
    explicit DeviceNotice(AudioDeviceWatch& watch);

    static inline const juce::String noUsableRateMessage =
        "The audio device gives no usable sample rate: the sound passes through unchanged. "
        "Choose another device or rate under Options, Audio/MIDI Settings.";
    static inline const juce::String stoppedMessage =
        "The audio device has stopped: no sound comes through. "
        "Choose it again, or another device, under Options, Audio/MIDI Settings.";

    // What the line says; empty while it is hidden.
    const juce::String& getMessage() const noexcept { return mMessage; }

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    AudioDeviceWatch& mWatch;
    juce::String mMessage;
};
} // namespace quorin
