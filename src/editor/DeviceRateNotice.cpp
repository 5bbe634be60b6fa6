/*
 * Shows a fixed message while the given check says the device runs unprepared, polling it four
 * times a second.
 */
#include "editor/DeviceRateNotice.h"

namespace quorin
{
DeviceRateNotice::DeviceRateNotice(std::function<bool()> runsUnprepared)
    : mRunsUnprepared(std::move(runsUnprepared))
{
    setInterceptsMouseClicks(false, false);
    setVisible(false);
    startTimerHz(4);
}

void DeviceRateNotice::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black.withAlpha(0.85f));
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(14.0f));
    g.drawFittedText(message, getLocalBounds().reduced(8, 2), juce::Justification::centred, 2);
}

void DeviceRateNotice::timerCallback()
{
    // Called every 250 ms on the message thread.
    setVisible(mRunsUnprepared());
}
} // namespace quorin
