#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The save dialog: JUCE's own file browser in a dialog box, shown asynchronously.
// Besides the chosen file it reports the folder the browser was showing, so that a
// name typed with a path in it can be told apart from a folder the user browsed to.
class PresetSaveDialog
{
public:
    using ResultHandler = std::function<void(const juce::File& shownFolder, const juce::File& chosenFile)>;

    PresetSaveDialog(const juce::String& title, const juce::File& initialFile, const juce::String& filePattern);

    // Closes a dialog that is still open; its result is dropped.
    ~PresetSaveDialog();

    // Opens the dialog and returns at once. The handler runs on the message thread
    // when the user confirms a file; a cancelled dialog calls nothing.
    void launchAsync(ResultHandler onChosen);

private:
    class Window;

    void finished(int result);

    const juce::String title;
    const juce::File initialFile;
    const juce::String filePattern;
    std::shared_ptr<Window> window;

    JUCE_DECLARE_NON_COPYABLE(PresetSaveDialog)
};

// Keeps the user's presets. A preset is a text file of lines ended by a line feed:
// the product name, the number of parameters N, then N pairs of a parameter id and
// its value normalised to 0..1. The manager scans the preset folder and its
// sub-folders, reads a preset into the parameters, writes the parameters into a
// file the user picks, and keeps the display name of the preset last read or
// written. Everything here runs on the message thread.
class PresetManager
{
public:
    // Presets live in the platform's preset folder for this maker and product.
    PresetManager(juce::AudioProcessorValueTreeState& state, const std::string& productName,
                  const std::string& companyName, const std::string& extension);

    // Presets live in the given folder.
    PresetManager(juce::AudioProcessorValueTreeState& state, const juce::File& presetFolder, std::string productName,
                  std::string extension);

    ~PresetManager();

    // <data folder>/<company>/presets/<product>: on macOS the machine-wide
    // /Library/Application Support, elsewhere the user's data folder
    // ($XDG_DATA_HOME, by default ~/.local/share).
    static juce::File getPlatformPresetFolder(const std::string& companyName, const std::string& productName);

    // Rescans the preset folder into list and listSize: the preset files of the
    // folder and, depth first, of its sub-folders, in the order the directories
    // list them.
    void createList();

    // A file counts as a preset when its name is longer than the extension and
    // ends in it (the dot is not checked).
    bool isCorrectSuffix(const std::string& name) const;

    // The file name without its last extension-length + 1 characters.
    std::string getLabelText(const std::string& path) const;

    // Reads a preset: every parameter goes back to its default, then takes the
    // file's value. A file that cannot be opened or does not start with the product
    // name changes nothing. currentPath is left alone.
    void loadPresetInternal(const std::string& path);

    // Writes the current parameters to path (currentPath becomes path), then takes
    // its name as the label and rescans the folder. If the file cannot be opened,
    // nothing else happens.
    void savePresetInternal(const std::string& path);

    // The preset bar's previous and next: make the entry before or after the
    // current one current (wrapping round; from an empty currentPath, the last or
    // the first entry) and read it. The current entry is the first whose display
    // name matches that of currentPath; when none does, nothing happens.
    void loadPreviousPreset();
    void loadNextPreset();

    // Open the load or save dialog and return at once; a confirmed choice is read
    // or written later on the message thread.
    void load();
    void save();

    // What runs when a dialog has been confirmed: post the read or the write of
    // the chosen file to the message thread. Nothing happens if the manager is gone
    // by the time it runs.
    void handleLoadDialogResult(const juce::File& chosenFile);
    void handleSaveDialogResult(const juce::File& shownFolder, const juce::File& chosenFile);

    // Where a save dialog's answer is written: the chosen file name, stripped of
    // any folders typed into it, in the folder the dialog was showing, with the
    // preset extension added when missing. Invalid when there is no usable name.
    static juce::File getSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile,
                                    const std::string& extension);

    const std::string& getPresetFolder() const noexcept { return presetFolder; }

    // True only while load() launches its dialog.
    bool loadDialogActive = false;
    // The preset counted as current; set by a save, by previous and next, and
    // by the preset bar.
    std::string currentPath;
    // Display name of the preset last read or written.
    std::string label = "Default";
    // Runs on the message thread after a preset has been read or written, however the read or
    // write was started (the preset bar, or a dialog that finished later), so that whatever shows
    // the label can follow it.
    std::function<void()> onPresetChanged;
    // Full paths of the presets found by the last scan, and their number.
    int listSize = 0;
    std::vector<std::string> list;

private:
    void collectPresetFiles(const std::string& folder);
    void stepThroughList(int step);
    std::string presetText() const;

    juce::AudioProcessorValueTreeState* apvts;
    const std::string productName;
    const std::string extension;
    const std::string presetFolder;
    std::unique_ptr<PresetSaveDialog> saveChooser;
    std::unique_ptr<juce::FileChooser> loadChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PresetManager)
    JUCE_DECLARE_NON_COPYABLE(PresetManager)
};
