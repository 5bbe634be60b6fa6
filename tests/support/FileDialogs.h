#pragma once

#include "support/Display.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

// Types a name into the open file dialog and confirms it, as the user's click on its button would;
// false when no file dialog is open. The dialog's answer arrives with the next messages.
inline bool confirmOpenFileDialog(const juce::String& typedName)
{
    auto* dialog = openDialog();
    auto* browser = dialog != nullptr ? findDescendant<juce::FileBrowserComponent>(*dialog) : nullptr;
    auto* nameBox = browser != nullptr ? findDescendant<juce::TextEditor>(*browser) : nullptr;
    if (nameBox == nullptr)
        return false;

    nameBox->setText(typedName, false);
    dialog->exitModalState(1);
    return true;
}
} // namespace test
