#pragma once

#include "gui/BypassButton.h"
#include "gui/ComponentMouseStateManager.h"
#include "gui/ComponentProperties.h"
#include "gui/HeldGestureAttachments.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinSlider.h"
#include "gui/QuorinTabSlider.h"
#include "gui/SyncSwitch.h"
#include "gui/TabButtonManager.h"
#include "parameters/Config.h"
#include "parameters/NonAudioParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace quorin
{
// Turns one parameter group into the controls of one editor panel, each bound to its parameter:
// a knob per slider record, a switch (or a module cell, or a knob's on/off button) per switch
// record, a toggle per non-automatable bool, a binder per non-automatable int and a choice box per
// choice record. The controls that the panel shows become visible children of `parent`; the panel
// lays them out and wires them further by their position in the lists below, which is the record's
// position in its list (the switch lists aside, see `buttons` and `bypassButtons`).
//
// The member order is the tear-down order in reverse: the attachments go first, while their
// controls and parameters still exist, then the controls, then the managers that decorate them,
// the hover tracker last. Message thread only; neither copied nor moved (the hover tracker and the
// managers are registered by address).
template<typename T>
class ProcessorDescriptorGui
{
    static_assert(std::is_base_of_v<afw::parameters::ProcessorDescriptor, T>, "a parameter group");

public:
    using SliderAttachment = HeldSliderAttachment;
    using ButtonAttachment = HeldButtonAttachment;
    using ComboBoxAttachment = HeldComboBoxAttachment;

    // Every control binds to the parameter (or non-automatable property) whose id is the record's
    // id followed by `idSuffix`, and edits it inside that parameter's gesture of `gestures` (the
    // editor's, which outlives the panel); captions and names stay the records' own. `parent` must
    // not be null.
    ProcessorDescriptorGui(const T& descriptor, juce::AudioProcessorValueTreeState& state, HeldGestures& gestures,
                           juce::Component* parent, const juce::String& idSuffix);

    // The manager that decorates `module` (a module button, knob or choice box), or null.
    TabButtonManager* findTabButtonManager(const juce::Component& module) const;

    const T* const descriptor;
    // The editor's change gestures, shared by every control of the editor that edits a parameter.
    HeldGestures& heldGestures;
    ComponentMouseStateManager mouseStateManager;
    // One per module cell, per knob on/off button, per toggling switch with an icon and per choice
    // box with an icon, in that order of the records.
    juce::OwnedArray<TabButtonManager> tabButtonManagers;
    // Knob i is slider record i: a QuorinSlider on the mid bar, a QuorinTabSlider elsewhere.
    juce::OwnedArray<juce::Slider> sliders;
    // The plain switches and the module buttons, in record order; a knob's on/off button takes no
    // place here. A toggling plain switch is a SwitchButton.
    juce::OwnedArray<juce::Button> buttons;
    juce::OwnedArray<juce::ToggleButton> toggles;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    // Every control added to the parent, in the order added: knobs, switches, toggles, choice boxes.
    std::vector<juce::Component*> components;
    juce::OwnedArray<afw::parameters::NonAudioBooleanManager> booleanManagers;
    juce::OwnedArray<afw::parameters::NonAudioParameterManager> valueManagers;
    // The on/off buttons of module cells and knobs, in record order; each is a child of the control
    // it switches (its manager put it there).
    juce::OwnedArray<juce::Button> bypassButtons;
    juce::OwnedArray<SliderAttachment> sliderAttachments;
    juce::OwnedArray<ButtonAttachment> buttonAttachments;
    juce::OwnedArray<ComboBoxAttachment> comboBoxAttachments;

private:
    void addKnob(const afw::parameters::SliderDescriptor<float>& record);
    void addSwitch(const afw::parameters::BooleanDescriptor& record);
    void addPlainSwitch(const afw::parameters::BooleanDescriptor& record);
    void addModuleCell(const afw::parameters::BooleanDescriptor& record);
    void addKnobBypass(const afw::parameters::BooleanDescriptor& record, juce::Slider& knob);
    void addToggle(juce::ValueTree& nonAudioParameters, const afw::parameters::ValueDescriptor<bool>& record);
    void addValueBinder(juce::ValueTree& nonAudioParameters, const afw::parameters::ValueDescriptor<int>& record);
    void addComboBox(const afw::parameters::ComboBoxDescriptor& record);

    std::unique_ptr<juce::Button> makeBypassButton(const afw::parameters::BooleanDescriptor& record) const;
    void show(juce::Component& control);
    juce::String parameterId(const juce::String& recordId) const { return recordId + mIdSuffix; }

    juce::AudioProcessorValueTreeState& mState;
    juce::Component& mParent;
    const juce::String mIdSuffix;

    JUCE_DECLARE_NON_COPYABLE(ProcessorDescriptorGui)
    JUCE_DECLARE_NON_MOVEABLE(ProcessorDescriptorGui)
};

//==============================================================================
template<typename T>
ProcessorDescriptorGui<T>::ProcessorDescriptorGui(const T& descriptorToBuild, juce::AudioProcessorValueTreeState& state,
                                                  HeldGestures& gestures, juce::Component* parent,
                                                  const juce::String& idSuffix)
    : descriptor(&descriptorToBuild)
    , heldGestures(gestures)
    , mState(state)
    , mParent(*parent)
    , mIdSuffix(idSuffix)
{
    for (const auto& record : descriptor->sliders)
        addKnob(record);

    // A knob's on/off button goes onto a knob made above.
    for (const auto& record : descriptor->booleans)
        addSwitch(record);

    // Made (once, appended) for every group, also one without values of its own.
    auto nonAudioParameters = afw::parameters::getOrCreateNonAudioParameters(mState.state);

    for (const auto& record : descriptor->boolValues)
        addToggle(nonAudioParameters, record);

    for (const auto& record : descriptor->intValues)
        addValueBinder(nonAudioParameters, record);

    for (const auto& record : descriptor->comboBoxes)
        addComboBox(record);
}

template<typename T>
TabButtonManager* ProcessorDescriptorGui<T>::findTabButtonManager(const juce::Component& module) const
{
    for (auto* manager : tabButtonManagers)
        if (manager->getModule() == &module)
            return manager;
    return nullptr;
}

template<typename T>
void ProcessorDescriptorGui<T>::show(juce::Component& control)
{
    control.setVisible(true);
    mParent.addChildComponent(control, -1);
    components.push_back(&control);
}

template<typename T>
void ProcessorDescriptorGui<T>::addKnob(const afw::parameters::SliderDescriptor<float>& record)
{
    auto& knob = record.midBarSlider ? *sliders.add(std::make_unique<QuorinSlider>())
                                     : *sliders.add(std::make_unique<QuorinTabSlider>());

    if (!record.midBarSlider)
        knob.setSize(71, 51);
    else if (record.subPanel)
        knob.getProperties().set(sSubPanelIdentifier, true);

    mouseStateManager.addComponent(knob);
    knob.setName(record.label);
    knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    // One space always: the text box recognises the "off " of a parameter at its start by it.
    knob.setTextValueSuffix(" " + record.displayParameters.suffix);
    knob.getProperties().set(sSliderGreyoutIdentifier, record.greyout);
    knob.getProperties().set(sSliderGreyoutValueIdentifier, static_cast<double>(record.greyoutValue));

    knob.setVisible(true);
    mParent.addChildComponent(knob, -1);

    // Style and suffix are in place, so the attachment's first update shows the final text.
    sliderAttachments.add(std::make_unique<SliderAttachment>(heldGestures, mState, parameterId(record.id), knob));
    components.push_back(&knob);
}

template<typename T>
void ProcessorDescriptorGui<T>::addSwitch(const afw::parameters::BooleanDescriptor& record)
{
    if (!record.bypass)
    {
        addPlainSwitch(record);
        return;
    }

    if (record.position == -1)
    {
        addModuleCell(record);
        return;
    }

    // A group that names a knob it does not have is a programming error; the switch is left out
    // rather than built without a control to sit on.
    auto* knob = sliders[record.position];
    jassert(knob != nullptr);
    if (knob != nullptr)
        addKnobBypass(record, *knob);
}

template<typename T>
std::unique_ptr<juce::Button>
ProcessorDescriptorGui<T>::makeBypassButton(const afw::parameters::BooleanDescriptor& record) const
{
    if (record.momentary)
        return std::make_unique<afw::gui::MomentaryButton<juce::TextButton>>();
    return BypassButton::createDrawableButton(record.label);
}

template<typename T>
void ProcessorDescriptorGui<T>::addPlainSwitch(const afw::parameters::BooleanDescriptor& record)
{
    juce::Button* button = nullptr;

    if (record.momentary)
    {
        // On only while held: it never toggles and carries no icon.
        button = buttons.add(std::make_unique<afw::gui::MomentaryButton<juce::TextButton>>());
    }
    else
    {
        button = buttons.add(std::make_unique<SwitchButton>());
        button->setClickingTogglesState(true);

        if (record.icon != nullptr)
            tabButtonManagers.add(
                std::make_unique<TabButtonManager>(nullptr, button, record.icon, record.sidechainButton));
    }

    mouseStateManager.addComponent(*button);

    if (record.subPanel)
        button->getProperties().set(sSubPanelIdentifier, true);

    buttonAttachments.add(std::make_unique<ButtonAttachment>(heldGestures, mState, parameterId(record.id), *button));

    button->setVisible(true);
    mParent.addChildComponent(*button, -1);
    button->setName(record.label);
    button->setButtonText(record.label);
    components.push_back(button);
}

template<typename T>
void ProcessorDescriptorGui<T>::addModuleCell(const afw::parameters::BooleanDescriptor& record)
{
    auto& bypass = *bypassButtons.add(makeBypassButton(record));
    auto& module = *buttons.add(std::make_unique<juce::TextButton>());

    auto& manager = *tabButtonManagers.add(
        std::make_unique<TabButtonManager>(&bypass, &module, record.icon, record.sidechainButton));
    manager.setBypassIsMomentary(record.momentary);

    if (record.subPanel)
        module.getProperties().set(sSubPanelIdentifier, true);

    mouseStateManager.addComponent(module);

    // After the manager: the attachment's first click reaches the manager's handler, so the cell
    // opens muted exactly when its module is off. Only the bypass button carries the parameter.
    buttonAttachments.add(std::make_unique<ButtonAttachment>(heldGestures, mState, parameterId(record.id), bypass));

    show(module);
    module.setName(record.label);
    module.setButtonText(record.label);

    module.getProperties().set(sButtonTypeIdentifier, 0);
    bypass.getProperties().set(sButtonTypeIdentifier, 1);

    module.setClickingTogglesState(true);
    bypass.setClickingTogglesState(true);
}

template<typename T>
void ProcessorDescriptorGui<T>::addKnobBypass(const afw::parameters::BooleanDescriptor& record, juce::Slider& knob)
{
    auto& bypass = *bypassButtons.add(makeBypassButton(record));
    bypass.setClickingTogglesState(true);
    bypass.getProperties().set(sButtonTypeIdentifier, 1);

    auto& manager =
        *tabButtonManagers.add(std::make_unique<TabButtonManager>(&bypass, &knob, record.icon, record.sidechainButton));
    manager.mHideIconOnHover = true;

    buttonAttachments.add(std::make_unique<ButtonAttachment>(heldGestures, mState, parameterId(record.id), bypass));
}

template<typename T>
void ProcessorDescriptorGui<T>::addToggle(juce::ValueTree& nonAudioParameters,
                                          const afw::parameters::ValueDescriptor<bool>& record)
{
    auto withSuffix = record;
    withSuffix.id = parameterId(record.id);
    afw::parameters::addNonAudioParameter(nonAudioParameters, withSuffix);

    auto& toggle = *toggles.add(std::make_unique<juce::ToggleButton>());
    toggle.setName(record.name);
    toggle.setButtonText(record.name);
    toggle.setClickingTogglesState(true);
    toggle.setVisible(true);
    mParent.addChildComponent(toggle, -1);

    booleanManagers.add(std::make_unique<afw::parameters::NonAudioBooleanManager>(mState, withSuffix.id, toggle));
    components.push_back(&toggle);
}

template<typename T>
void ProcessorDescriptorGui<T>::addValueBinder(juce::ValueTree& nonAudioParameters,
                                               const afw::parameters::ValueDescriptor<int>& record)
{
    auto withSuffix = record;
    withSuffix.id = parameterId(record.id);
    afw::parameters::addNonAudioParameter(nonAudioParameters, withSuffix);

    valueManagers.add(std::make_unique<afw::parameters::NonAudioParameterManager>(mState, withSuffix.id));
}

template<typename T>
void ProcessorDescriptorGui<T>::addComboBox(const afw::parameters::ComboBoxDescriptor& record)
{
    auto& box = *comboBoxes.add(std::make_unique<juce::ComboBox>());

    // Header, then a separator before every item; item k (id k + 1) is choice k.
    auto* menu = box.getRootMenu();
    menu->addSectionHeader(record.header);
    for (int choice = 0; choice < record.choices.size(); ++choice)
    {
        menu->addSeparator();
        box.addItem(record.choices[choice], choice + 1);
    }

    box.setName(record.name);
    box.setVisible(true);
    mParent.addChildComponent(box, -1);

    comboBoxAttachments.add(std::make_unique<ComboBoxAttachment>(heldGestures, mState, parameterId(record.id), box));
    components.push_back(&box);

    if (record.showIcon)
        tabButtonManagers.add(std::make_unique<TabButtonManager>(nullptr, &box, record.icon, false));
}

// The seven groups' panels are built in one place (ProcessorDescriptorGui.cpp).
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::MidBar>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::MainTab>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::Sidechain>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::Detune>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::SidechainDetune>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::Phaser>;
extern template class ProcessorDescriptorGui<ConfigurationDescriptor::Resonator>;
} // namespace quorin
