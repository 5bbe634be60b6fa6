#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <map>
#include <vector>

namespace test
{
// What the host hears: gesture starts and ends and value changes, by parameter id (by name for a
// hosted plug-in's parameters), in order and with the time each arrived.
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
            if (event.upToLastOccurrenceOf(" ", false, false) == id)
                matching.add(event.fromLastOccurrenceOf(" ", false, false));
        return matching.joinIntoString(" ");
    }

    // What is wrong with the gestures heard so far, per parameter: a begin inside an open gesture,
    // an end without one, a value outside one (when `valuesOnlyInGestures`), or a gesture still
    // open. Empty when every gesture is balanced.
    juce::String gestureFaults(bool valuesOnlyInGestures = true) const
    {
        juce::StringArray faults;
        std::map<juce::String, bool> open;
        for (int index = 0; index < events.size(); ++index)
        {
            const auto& event = events[index];
            const auto id = event.upToLastOccurrenceOf(" ", false, false);
            const auto what = event.fromLastOccurrenceOf(" ", false, false);
            auto& isOpen = open[id];
            if ((what == "begin" && isOpen) || (what == "end" && !isOpen) ||
                (what == "value" && !isOpen && valuesOnlyInGestures))
                faults.add(event + " (at " + juce::String(index) + ")");
            if (what != "value")
                isOpen = what == "begin";
        }
        for (const auto& [id, isOpen] : open)
            if (isOpen)
                faults.add(id + " left open");
        return faults.joinIntoString(", ");
    }

    // Whether the last gesture event heard of some parameter is a begin.
    bool anyGestureOpen() const
    {
        std::map<juce::String, bool> open;
        for (const auto& event : events)
            if (!event.endsWith(" value"))
                open[event.upToLastOccurrenceOf(" ", false, false)] = event.endsWith(" begin");
        return std::any_of(open.begin(), open.end(), [](const auto& entry) { return entry.second; });
    }

    void clear()
    {
        events.clear();
        times.clear();
    }

    // How long the gesture in which the parameter's first value came stayed open, from its begin to
    // its end, in milliseconds; -1 when there is no such gesture. (From the begin: a held gesture
    // counts its hold from just before its first value, which a busy machine may stamp later.)
    int heldFor(const juce::String& id) const
    {
        int begin = -1;
        auto hasValue = false;
        for (int i = 0; i < events.size(); ++i)
        {
            if (events[i] == id + " begin")
            {
                begin = i;
                hasValue = false;
            }
            else if (events[i] == id + " value")
            {
                if (begin < 0)
                    return -1;
                hasValue = true;
            }
            else if (events[i] == id + " end")
            {
                if (hasValue)
                    return static_cast<int>(times[static_cast<size_t>(i)] - times[static_cast<size_t>(begin)]);
                begin = -1;
            }
        }
        return -1;
    }

    juce::StringArray events;
    std::vector<juce::uint32> times;

private:
    void add(int index, const char* what)
    {
        auto* parameter = processor.getParameters()[index];
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const auto id = ranged != nullptr      ? ranged->getParameterID()
                        : parameter != nullptr ? parameter->getName(100)
                                               : juce::String(index);
        events.add(id + " " + what);
        times.push_back(juce::Time::getMillisecondCounter());
    }

    juce::AudioProcessor& processor;
};
} // namespace test
