#pragma once

#include "support/Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Driving the preset file dialogs in tests. The dialogs are real windows and need a display.
namespace test
{
inline juce::Component* openDialog()
{
    return juce::Component::getCurrentlyModalComponent();
}

template<typename Child>
Child* findDescendant(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* match = dynamic_cast<Child*>(child))
            return match;
        if (auto* match = findDescendant<Child>(*child))
            return match;
    }
    return nullptr;
}

// Clicks the button with this text in the open dialog or message box, as the user would; false
// when there is none. The click, and what it does, arrive with the next messages.
inline bool pressDialogButton(const juce::String& text)
{
    auto* dialog = openDialog();
    if (dialog == nullptr)
        return false;

    std::vector<juce::Component*> pending{dialog};
    while (!pending.empty())
    {
        auto* component = pending.back();
        pending.pop_back();
        if (auto* button = dynamic_cast<juce::Button*>(component); button != nullptr && button->getButtonText() == text)
        {
            button->triggerClick();
            return true;
        }
        for (auto* child : component->getChildren())
            pending.push_back(child);
    }
    return false;
}

// Types a name into the open file dialog and confirms it with the dialog's own button ("Save" or
// "Open"), as the user would; false when no file dialog is open. The dialog's answer arrives with
// the next messages.
inline bool confirmOpenFileDialog(const juce::String& typedName)
{
    auto* dialog = openDialog();
    auto* browser = dialog != nullptr ? findDescendant<juce::FileBrowserComponent>(*dialog) : nullptr;
    auto* nameBox = browser != nullptr ? findDescendant<juce::TextEditor>(*browser) : nullptr;
    if (nameBox == nullptr)
        return false;

    // With a notification, as typing sends one: the dialog enables its button for the new name
    // before the click arrives.
    nameBox->setText(typedName, true);
    return pressDialogButton(browser->getActionVerb());
}

// The message box shown over a dialog, if it is the modal window now.
inline juce::AlertWindow* openMessageBox()
{
    return dynamic_cast<juce::AlertWindow*>(openDialog());
}

} // namespace test
