#pragma once

#include "parameters/ValueConversions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace afw::parameters
{
// Every parameter is declared once, as plain data, in one of the records below; the same record
// feeds the host parameter, the audio-side block and the editor control. A default-constructed
// record is fully defined, and group constructors rely on those defaults for fields they leave alone.

// One continuous host parameter.
template<typename T>
struct SliderDescriptor
{
    static_assert(std::is_same_v<T, float>, "continuous parameters are single precision");

    juce::String id;    // parameter id, also the key in the saved state and in preset files
    juce::String label; // caption of the editor control (its component name)
    juce::String name;  // name shown by the host
    juce::NormalisableRange<T> range = sNormalisedRange;
    T defaultValue = 0;
    SliderValueDisplayParameters displayParameters = sDefaultDisplayParams;
    bool greyout = false;      // editor property "SliderGreyout"
    float greyoutValue = -1;   // editor property "SliderGreyoutValue"
    bool midBarSlider = false; // large mid-bar knob rather than a small tab knob
    bool subPanel = false;     // editor property "SubPanel"
};

// One on/off host parameter.
struct BooleanDescriptor
{
    juce::String id;
    juce::String label;
    juce::String name;
    bool defaultValue = false;
    bool momentary = false;       // on only while held down
    const char* icon = nullptr;   // SVG text compiled into the plug-in; not owned
    bool bypass = false;          // a module's on switch (on = the module runs)
    bool subPanel = false;        // editor property "SubPanel"
    bool sidechainButton = false; // the module switch carries a side-chain indicator
    std::int32_t position = -1;   // for a module switch: the knob of the slider list it belongs to, -1 for none
};

// One choice host parameter; its value is an index into `choices`.
struct ComboBoxDescriptor
{
    juce::String id;
    juce::String name; // host name, also the editor control's component name
    juce::StringArray choices;
    std::int32_t defaultIndex = 0;
    juce::String header; // header of the editor's pop-up list
    bool showIcon = false;
    const char* icon = nullptr;
};

// One value the host does not automate, kept as a property of the "NonAudioParameters" child of
// the state tree.
template<typename T>
struct ValueDescriptor
{
    juce::String id; // property name
    juce::String name;
    T defaultValue{};
};

// The base of every parameter group. A record's position in its list is its address: host
// parameters, change flags and ramps follow the order sliders, switches, choices, each by position.
// Groups are constant global objects; apart from the instance counter nothing changes after the
// group's constructor has run, so readers take them by const reference.
struct ProcessorDescriptor
{
    // Adds one host parameter per record, sliders first, then switches, then choices. Unless
    // `singleInstance` is set, every id gets this call's instance number appended.
    virtual void addToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                      bool singleInstance) const;

    // Writes the defaults of the group's non-automatable values into the state tree, keeping values
    // that are already there.
    virtual void addNonAudioParameters(juce::AudioProcessorValueTreeState& state) const;

    std::vector<SliderDescriptor<float>> sliders;
    std::vector<BooleanDescriptor> booleans;
    std::vector<ComboBoxDescriptor> comboBoxes;
    std::vector<ValueDescriptor<bool>> boolValues;
    std::vector<ValueDescriptor<int>> intValues;

    // Number of addToParameterLayout calls made on this group so far. Every processor instance of
    // the process shares the group, and hosts build instances on threads of their choosing.
    mutable std::atomic<std::int32_t> instanceCounter{0};

protected:
    ProcessorDescriptor() = default;

    // Groups are destroyed through their own type, never through this base.
    ~ProcessorDescriptor() = default;

    ProcessorDescriptor(const ProcessorDescriptor&) = delete;
    ProcessorDescriptor& operator=(const ProcessorDescriptor&) = delete;
};
} // namespace afw::parameters
