#pragma once

#include "parameters/Descriptors.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace afw::parameters
{
// The "NonAudioParameters" child of a state tree, created and appended (without undo) when the tree
// has none, so there is only ever one. An invalid tree gives an invalid child and creates nothing.
juce::ValueTree getOrCreateNonAudioParameters(juce::ValueTree& stateTree);

// Gives `tree` the descriptor's property at its default unless the property is already there.
template<typename Descriptor>
void addNonAudioParameter(juce::ValueTree& tree, Descriptor& descriptor)
{
    if (tree.isValid() && !tree.hasProperty(descriptor.id))
        tree.setProperty(descriptor.id, descriptor.defaultValue, nullptr);
}

// Binds one property of the "NonAudioParameters" child to `value` and runs `callback` on every
// change and after every (re)binding. When the host replaces the state tree the manager binds to
// the child of the new tree, on the thread that replaced it, and runs the callback there.
class NonAudioParameterManager : public juce::ValueTree::Listener, public juce::Value::Listener
{
public:
    NonAudioParameterManager(juce::AudioProcessorValueTreeState& state, const juce::String& propertyId);
    ~NonAudioParameterManager() override;

    void valueTreeRedirected(juce::ValueTree& newState) override;
    void valueChanged(juce::Value& changedValue) override;

    std::function<void(juce::Value&)> callback = [](juce::Value&) {};
    juce::AudioProcessorValueTreeState* apvts;
    juce::Value value;
    juce::String id;
    juce::ValueTree tree;
    // Raised after each change callback, for a poller on another thread to take by exchange.
    std::atomic<bool> changed{false};

private:
    JUCE_DECLARE_NON_COPYABLE(NonAudioParameterManager)
};

// Mirrors a bool property on a button: the button shows the property, and clicking the button
// writes its toggle state back. Button work always runs on the message thread; a re-binding on
// another thread hands it over. Destroying the manager unhooks the button.
class NonAudioBooleanManager : public NonAudioParameterManager
{
public:
    NonAudioBooleanManager(
        juce::AudioProcessorValueTreeState& state, const juce::String& propertyId, juce::Button& button,
        std::function<void(bool)> callback = [](bool) {});
    ~NonAudioBooleanManager() override;

    // Runs `newCallback` with the property's state after the button has been updated.
    void setNewCallback(std::function<void(bool)> newCallback);

    juce::Component::SafePointer<juce::Button> button;
    std::function<void(bool)> boolCallback;

private:
    void showOnButton(bool isOn);

    JUCE_DECLARE_WEAK_REFERENCEABLE(NonAudioBooleanManager)
    JUCE_DECLARE_NON_COPYABLE(NonAudioBooleanManager)
};
} // namespace afw::parameters
