#pragma once

#include "gui/HeldGestures.h"
#include "gui/MomentaryButton.h"
#include "gui/ParameterFollower.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Controls bound to host parameters the way JUCE's parameter attachments bind them (the control
// follows the parameter, the parameter takes the control's edits, the slider takes the parameter's
// range and texts), except for the change gestures: a mouse drag on a slider is one gesture from
// press to release, and every other edit (a click, a wheel step, a typed value, a chosen item, an
// arrow key, a double-click to the default) is a one-shot edit whose gesture stays open for a moment
// (HeldGestures). A run of wheel steps on a slider is one gesture, and so is a held press on a
// switch that is on only while held, from the press until a moment after the release.
namespace quorin
{
class SliderParameterBinding : private juce::Slider::Listener
{
public:
    SliderParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameter, juce::Slider& slider);
    ~SliderParameterBinding() override;

private:
    void setValue(float newValue);
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    juce::Slider& slider;
    juce::RangedAudioParameter& parameter;
    HeldGesture& gesture;
    ParameterFollower follower;
    bool ignoreCallbacks = false;
    bool mouseDragging = false;
};

class ButtonParameterBinding : private juce::Button::Listener
{
public:
    ButtonParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameter, juce::Button& button);
    ~ButtonParameterBinding() override;

private:
    void setValue(float newValue);
    void buttonClicked(juce::Button*) override;
    void heldPressChanged(bool held);

    juce::Button& button;
    juce::RangedAudioParameter& parameter;
    HeldGesture& gesture;
    ParameterFollower follower;
    // Set when the button is on only while held.
    afw::gui::HeldPressNotifier* const heldPresses;
    bool ignoreCallbacks = false;
    bool held = false;
};

class ComboBoxParameterBinding : private juce::ComboBox::Listener
{
public:
    ComboBoxParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameter, juce::ComboBox& comboBox);
    ~ComboBoxParameterBinding() override;

private:
    void setValue(float newValue);
    void comboBoxChanged(juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    juce::RangedAudioParameter& parameter;
    HeldGesture& gesture;
    ParameterFollower follower;
    bool ignoreCallbacks = false;
};

// Binds `control` to the parameter of `state` with the id, sharing the held gestures of
// `gestures`; binds nothing when the state has no such parameter.
template<typename Binding, typename Control>
class HeldGestureAttachment
{
public:
    HeldGestureAttachment(HeldGestures& gestures, juce::AudioProcessorValueTreeState& state,
                          const juce::String& parameterId, Control& control)
    {
        if (auto* parameter = state.getParameter(parameterId))
            binding = std::make_unique<Binding>(gestures, *parameter, control);
        else
            jassertfalse;
    }

private:
    std::unique_ptr<Binding> binding;

    JUCE_DECLARE_NON_COPYABLE(HeldGestureAttachment)
};

using HeldSliderAttachment = HeldGestureAttachment<SliderParameterBinding, juce::Slider>;
using HeldButtonAttachment = HeldGestureAttachment<ButtonParameterBinding, juce::Button>;
using HeldComboBoxAttachment = HeldGestureAttachment<ComboBoxParameterBinding, juce::ComboBox>;
} // namespace quorin
