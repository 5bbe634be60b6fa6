#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace test
{
// What the host hears: gesture starts and ends and value changes, by parameter id, in order.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder(juce::AudioProcessor& processorToWatch)
        : processor(processorToWatch)
    {
        processor.addListener(this);
    }

    ~HostRecorder() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override { add(index, "value"); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override { add(index, "begin"); }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override { add(index, "end"); }

    // The events of one parameter, joined: "begin value value end".
    juce::String of(const juce::String& id) const
    {
        juce::StringArray matching;
        for (const auto& event : events)
            if (event.upToFirstOccurrenceOf(" ", false, false) == id)
                matching.add(event.fromFirstOccurrenceOf(" ", false, false));
        return matching.joinIntoString(" ");
    }

    // What is wrong with the gestures heard so far, per parameter: a begin inside an open gesture,
    // an end without one, a value outside one (when `valuesOnlyInGestures`), or a gesture still
    // open. Empty when every gesture is balanced.
    juce::String gestureFaults(bool valuesOnlyInGestures = true) const
    {
        juce::StringArray faults;
        std::map<juce::String, bool> open;
        for (const auto& event : events)
        {
            const auto id = event.upToFirstOccurrenceOf(" ", false, false);
            const auto what = event.fromFirstOccurrenceOf(" ", false, false);
            auto& isOpen = open[id];
            if ((what == "begin" && isOpen) || (what == "end" && !isOpen) ||
                (what == "value" && !isOpen && valuesOnlyInGestures))
                faults.add(event + " (at " + juce::String(events.indexOf(event)) + ")");
            if (what != "value")
                isOpen = what == "begin";
        }
        for (const auto& [id, isOpen] : open)
            if (isOpen)
                faults.add(id + " left open");
        return faults.joinIntoString(", ");
    }

    juce::StringArray events;

private:
    void add(int index, const char* what)
    {
        const auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        events.add((parameter != nullptr ? parameter->getParameterID() : juce::String(index)) + " " + what);
    }

    juce::AudioProcessor& processor;
};
} // namespace test
