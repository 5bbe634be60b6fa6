/*
 * Polls the device watch four times a second and shows the message for its state, hiding itself
 * while the watch reports running.
 */
#include "editor/DeviceNotice.h"

namespace quorin
{
DeviceNotice::DeviceNotice(AudioDeviceWatch& watch)
    : mWatch(watch)
{
    setInterceptsMouseClicks(false, false);
    setVisible(false);
    startTimerHz(4);
}

void DeviceNotice::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.85f));
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f));
    g.drawFittedText(mMessage, getLocalBounds().reduced(8, 2), juce::Justification::centred, 2);
}

void DeviceNotice::timerCallback()
{
    juce::String message;
    // The watch gets the current millisecond counter; a running device leaves the message empty.
    switch (mWatch.poll(juce::Time::getMillisecondCounter()))
    {
        case AudioDeviceWatch::State::stopped:
            message = stoppedMessage;
            break;
        case AudioDeviceWatch::State::noUsableRate:
            message = noUsableRateMessage;
            break;
        case AudioDeviceWatch::State::running:
            break;
    }
    // Repaints only when the text changes, and stays visible only while there is text.
    if (message != mMessage)
    {
        mMessage = message;
        repaint();
    }
    setVisible(mMessage.isNotEmpty());
}
} // namespace quorin
