#pragma once

#include "plugin/CurrentPreset.h"
#include "plugin/PresetSaveDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Keeps the user's presets (text files, as plugin/PresetText.h reads and writes them). The manager
// scans the preset folder and its sub-folders, reads a preset into the parameters, writes the
// parameters into a file of the preset folder, and keeps the current preset: its own, or one the
// plug-in instance keeps so that it outlives the window. A read or write that fails changes nothing
// and is told through onPresetProblem. Everything here runs on the message thread.
class PresetManager
{
public:
    // No preset comes near this size: a preset of this plug-in's 125 parameters, every value at
    // six digits, is 2159 bytes. A limit almost 500 times larger leaves room for any parameter set
    // to come and still reads in a moment; anything larger is no preset and is not read.
    static constexpr std::size_t maxPresetFileSize = 1024 * 1024;

    // Presets live in the platform's preset folder for this maker and product; the current preset
    // is the one `kept` holds, which outlives the manager.
    PresetManager(juce::AudioProcessorValueTreeState& state, CurrentPreset& kept, const std::string& productName,
                  const std::string& companyName, const std::string& extension);
    // The same with a current preset of the manager's own.
    PresetManager(juce::AudioProcessorValueTreeState& state, const std::string& productName,
                  const std::string& companyName, const std::string& extension);

    // Presets live in the given folder; the current preset is the one `kept` holds, or the
    // manager's own.
    PresetManager(juce::AudioProcessorValueTreeState& state, const juce::File& presetFolder, std::string productName,
                  std::string extension, CurrentPreset* kept = nullptr);

    ~PresetManager();

    // <data folder>/<company>/presets/<product>: on macOS the machine-wide
    // /Library/Application Support, elsewhere the user's data folder
    // ($XDG_DATA_HOME, by default ~/.local/share).
    static juce::File getPlatformPresetFolder(const std::string& companyName, const std::string& productName);

    // Rescans the preset folder into list and listSize, as plugin/PresetFolderScan.h walks it: the
    // preset files of the folder and, depth first, of its sub-folders, in the order the directories
    // list them. A folder that a link in the tree leads to is one of its sub-folders, and a link to
    // a preset file is listed like one; each file once.
    void createList();

    // A file counts as a preset when its name is longer than the extension and
    // ends in it (the dot is not checked).
    bool isCorrectSuffix(const std::string& name) const;

    // The file name without its last extension-length + 1 characters.
    std::string getLabelText(const std::string& path) const;

    // Reads a preset: every parameter goes back to its default, then takes the file's value, and
    // the file's name becomes the label. A file that is gone, cannot be read, is larger than any
    // preset or does not start with the product name changes nothing and is reported. currentPath
    // is left alone. True when the preset was read.
    bool loadPresetInternal(const std::string& path);

    // Writes the current parameters to path, which must lie in the preset folder or one of its
    // sub-folders, replacing a file there only once the new one is complete; a path that is a link
    // stays one, and the file it leads to is replaced, when that is a preset file (a link that
    // leads elsewhere is refused). Stale temporary files of saves that were killed are removed from
    // the folder written to. Then path becomes currentPath, its name the
    // label, and the folder is scanned again. A save that is refused or fails leaves the old file,
    // currentPath, label and list as they were and is reported. True when the preset was written.
    bool savePresetInternal(const std::string& path);

    // The preset bar's previous and next: read the entry before or after the current one (wrapping
    // round; from an empty currentPath, the last or the first entry) and make it current. The
    // current entry is the one whose path is currentPath, else the first whose display name
    // matches. When none is because the current preset's file has left the folder (renamed or
    // deleted) since a scan listed it, the step goes on from where it stood in that scan's list,
    // to its nearest neighbour there that is still listed, and tells the user it is gone; when
    // the list never held it, nothing happens. An entry that cannot be read is reported and
    // passed over, and the folder is scanned again afterwards; when none can be read, currentPath
    // stays.
    void loadPreviousPreset();
    void loadNextPreset();

    // Open the load or save dialog and return at once; a confirmed choice is read
    // or written later on the message thread. The save dialog stays above the window
    // that holds `ownerWindow`, when given.
    void load();
    void save(juce::Component* ownerWindow = nullptr);

    // What runs when a dialog has been confirmed: post the read or the write of
    // the chosen file to the message thread. Nothing happens if the manager is gone
    // by the time it runs. A preset read from the load dialog becomes currentPath when
    // the list holds it, and leaves currentPath empty when it does not.
    void handleLoadDialogResult(const juce::File& chosenFile);
    void handleSaveDialogResult(const juce::File& target);

    // The file a name confirmed in the save dialog stands for: the name, with the preset extension
    // added when missing, in the folder the dialog was showing. Refused, with the reason, when the
    // name holds a folder ("/", "..", a leading "~"; `typedName` is the name as typed, before JUCE
    // folds its ".." away), is empty or too long for a file name, when the preset's name (the file
    // name without the extension) is blank, invisible, holds a control character or starts with a
    // dot, when the folder is not the preset folder or one of its sub-folders, or when the file is
    // a link that may not be saved over.
    PresetSaveTarget resolveSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile,
                                       const juce::String& typedName = {}) const;

    const std::string& getPresetFolder() const noexcept { return presetFolder; }

    // True only while load() launches its dialog.
    bool loadDialogActive = false;

private:
    CurrentPreset ownCurrentPreset;
    // The instance's, or ownCurrentPreset.
    CurrentPreset& keptPreset;

public:
    // The preset counted as current; set by a save, by previous and next, by a
    // read from the load dialog, and by the preset bar.
    std::string& currentPath;
    // Display name of the preset last read or written.
    std::string& label;
    // Runs on the message thread after a preset has been read or written, however the read or
    // write was started (the preset bar, or a dialog that finished later), so that whatever shows
    // the label can follow it.
    std::function<void()> onPresetChanged;
    // Runs on the message thread when a preset could not be read or written, with a sentence that
    // tells the user which and why.
    std::function<void(const juce::String& message)> onPresetProblem;
    // Full paths of the presets found by the last scan, and their number. The list is kept with the
    // current preset, so that the scan of a window opened again can tell where it stood.
    int listSize = 0;
    std::vector<std::string>& list;

private:
    void stepThroughList(int step);
    void makeCurrent(const std::string& path);
    void loadChosenPreset(const std::string& path);
    bool readPreset(const std::string& path);
    // Each gives the reason, in the user's words, when it could not do its work, and then has
    // changed nothing.
    std::optional<juce::String> applyPresetFile(const std::string& path);
    std::optional<juce::String> writePresetFile(const std::string& path);
    void notifyPresetChanged();
    void reportProblem(const juce::String& message) const;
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
