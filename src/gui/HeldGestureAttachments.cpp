/*
 * Binds a slider, a button and a combo box to a host parameter in both directions. Each binding's
 * ParameterFollower pushes parameter values into the control through setValue, which raises
 * ignoreCallbacks so that the control's own notification is not sent back as an edit. The
 * control's changes go through sendEdit, which skips values the parameter already has and
 * otherwise holds the parameter's shared HeldGesture before setting the value. Slider mouse drags
 * and held switch presses instead begin a drag on that gesture, and end it on release or when the
 * binding is destroyed, so that begin and end stay paired.
 */
#include "gui/HeldGestureAttachments.h"

#include <utility>

namespace quorin
{
namespace
{
// Sends a control's edit (in the parameter's own units) when it changes the parameter, inside the
// parameter's gesture: a drag's, or one held for `holdMs`.
void sendEdit(HeldGesture& gesture, juce::RangedAudioParameter& parameter, float value, int holdMs)
{
    // Compared in normalised units, since getValue returns the normalised value. An edit that
    // leaves the parameter where it is opens no gesture, so a control echoing the value it already
    // shows sends nothing to the host.
    const auto normalised = parameter.convertTo0to1(value);
    if (parameter.getValue() == normalised)
        return;

    // The hold comes first so that the gesture is open before the value reaches the host; during a
    // drag it only sends the value inside the drag's gesture.
    gesture.hold(holdMs);
    parameter.setValueNotifyingHost(normalised);
}

// The parameter's range for a slider, with the parameter's own mapping, snapping and interval. The
// slider may narrow its range, so each mapping works on the slider's current ends.
juce::NormalisableRange<double> sliderRangeOf(const juce::RangedAudioParameter& parameter)
{
    // Each lambda captures its own copy and overwrites start and end with the ends the slider
    // passes, so a slider whose range is narrowed still maps with the parameter's own curve and
    // snapping over its new ends.
    auto range = parameter.getNormalisableRange();

    auto fromNormalised = [range](double start, double end, double normalised) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.convertFrom0to1(static_cast<float>(normalised)));
    };
    auto toNormalised = [range](double start, double end, double mapped) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.convertTo0to1(static_cast<float>(mapped)));
    };
    auto snapToLegal = [range](double start, double end, double mapped) mutable
    {
        range.start = static_cast<float>(start);
        range.end = static_cast<float>(end);
        return static_cast<double>(range.snapToLegalValue(static_cast<float>(mapped)));
    };

    // The slider range starts at the parameter's ends; interval and skew are copied so that the
    // slider sees the same values as the functions it calls.
    juce::NormalisableRange<double> sliderRange{static_cast<double>(range.start), static_cast<double>(range.end),
                                                std::move(fromNormalised), std::move(toNormalised),
                                                std::move(snapToLegal)};
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}
} // namespace

//==============================================================================
SliderParameterBinding::SliderParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameterToBind,
                                               juce::Slider& sliderToBind)
    : slider(sliderToBind)
    , parameter(parameterToBind)
    , gesture(gestures.of(parameterToBind))
    , follower(parameterToBind, [this](float value) { setValue(value); })
{
    // The text functions go through the parameter's own text conversion, in normalised units, so
    // the slider's text box shows and parses the texts the host shows.
    auto* bound = &parameterToBind;
    slider.valueFromTextFunction = [bound](const juce::String& text)
    { return static_cast<double>(bound->convertFrom0to1(bound->getValueForText(text))); };
    slider.textFromValueFunction = [bound](double value)
    { return bound->getText(bound->convertTo0to1(static_cast<float>(value)), 0); };
    // The default is converted out of normalised units to match the slider range, which works in
    // the parameter's own units.
    slider.setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()));
    slider.setNormalisableRange(sliderRangeOf(parameter));

    // The first update sets the slider before the listener is added, and under ignoreCallbacks, so
    // the initial value sends no edit.
    follower.sendInitialUpdate();
    slider.valueChanged();
    slider.addListener(this);
}

SliderParameterBinding::~SliderParameterBinding()
{
    // A drag still open when the binding goes is ended here, so the shared gesture's drag count
    // drops back and the host gets its end.
    slider.removeListener(this);
    if (std::exchange(mouseDragging, false))
        gesture.endDrag();
}

void SliderParameterBinding::setValue(float newValue)
{
    // Restored on return; with sendNotificationSync the slider calls sliderValueChanged inside
    // this call, while the flag is still set.
    const juce::ScopedValueSetter<bool> fromParameter(ignoreCallbacks, true);
    slider.setValue(newValue, juce::sendNotificationSync);
}

void SliderParameterBinding::sliderDragStarted(juce::Slider*)
{
    // A mouse drag names the thumb it holds; a wheel step, a typed value or a double-click to the
    // default announce themselves as drags too, without a thumb, and are one-shot edits.
    if (slider.getThumbBeingDragged() < 0 || mouseDragging)
        return;

    // The mouseDragging check keeps a repeated start from raising the gesture's drag count twice
    // for one release.
    mouseDragging = true;
    gesture.beginDrag();
}

void SliderParameterBinding::sliderDragEnded(juce::Slider*)
{
    // std::exchange clears the flag and says whether a drag was begun, so ends without a begin (a
    // wheel step, a typed value) leave the gesture alone.
    if (std::exchange(mouseDragging, false))
        gesture.endDrag();
}

void SliderParameterBinding::sliderValueChanged(juce::Slider*)
{
    // A run of wheel steps each less than wheelRunHoldMs apart stays one gesture; during a mouse
    // drag each step's value goes into the drag's gesture.
    if (!ignoreCallbacks)
        sendEdit(gesture, parameter, static_cast<float>(slider.getValue()), HeldGestures::wheelRunHoldMs);
}

//==============================================================================
ButtonParameterBinding::ButtonParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameterToBind,
                                               juce::Button& buttonToBind)
    : button(buttonToBind)
    , parameter(parameterToBind)
    , gesture(gestures.of(parameterToBind))
    , follower(parameterToBind, [this](float value) { setValue(value); })
    , heldPresses(dynamic_cast<afw::gui::HeldPressNotifier*>(&buttonToBind))
{
    // heldPresses is null for an ordinary button, which then only sends one-shot clicks.
    follower.sendInitialUpdate();
    button.addListener(this);
    if (heldPresses != nullptr)
        heldPresses->onHeldPress = [this](bool isHeld) { heldPressChanged(isHeld); };
}

ButtonParameterBinding::~ButtonParameterBinding()
{
    // The callback captures this, so it is cleared before the binding goes in case the button
    // outlives it.
    if (heldPresses != nullptr)
        heldPresses->onHeldPress = nullptr;
    button.removeListener(this);
    if (std::exchange(held, false))
        gesture.endDrag();
}

void ButtonParameterBinding::setValue(float newValue)
{
    const juce::ScopedValueSetter<bool> fromParameter(ignoreCallbacks, true);
    // Any value of 0.5 or more shows as on.
    button.setToggleState(newValue >= 0.5f, juce::sendNotificationSync);
}

void ButtonParameterBinding::buttonClicked(juce::Button*)
{
    // For a held switch the click arrives inside the gesture the press opened, so it adds no
    // gesture of its own.
    if (!ignoreCallbacks)
        sendEdit(gesture, parameter, button.getToggleState() ? 1.0f : 0.0f, HeldGestures::oneShotHoldMs);
}

void ButtonParameterBinding::heldPressChanged(bool isHeld)
{
    // The press holds the gesture like a drag, so that a host in Touch mode records the switch for
    // as long as it is held; the release's value ends it a moment later, like a one-shot edit.
    if (isHeld == held)
        return;

    // The destructor reads this flag to end a press still held.
    held = isHeld;
    if (held)
        gesture.beginDrag();
    else
        gesture.endDragHeld(HeldGestures::oneShotHoldMs);
}

//==============================================================================
ComboBoxParameterBinding::ComboBoxParameterBinding(HeldGestures& gestures, juce::RangedAudioParameter& parameterToBind,
                                                   juce::ComboBox& comboBoxToBind)
    : comboBox(comboBoxToBind)
    , parameter(parameterToBind)
    , gesture(gestures.of(parameterToBind))
    , follower(parameterToBind, [this](float value) { setValue(value); })
{
    follower.sendInitialUpdate();
    comboBox.addListener(this);
}

ComboBoxParameterBinding::~ComboBoxParameterBinding()
{
    comboBox.removeListener(this);
}

void ComboBoxParameterBinding::setValue(float newValue)
{
    const auto normalised = parameter.convertTo0to1(newValue);
    // Spreads the normalised range evenly over the items: with 5 items, 0.6 gives round(0.6 × 4) =
    // 2, the third item. An index already selected is left alone, so no notification is raised.
    const auto index = juce::roundToInt(normalised * static_cast<float>(comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;

    const juce::ScopedValueSetter<bool> fromParameter(ignoreCallbacks, true);
    comboBox.setSelectedItemIndex(index, juce::sendNotificationSync);
}

void ComboBoxParameterBinding::comboBoxChanged(juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto numItems = comboBox.getNumItems();
    const auto selected = static_cast<float>(comboBox.getSelectedItemIndex());
    // The inverse of setValue: index 2 of 5 gives 2 / 4 = 0.5; a box with a single item sends 0.
    const auto normalised = numItems > 1 ? selected / static_cast<float>(numItems - 1) : 0.0f;
    sendEdit(gesture, parameter, parameter.convertFrom0to1(normalised), HeldGestures::oneShotHoldMs);
}
} // namespace quorin
