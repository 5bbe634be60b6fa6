/*
 * Manages the plugin's presets: it scans the preset folder for files with the extension, reads and
 * writes them through the parameter state, and steps previous and next through the scanned list.
 * Current path, label and list are initialised from a CurrentPreset the caller may pass in, else
 * from one the manager owns. Dialog choices are carried out later on the message thread through a
 * weak reference, so a manager destroyed meanwhile does nothing. Failures go to onPresetProblem
 * and successes to onPresetChanged; a save, or a step that met unreadable files, rescans the list.
 */
#include "plugin/PresetManager.h"

#include "plugin/HeldHostValues.h"
#include "plugin/PresetFolderScan.h"
#include "plugin/PresetList.h"
#include "plugin/PresetNameRules.h"
#include "plugin/PresetText.h"
#include "plugin/PresetTreeRules.h"
#include "plugin/WholeFileIO.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

// u8path reads the bytes as UTF-8 on every platform, where a plain path would use the native
// narrow encoding.
fs::path toPath(const std::string& utf8)
{
    return fs::u8path(utf8);
}

// Only parameters with an ID can be named in a preset; any other parameter is passed over.
std::vector<juce::AudioProcessorParameterWithID*> parametersOf(juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameterWithID*> result;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            result.push_back(withId);
    return result;
}

// "Could not load "Warm.qvx". Permission denied."
juce::String problemWith(const char* action, const std::string& path, const juce::String& reason)
{
    // The reason gets a full stop only when it lacks one, so messages from either source end
    // alike.
    return juce::String("Could not ") + action + " \"" + quorin::preset_tree::shown(toPath(path).filename()) + "\". " +
           reason + (reason.endsWithChar('.') ? "" : ".");
}

PresetSaveTarget refusedWith(const juce::String& reason)
{
    // Only the reason is set: no file and an empty third member.
    return {{}, reason, {}};
}

juce::String isAFolder(const juce::String& name)
{
    return "\"" + name + "\" is a folder. Type a name for the preset.";
}

// The longest file name most file systems take, in bytes.
constexpr int maxFileNameBytes = 255;
} // namespace

//==============================================================================
PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, CurrentPreset& kept,
                             const std::string& productNameToUse, const std::string& companyName,
                             const std::string& extensionToUse)
    : PresetManager(state, getPlatformPresetFolder(companyName, productNameToUse), productNameToUse, extensionToUse,
                    &kept)
{
}

// Delegates without a CurrentPreset, so the manager falls back on its own.
PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, const std::string& productNameToUse,
                             const std::string& companyName, const std::string& extensionToUse)
    : PresetManager(state, getPlatformPresetFolder(companyName, productNameToUse), productNameToUse, extensionToUse)
{
}

// currentPath, label and list are initialised from keptPreset, so keptPreset must be declared
// before them. presetFolder always ends in "/", which writePresetFile and resolveSaveTarget rely
// on.
PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, const juce::File& folder,
                             std::string productNameToUse, std::string extensionToUse, CurrentPreset* kept)
    : keptPreset(kept != nullptr ? *kept : ownCurrentPreset)
    , currentPath(keptPreset.path)
    , label(keptPreset.label)
    , list(keptPreset.list)
    , apvts(&state)
    , productName(std::move(productNameToUse))
    , extension(std::move(extensionToUse))
    , presetFolder(folder.getFullPathName().toStdString() + "/")
{
    // The list is scanned before the dialogs exist, so stepping works from the start.
    createList();

    const auto pattern = juce::String("*.") + juce::String(extension);
    // The suggested file is "New Preset" with the extension, or a numbered variant when that
    // exists; every name chosen goes through resolveSaveTarget before anything is written.
    saveChooser = std::make_unique<PresetSaveDialog>(
        "Choose output file location...",
        folder.getNonexistentChildFile("New Preset", juce::String(".") + juce::String(extension), true), pattern,
        [this](const juce::File& shownFolder, const juce::File& chosenFile, const juce::String& typedName)
        { return resolveSaveTarget(shownFolder, chosenFile, typedName); });
    // Both the load and the save dialog filter on "*." plus the extension.
    loadChooser = std::make_unique<juce::FileChooser>("Choose preset...", folder, pattern, false, false, nullptr);
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getPlatformPresetFolder(const std::string& companyName, const std::string& productName)
{
#if JUCE_MAC
    const juce::File dataFolder("/Library/Application Support");
#elif JUCE_LINUX || JUCE_BSD
    // An XDG_DATA_HOME that is unset or relative is ignored, as the XDG base directory rules say,
    // and ~/.local/share is used: then company/presets/product under it.
    const auto xdgDataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto dataFolder =
        juce::File::isAbsolutePath(xdgDataHome)
            ? juce::File(xdgDataHome)
            : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
#else
    const auto dataFolder = juce::File::getSpecialLocation(juce::File::commonApplicationDataDirectory);
#endif
    return dataFolder.getChildFile(juce::String(companyName))
        .getChildFile("presets")
        .getChildFile(juce::String(productName));
}

//==============================================================================
void PresetManager::createList()
{
    // Files are accepted by their suffix alone; see isCorrectSuffix.
    auto found = quorin::preset_folder::findPresetFiles(presetFolder, [this](const std::string& name)
                                                        { return isCorrectSuffix(name); });

    // The list before is all that tells where a preset whose file has just left the folder stood.
    if (!currentPath.empty())
    {
        // Example: the current preset was in the old list but the scan no longer finds it, so the
        // old list is kept in listItLeft for stepping to find its neighbours; when it is found
        // again, that record is dropped.
        const bool wasListed = std::find(list.begin(), list.end(), currentPath) != list.end();
        // A plain string match is tried first so that only an unmatched path costs findEntry's
        // normalising and file-system comparisons.
        const bool isListed = std::find(found.begin(), found.end(), currentPath) != found.end() ||
                              quorin::preset_list::findEntry(found, currentPath) >= 0;
        if (isListed)
            keptPreset.listItLeft.clear();
        else if (wasListed)
            keptPreset.listItLeft = std::move(list);
    }

    list = std::move(found);
    listSize = static_cast<int>(list.size());
}

bool PresetManager::isCorrectSuffix(const std::string& name) const
{
    // The name must be longer than the extension, so a file named just the extension is not taken.
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

std::string PresetManager::getLabelText(const std::string& path) const
{
    const auto length = static_cast<long long>(path.size());
    // Index of the last character before "." and the extension. Example: "/p/Warm.qvx" (11 bytes)
    // with "qvx" gives 6, so "/p/Warm" is kept and "Warm" returned; a path too short for the
    // suffix gives an empty label.
    const auto lastKept = length - static_cast<long long>(extension.size()) - 2;
    if (lastKept < 0)
        return {};

    const auto withoutExtension = path.substr(0, static_cast<size_t>(lastKept + 1));
    const auto slash = withoutExtension.rfind('/');
    return slash == std::string::npos ? withoutExtension : withoutExtension.substr(slash + 1);
}

//==============================================================================
bool PresetManager::loadPresetInternal(const std::string& path)
{
    // Unlike loadChosenPreset, the current path is left as it was.
    if (!readPreset(path))
        return false;

    notifyPresetChanged();
    return true;
}

void PresetManager::loadChosenPreset(const std::string& path)
{
    if (!readPreset(path))
        return;

    // Previous and next go on from the chosen preset; from one the list does not hold, as from none.
    const auto entry = quorin::preset_list::findEntry(list, path);
    // The list's own spelling of the path becomes current, so later plain string matches against
    // the list succeed.
    makeCurrent(entry >= 0 ? list[static_cast<size_t>(entry)] : std::string());
    notifyPresetChanged();
}

bool PresetManager::readPreset(const std::string& path)
{
    if (const auto problem = applyPresetFile(path))
    {
        reportProblem(problemWith("load", path, *problem));
        return false;
    }
    return true;
}

std::optional<juce::String> PresetManager::applyPresetFile(const std::string& path)
{
    using Status = quorin::whole_file::ReadResult::Status;

    std::string bytes;
    // The read stops at maxPresetFileSize, so a huge file is refused without being read whole.
    const auto result = quorin::whole_file::read(toPath(path), maxPresetFileSize, bytes);
    if (result.status == Status::failed)
        return quorin::preset_tree::described(result.error);
    if (result.status == Status::notAFile)
        return juce::String("It is not a file");
    if (result.status == Status::tooLarge)
        return juce::String("It is far too large to be a preset");

    const auto values = quorin::preset_text::parsePresetText(bytes, productName);
    // Parsing yields nothing for text that is not a preset of this product, and no parameter is
    // touched then.
    if (!values)
        return "It is not a " + juce::String(productName) + " preset";

    // The preset is the user's word now, over any value the host gave before, as a state the host
    // loads is: what was carried is dropped before the parameters change.
    if (auto* holder = dynamic_cast<quorin::HoldsHostValues*>(&apvts->processor))
        holder->heldHostValues().presetLoadBegins();
    // Every parameter goes back to its default first, so one the file does not name keeps no value
    // from before.
    for (auto* parameter : apvts->processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    for (const auto& [id, value] : *values)
        if (auto* parameter = apvts->getParameter(juce::String::fromUTF8(id.data(), static_cast<int>(id.size()))))
            parameter->setValueNotifyingHost(value);

    // The label changes only after the values were applied.
    label = getLabelText(path);
    return std::nullopt;
}

std::string PresetManager::presetText() const
{
    std::vector<quorin::preset_text::ParameterValue> values;
    for (auto* parameter : parametersOf(apvts->processor))
    {
        const auto& id = parameter->paramID;
        const auto* plainValue = apvts->getRawParameterValue(id);
        // The stored plain value is converted back to 0..1 through the parameter's range; a
        // parameter without one gives its normalised value directly.
        const float normalised = plainValue != nullptr ? apvts->getParameterRange(id).convertTo0to1(plainValue->load())
                                                       : parameter->getValue();
        values.emplace_back(id.toStdString(), normalised);
    }
    return quorin::preset_text::formatPresetText(productName, values);
}

bool PresetManager::savePresetInternal(const std::string& path)
{
    if (const auto problem = writePresetFile(path))
    {
        reportProblem(problemWith("save", path, *problem));
        return false;
    }

    // The saved file becomes current before the rescan, so the list built next holds it and
    // previous and next go on from it.
    makeCurrent(path);
    label = getLabelText(path);
    createList();
    notifyPresetChanged();
    return true;
}

std::optional<juce::String> PresetManager::writePresetFile(const std::string& path)
{
    if (const auto refusal = quorin::preset_tree::whyNotInTree(presetFolder, toPath(path)))
        return refusal;

    // The platform preset folder may not exist before the first preset is saved; when it cannot be
    // made, that is what the user needs to hear, not that the file is missing.
    const auto folder = toPath(path).parent_path();
    // presetFolder ends in "/", so its parent_path is the preset folder itself: only a save
    // straight into it creates folders, that one with its parents; a sub-folder must already
    // exist.
    if (folder == toPath(presetFolder).parent_path())
    {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return quorin::preset_tree::described(error);
    }

    quorin::preset_tree::WriteTarget target;
    if (const auto refusal = quorin::preset_tree::openWriteTarget(presetFolder, toPath(path), extension, target))
        return refusal;
    // The whole text replaces the file; a folder in the way gets a message of its own.
    if (const auto error = quorin::whole_file::replace(target.folder, target.name, presetText()))
        return error == std::errc::is_a_directory ? juce::String("It is a folder")
                                                  : quorin::preset_tree::described(error);
    return std::nullopt;
}

PresetSaveTarget PresetManager::resolveSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile,
                                                  const juce::String& typedName) const
{
    // No file, or the shown folder itself, means no name was typed.
    if (chosenFile == juce::File() || chosenFile == shownFolder)
        return refusedWith("Type a name for the preset.");

    // Spaces and invisible characters around the name (a pasted line's end, say) would only make a
    // preset that looks like another: "Warm " is "Warm".
    const auto name = quorin::preset_names::trimmed(chosenFile.getFileName());
    // JUCE reads a name with a folder in it as a path: "../x", "a/b" and "/x" leave the shown
    // folder, and a leading "~" names a home folder.
    // JUCE folds a ".." away ("Cloud/../x" is x in the shown folder): the name as typed tells.
    if (chosenFile.getParentDirectory() != shownFolder || name.startsWithChar('~') ||
        quorin::preset_names::climbs(typedName))
        return refusedWith("A preset name cannot contain \"/\" or \"..\", nor start with \"~\".");

    // The chosen name as typed is an existing folder.
    if (chosenFile.isDirectory())
        return refusedWith(isAFolder(name));

    const auto suffix = juce::String(".") + juce::String(extension);
    // Example with extension "qvx": "Warm.qvx" and "Warm" both give preset name "Warm" and file
    // name "Warm.qvx"; trimming again removes spaces left before the suffix.
    const auto presetName =
        quorin::preset_names::trimmed(name.endsWith(suffix) ? name.dropLastCharacters(suffix.length()) : name);
    const auto fileName = presetName + suffix;

    // The preset bar shows this name, and the load dialog hides files whose names start with a dot.
    if (const auto refusal = quorin::preset_names::whyNotAPresetName(presetName))
        return refusedWith(*refusal);

    // Counted in UTF-8 bytes, not characters: an accented letter takes two or more.
    if (static_cast<int>(fileName.getNumBytesAsUTF8()) > maxFileNameBytes)
        return refusedWith("The name is too long for a file. Type a shorter one.");

    // With the extension added, the name may still be that of a folder: nothing to replace.
    const auto target = shownFolder.getChildFile(fileName);
    if (target.isDirectory())
        return refusedWith(isAFolder(fileName));
    const auto targetPath = toPath(target.getFullPathName().toStdString());
    // The final name is checked against the tree again, now that the extension is added.
    if (quorin::preset_tree::whyNotInTree(presetFolder, targetPath))
        return refusedWith("Presets are saved in the preset folder and its sub-folders:\n" +
                           juce::String(presetFolder).dropLastCharacters(1));
    if (const auto refusal = quorin::preset_tree::whyLinkMayNotBeSavedOver(targetPath, extension))
        return refusedWith("\"" + fileName + "\" cannot be replaced. " + *refusal + ".");

    // The third member is the file fileWrittenFor gives for the target, in the form shown to the
    // user.
    return {target, {}, juce::File(quorin::preset_tree::shown(quorin::preset_tree::fileWrittenFor(targetPath)))};
}

void PresetManager::makeCurrent(const std::string& path)
{
    currentPath = path;
    // Any preset made current ends the record of where a preset that left the list stood.
    keptPreset.listItLeft.clear();
}

void PresetManager::notifyPresetChanged()
{
    if (onPresetChanged)
        onPresetChanged();
}

void PresetManager::reportProblem(const juce::String& message) const
{
    if (onPresetProblem)
        onPresetProblem(message);
}

//==============================================================================
void PresetManager::load()
{
    // The flag is set only while launchAsync runs; that call returns before the user chooses, and
    // the choice arrives through the callback.
    loadDialogActive = true;
    loadChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) { handleLoadDialogResult(chooser.getResult()); });
    loadDialogActive = false;
}

void PresetManager::save(juce::Component* ownerWindow)
{
    saveChooser->launchAsync([this](const juce::File& target) { handleSaveDialogResult(target); }, ownerWindow);
}

void PresetManager::loadNextPreset()
{
    stepThroughList(1);
}

void PresetManager::loadPreviousPreset()
{
    stepThroughList(-1);
}

void PresetManager::stepThroughList(int step)
{
    const int size = static_cast<int>(list.size());
    // From no current preset, the first step lands on the first or the last entry.
    int position = step > 0 ? -1 : size;
    // With a current preset, stepping goes on from its entry, found by path or else by label.
    if (!currentPath.empty())
    {
        position = quorin::preset_list::findCurrentEntry(
            list, currentPath, [this](const std::string& path) { return getLabelText(path); });
        if (position < 0)
        {
            // Example: current b has left, listItLeft [a,b,c], list [a,c], step +1: the position
            // is 0, so the first entry tried is c.
            const auto whereItStood =
                quorin::preset_list::positionOfLeftEntry(list, keptPreset.listItLeft, currentPath, step);
            // With no record of where it stood, nothing is loaded and nothing is reported.
            if (!whereItStood)
                return;
            reportProblem("\"" + quorin::preset_tree::shown(toPath(currentPath).filename()) +
                          "\" is no longer in the preset folder.");
            position = *whereItStood;
        }
    }
    // Checked after the report, so a folder emptied of presets still tells that the current one is
    // gone.
    if (size == 0)
        return;

    std::vector<juce::String> problems;
    // Each entry is tried at most once; one that fails to load is skipped, and if all fail the
    // current preset stays as it was.
    for (const int entry : quorin::preset_list::stepOrder(position, step, size))
    {
        const auto candidate = list[static_cast<size_t>(entry)];
        if (const auto problem = applyPresetFile(candidate))
        {
            problems.push_back(problemWith("load", candidate, *problem));
            continue;
        }

        makeCurrent(candidate);
        notifyPresetChanged();
        break;
    }

    if (problems.empty())
        return;

    // A file that is gone leaves the list.
    createList();
    for (const auto& problem : problems)
        reportProblem(problem);
}

void PresetManager::handleLoadDialogResult(const juce::File& chosenFile)
{
    if (chosenFile == juce::File())
        return;

    // The path is copied into the call; the load runs later on the message thread, and the weak
    // reference is null then if the manager was destroyed meanwhile.
    juce::MessageManager::callAsync(
        [manager = juce::WeakReference<PresetManager>(this), path = chosenFile.getFullPathName().toStdString()]
        {
            if (manager != nullptr)
                manager->loadChosenPreset(path);
        });
}

void PresetManager::handleSaveDialogResult(const juce::File& target)
{
    if (target == juce::File())
        return;

    // As with loading: the save is deferred to the message thread and skipped if the manager is
    // gone by then.
    juce::MessageManager::callAsync(
        [manager = juce::WeakReference<PresetManager>(this), path = target.getFullPathName().toStdString()]
        {
            if (manager != nullptr)
                manager->savePresetInternal(path);
        });
}
