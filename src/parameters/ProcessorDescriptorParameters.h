#pragma once

#include "dsp/afw/LinearSmoothedBuffer.h"
#include "parameters/Descriptors.h"
#include "parameters/GroupPositions.h"
#include "parameters/NonAudioParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <type_traits>
#include <vector>

namespace afw::parameters
{
// The audio side's view of one parameter group T: pointers to the group's host parameters, one
// change flag per parameter and a linear ramp per slider and per switch.
//
// Hand-over: a parameter change, on whatever thread made it, posts the new value into the ramp's
// mailbox and then raises the parameter's flag. The audio thread takes a flag with exchange(false),
// reads values through the parameter pointers and renders ramps; a posted target is applied at the
// start of the ramp's next block. No lock is taken and nothing is allocated on either side.
//
// Flags are kept sliders first, then switches, then choices, and are reached only through
// takeChange with a typed position: a switch's position cannot be mistaken for a slider's (the
// positions overlap, and slider 1 and switch 1 are different parameters). T states its list sizes as
// compile-time constants (numSliders, numBooleans, numComboBoxes); they fix the flag layout, and a
// record beyond its list's stated size is never given a flag, so a group whose lists disagree with
// its constants cannot make the block write outside its flags.
template<typename T>
class ProcessorDescriptorParameters : public juce::AudioProcessorValueTreeState::Listener
{
    static_assert(std::is_base_of_v<ProcessorDescriptor, T>, "T is a parameter group");

public:
    static constexpr size_t numSliders = static_cast<size_t>(T::numSliders);
    static constexpr size_t numBooleans = static_cast<size_t>(T::numBooleans);
    static constexpr size_t numComboBoxes = static_cast<size_t>(T::numComboBoxes);
    static constexpr size_t numChangeFlags = numSliders + numBooleans + numComboBoxes;

    // Collects the group's parameters (each record id followed by `suffix`), listens to them, hands
    // every ramp its parameter's current value and raises every flag, so that the first block
    // applies every parameter. `extraListener`, when given, is registered and removed with the block.
    ProcessorDescriptorParameters(const T& group, juce::AudioProcessorValueTreeState& parameterState,
                                  juce::AudioProcessorValueTreeState::Listener* extraListenerToUse,
                                  const juce::String& idSuffix);

    // Unregisters from every parameter before anything else is freed.
    ~ProcessorDescriptorParameters() override;

    // Any thread. `newValue` is the denormalised value (0 or 1 for a switch, the index for a choice).
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Prepares every slider ramp, then every switch ramp; the audio thread must be stopped.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Audio thread: whether the parameter changed since its flag was last taken; clears the flag. A
    // position beyond the list's stated size has no flag and never reports a change.
    bool takeChange(SliderPosition slider) noexcept { return takeFlag(slider.index, numSliders, 0); }
    bool takeChange(SwitchPosition switchPosition) noexcept
    {
        return takeFlag(switchPosition.index, numBooleans, numSliders);
    }
    bool takeChange(ChoicePosition choice) noexcept
    {
        return takeFlag(choice.index, numComboBoxes, numSliders + numBooleans);
    }

    // Any thread: the parameter's current value (a slider's denormalised value, whether a switch is
    // on, a choice's index).
    float valueOf(SliderPosition slider) const noexcept { return floatParameters[slider.index]->get(); }
    bool isOn(SwitchPosition switchPosition) const noexcept { return boolParameters[switchPosition.index]->get(); }
    int choiceIndexOf(ChoicePosition choice) const noexcept { return choiceParameters[choice.index]->getIndex(); }

    juce::String suffix;
    const T& descriptor;
    std::vector<juce::AudioParameterFloat*> floatParameters;
    std::vector<juce::AudioParameterBool*> boolParameters;
    std::vector<juce::AudioParameterChoice*> choiceParameters;
    std::vector<afw::dsp::LinearSmoothedBuffer<float>> floatRamps;
    std::vector<afw::dsp::LinearSmoothedBuffer<float>> boolRamps;
    juce::OwnedArray<NonAudioParameterManager> nonAudioParameters;
    juce::AudioProcessorValueTreeState& state;
    juce::AudioProcessorValueTreeState::Listener* extraListener;

private:
    template<typename ParameterType, typename Record>
    void collect(const std::vector<Record>& records, std::vector<ParameterType*>& parameters);

    void raiseFlag(size_t position, size_t listSize, size_t firstFlag) noexcept;
    bool takeFlag(size_t position, size_t listSize, size_t firstFlag) noexcept;

    std::array<std::atomic<bool>, numChangeFlags> changeFlags{};

    // The ids listened to, sliders then switches then choices, built once so that a notification
    // (which may arrive on the audio thread) compares strings without building any.
    std::vector<juce::String> listenedIds;

    JUCE_DECLARE_NON_COPYABLE(ProcessorDescriptorParameters)
};

template<typename T>
ProcessorDescriptorParameters<T>::ProcessorDescriptorParameters(
    const T& group, juce::AudioProcessorValueTreeState& parameterState,
    juce::AudioProcessorValueTreeState::Listener* extraListenerToUse, const juce::String& idSuffix)
    : suffix(idSuffix)
    , descriptor(group)
    , floatRamps(group.sliders.size())
    , boolRamps(group.booleans.size())
    , state(parameterState)
    , extraListener(extraListenerToUse)
{
    jassert(group.sliders.size() == numSliders && group.booleans.size() == numBooleans &&
            group.comboBoxes.size() == numComboBoxes);

    listenedIds.reserve(group.sliders.size() + group.booleans.size() + group.comboBoxes.size());

    // Every id is known before the first registration: from then on notifications may arrive on
    // other threads, and they only read listenedIds.
    collect(group.sliders, floatParameters);
    collect(group.booleans, boolParameters);
    collect(group.comboBoxes, choiceParameters);

    for (const auto& id : listenedIds)
    {
        if (extraListener != nullptr)
            state.addParameterListener(id, extraListener);
        state.addParameterListener(id, this);

        if (const auto* value = state.getRawParameterValue(id))
            parameterChanged(id, value->load());
    }

    auto nonAudioTree = getOrCreateNonAudioParameters(state.state);
    for (const auto& value : group.intValues)
    {
        auto withSuffix = value;
        withSuffix.id += suffix;
        addNonAudioParameter(nonAudioTree, withSuffix);
        nonAudioParameters.add(new NonAudioParameterManager(state, withSuffix.id));
    }

    for (auto& flag : changeFlags)
        flag.exchange(true);
}

template<typename T>
template<typename ParameterType, typename Record>
void ProcessorDescriptorParameters<T>::collect(const std::vector<Record>& records,
                                               std::vector<ParameterType*>& parameters)
{
    for (const auto& record : records)
    {
        const auto id = record.id + suffix;
        listenedIds.push_back(id);
        parameters.push_back(dynamic_cast<ParameterType*>(state.getParameter(id)));
    }
}

template<typename T>
ProcessorDescriptorParameters<T>::~ProcessorDescriptorParameters()
{
    for (const auto& id : listenedIds)
    {
        if (extraListener != nullptr)
            state.removeParameterListener(id, extraListener);
        state.removeParameterListener(id, this);
    }

    nonAudioParameters.clear(); // last created first
}

template<typename T>
void ProcessorDescriptorParameters<T>::parameterChanged(const juce::String& parameterID, float newValue)
{
    const auto match = std::find(listenedIds.begin(), listenedIds.end(), parameterID);
    if (match == listenedIds.end())
        return;

    auto position = static_cast<size_t>(match - listenedIds.begin());

    if (position < floatRamps.size())
    {
        floatRamps[position].postTargetValue(newValue);
        raiseFlag(position, numSliders, 0);
        return;
    }
    position -= floatRamps.size();

    if (position < boolRamps.size())
    {
        boolRamps[position].postTargetValue(newValue);
        raiseFlag(position, numBooleans, numSliders);
        return;
    }
    position -= boolRamps.size();

    raiseFlag(position, numComboBoxes, numSliders + numBooleans);
}

template<typename T>
void ProcessorDescriptorParameters<T>::raiseFlag(size_t position, size_t listSize, size_t firstFlag) noexcept
{
    if (position < listSize)
        changeFlags[firstFlag + position].exchange(true);
}

template<typename T>
bool ProcessorDescriptorParameters<T>::takeFlag(size_t position, size_t listSize, size_t firstFlag) noexcept
{
    jassert(position < listSize);
    if (position >= listSize)
        return false;
    // Most flags are down in most blocks: a plain load tells so without the locked exchange, which
    // the audio thread would otherwise pay for every flag it looks at in every piece of a block. A
    // flag raised just after the load is taken at the next look, as one raised after the exchange.
    auto& flag = changeFlags[firstFlag + position];
    return flag.load(std::memory_order_relaxed) && flag.exchange(false);
}

template<typename T>
void ProcessorDescriptorParameters<T>::prepare(const juce::dsp::ProcessSpec& spec)
{
    for (auto& ramp : floatRamps)
        ramp.prepare(spec);

    for (auto& ramp : boolRamps)
        ramp.prepare(spec);
}
} // namespace afw::parameters
