#pragma once

#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <string_view>

namespace quorin
{
// Tempo assumed when the host gives no play head, no position or no tempo.
constexpr double defaultTempo = 120.0;

// The tempo, in beats per minute, of the play head of the processor that owns
// the parameter state; defaultTempo when there is none. Audio thread: the play
// head may call into the host. A tempo that is not a positive number counts as none.
double getHostTempo(const juce::AudioProcessor& processor);

// Length in milliseconds of the tempo division at index `divisionValue`
// (truncated to a whole index) at `tempo`, in single precision.
float getDivisionMilliseconds(float divisionValue, double tempo);

// A time set either in milliseconds or as a tempo division, chosen by a sync
// switch: positions of its two sliders and its switch in a parameter group.
struct SyncedTimeParameter
{
    afw::parameters::SliderPosition millisecondsSlider;
    afw::parameters::SliderPosition divisionSlider;
    afw::parameters::SwitchPosition syncSwitch;
    // Time given for division index 0 instead of the table's length, for a
    // division slider whose first position reads "off".
    std::optional<float> firstDivisionMilliseconds = std::nullopt;
};

// The ids of a synced time's millisecond slider, division slider and sync switch.
struct SyncedTimeIds
{
    std::string_view millisecondsSlider;
    std::string_view divisionSlider;
    std::string_view syncSwitch;
};

// The synced time with these ids in a group's position book; at compile time, so an id the book
// lacks does not build.
template<typename Book>
constexpr SyncedTimeParameter syncedTimeIn(const Book& book, SyncedTimeIds ids,
                                           std::optional<float> firstDivisionMilliseconds = std::nullopt) noexcept
{
    return {book.slider(ids.millisecondsSlider), book.slider(ids.divisionSlider), book.switchAt(ids.syncSwitch),
            firstDivisionMilliseconds};
}

// Takes the changes of one synced time from its group's change flags and
// returns the new time in milliseconds, or nothing when it did not change.
// With the switch off, a change of the millisecond value or of the switch gives
// the millisecond value; with it on, a change of the division or of the switch
// gives the division's length at the host tempo, asked for now. The division's
// flag is only taken while the switch is on, so a division moved while the
// switch is off is applied when the switch is turned on. Audio thread.
template<typename Group>
std::optional<float> takeSyncedTimeChange(afw::parameters::ProcessorDescriptorParameters<Group>& parameters,
                                          const SyncedTimeParameter& time)
{
    const bool millisecondsChanged = parameters.takeChange(time.millisecondsSlider);
    const bool switchChanged = parameters.takeChange(time.syncSwitch);

    if (!parameters.isOn(time.syncSwitch))
    {
        if (millisecondsChanged || switchChanged)
            return parameters.valueOf(time.millisecondsSlider);
        return std::nullopt;
    }

    const bool divisionChanged = parameters.takeChange(time.divisionSlider);
    if (!divisionChanged && !switchChanged)
        return std::nullopt;

    const auto division = parameters.valueOf(time.divisionSlider);
    if (time.firstDivisionMilliseconds.has_value() && static_cast<int>(division) == 0)
        return time.firstDivisionMilliseconds;
    return getDivisionMilliseconds(division, getHostTempo(parameters.state.processor));
}
} // namespace quorin
