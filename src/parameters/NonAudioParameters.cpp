#include "parameters/NonAudioParameters.h"

namespace afw::parameters
{
juce::ValueTree getOrCreateNonAudioParameters(juce::ValueTree& stateTree)
{
    return stateTree.getOrCreateChildWithName(sNonAudioParametersId, nullptr);
}

void ProcessorDescriptor::addNonAudioParameters(juce::AudioProcessorValueTreeState& state) const
{
    auto tree = getOrCreateNonAudioParameters(state.state);

    for (const auto& descriptor : boolValues)
        addNonAudioParameter(tree, descriptor);

    for (const auto& descriptor : intValues)
        addNonAudioParameter(tree, descriptor);
}

NonAudioParameterManager::NonAudioParameterManager(juce::AudioProcessorValueTreeState& state,
                                                   const juce::String& propertyId)
    : apvts(&state)
    , id(propertyId)
{
    apvts->state.addListener(this);
    NonAudioParameterManager::valueTreeRedirected(apvts->state);
}

NonAudioParameterManager::~NonAudioParameterManager()
{
    apvts->state.removeListener(this);
    value.removeListener(this);
}

void NonAudioParameterManager::valueTreeRedirected(juce::ValueTree& newState)
{
    tree = getOrCreateNonAudioParameters(newState);

    // Re-pointing the value while it has no listener keeps the rebinding silent; the callback
    // below reports it once.
    value.removeListener(this);
    value.referTo(tree.getPropertyAsValue(id, nullptr));
    value.addListener(this);

    if (callback)
        callback(value);
}

void NonAudioParameterManager::valueChanged(juce::Value& changedValue)
{
    if (callback)
        callback(changedValue);

    changed.exchange(true);
}

NonAudioBooleanManager::NonAudioBooleanManager(juce::AudioProcessorValueTreeState& state,
                                               const juce::String& propertyId, juce::Button& targetButton,
                                               std::function<void(bool)> newCallback)
    : NonAudioParameterManager(state, propertyId)
    , button(&targetButton)
{
    // Build the weak-reference anchor now, on the constructing thread, so a restore on a host
    // thread only reads it.
    juce::WeakReference<NonAudioBooleanManager> anchor(this);

    setNewCallback(std::move(newCallback));
    valueChanged(value);

    button->onClick = [this] { value = button->getToggleState(); };
}

NonAudioBooleanManager::~NonAudioBooleanManager()
{
    // The click handler refers to this manager.
    if (button != nullptr)
        button->onClick = nullptr;
}

void NonAudioBooleanManager::setNewCallback(std::function<void(bool)> newCallback)
{
    boolCallback = std::move(newCallback);

    callback = [this](juce::Value& boundValue)
    {
        const bool isOn = boundValue.getValue(); // void reads false

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            showOnButton(isOn);
            return;
        }

        // A state restore on a host thread: the button is touched on the message thread only, with
        // the property as it stands by then.
        juce::MessageManager::callAsync(
            [manager = juce::WeakReference<NonAudioBooleanManager>(this)]
            {
                if (manager != nullptr)
                    manager->showOnButton(manager->value.getValue());
            });
    };
}

void NonAudioBooleanManager::showOnButton(bool isOn)
{
    if (button != nullptr)
        button->setToggleState(isOn, juce::sendNotification);

    if (boolCallback)
        boolCallback(isOn);
}
} // namespace afw::parameters
