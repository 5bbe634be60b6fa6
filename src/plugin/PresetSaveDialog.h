#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Where a save would write, or why it may not: `file` is the preset file when `refusal` is empty.
// `writtenFile` is the file whose text is replaced: where `file` leads when it is a link, else
// `file` itself.
struct PresetSaveTarget
{
    juce::File file;
    juce::String refusal;
    juce::File writtenFile;
};

// The save dialog: JUCE's own file browser in a dialog box, shown asynchronously. A confirmed name
// is first turned into the file that would be written (by the resolver the owner gives, from the
// folder shown, the file JUCE makes of the name and the name as typed); while the dialog stays
// open, a name that may not be used is refused with its reason, and an existing file is written
// over only when the user agrees to replace exactly that file.
class PresetSaveDialog
{
public:
    using TargetResolver = std::function<PresetSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile,
                                                          const juce::String& typedName)>;
    using ResultHandler = std::function<void(const juce::File& target)>;

    PresetSaveDialog(const juce::String& title, const juce::File& initialFile, const juce::String& filePattern,
                     TargetResolver resolveTarget);

    // Closes a dialog that is still open, with any question it asks; its result is dropped.
    ~PresetSaveDialog();

    // Opens the dialog and returns at once, over and kept above the window that holds `ownerWindow`
    // (any component of the plug-in's window; none for a dialog of its own, centred on the screen).
    // The handler runs on the message thread with the file to write once the user has confirmed a
    // usable name; a dialog cancelled (its button, Escape or closed with its owner) calls nothing.
    void launchAsync(ResultHandler onChosen, juce::Component* ownerWindow = nullptr);

private:
    class Window;

    void finished(int result);
    void ask(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
             const juce::StringArray& buttons, std::function<void(bool confirmed)> onAnswer);
    void close(const juce::File& target);

    const juce::String title;
    const juce::File initialFile;
    const juce::String filePattern;
    const TargetResolver resolveTarget;
    std::shared_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE(PresetSaveDialog)
};
