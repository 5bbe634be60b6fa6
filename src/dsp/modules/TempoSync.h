#pragma once

#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <optional>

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
    std::size_t millisecondsSlider;
    std::size_t divisionSlider;
    std::size_t syncSwitch;
    // Time given for division index 0 instead of the table's length, for a
    // division slider whose first position reads "off".
    std::optional<float> firstDivisionMilliseconds = std::nullopt;
};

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
    using afw::parameters::SliderPosition;
    using afw::parameters::SwitchPosition;

    const bool millisecondsChanged = parameters.takeChange(SliderPosition{time.millisecondsSlider});
    const bool switchChanged = parameters.takeChange(SwitchPosition{time.syncSwitch});

    if (!parameters.boolParameters[time.syncSwitch]->get())
    {
        if (millisecondsChanged || switchChanged)
            return parameters.floatParameters[time.millisecondsSlider]->get();
        return std::nullopt;
    }

    const bool divisionChanged = parameters.takeChange(SliderPosition{time.divisionSlider});
    if (!divisionChanged && !switchChanged)
        return std::nullopt;

    const auto division = parameters.floatParameters[time.divisionSlider]->get();
    if (time.firstDivisionMilliseconds.has_value() && static_cast<int>(division) == 0)
        return time.firstDivisionMilliseconds;
    return getDivisionMilliseconds(division, getHostTempo(parameters.state.processor));
}
} // namespace quorin
