#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorin
{
// A line across the top of the Standalone's window while the audio device runs at a rate the
// plug-in cannot be prepared for (a device that offers none of the usual rates is opened at 0 Hz):
// the sound then passes through unchanged, and the user is told why and where to change it. It
// asks `runsUnprepared` a few times a second and shows itself only while that holds; it takes no
// clicks. Message thread only.
class DeviceRateNotice : public juce::Component, private juce::Timer
{
public:
    explicit DeviceRateNotice(std::function<bool()> runsUnprepared);

    static inline const juce::String message =
        "The audio device gives no usable sample rate: the sound passes through unchanged. "
        "Choose another device or rate under Options, Audio/MIDI Settings.";

    void paint(juce::Graphics& g) override;

private:
    void timerCallback() override;

    const std::function<bool()> mRunsUnprepared;
};
} // namespace quorin
