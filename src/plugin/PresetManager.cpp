#include "plugin/PresetManager.h"

#include "plugin/PresetFolderScan.h"
#include "plugin/WholeFileIO.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

fs::path toPath(const std::string& utf8)
{
    return fs::u8path(utf8);
}

// The lines of a preset file's text, without their line ends: a line feed, with or without a
// carriage return before it. No preset line comes near the length limit, so a longer one comes back
// empty.
class LineReader
{
public:
    explicit LineReader(std::string_view textToRead)
        : text(textToRead)
    {
    }

    // False once the text has no more lines.
    bool next(std::string_view& line)
    {
        constexpr size_t maxLineLength = 4096;

        if (text.empty())
            return false;

        const auto end = text.find('\n');
        line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > maxLineLength)
            line = {};
        return true;
    }

private:
    std::string_view text;
};

// The text of a preset file without the UTF-8 byte-order mark that some editors put first.
std::string_view withoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    return text;
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal integer of a line (white space, sign, digits; none gives 0),
// negative counts as 0 and saturating instead of overflowing.
int parseCount(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    long long count = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        count = std::min<long long>(count * 10 + (text[i] - '0'), INT_MAX);

    return negative ? 0 : static_cast<int>(count);
}

// The leading number of a value line, read the same in every locale. Text that is
// no number reads 0; so do NaN and infinities, which no parameter can take. Values
// outside 0..1 are brought into it.
float parseNormalisedValue(std::string_view text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && isSpace(*first))
        ++first;
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-')
        ++first;

    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;

    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// Like a stream writing a float with default settings (printf %g, six significant
// digits), but independent of the locale.
std::string formatValue(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

std::vector<juce::AudioProcessorParameterWithID*> parametersOf(juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameterWithID*> result;
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter))
            result.push_back(withId);
    return result;
}

// The name of the file at path, as the user sees it in a message.
juce::String fileNameOf(const std::string& path)
{
    const auto name = toPath(path).filename().u8string();
    return juce::String::fromUTF8(name.data(), static_cast<int>(name.size()));
}

// "Could not load "Warm.qvx". Permission denied."
juce::String problemWith(const char* action, const std::string& path, const juce::String& reason)
{
    return juce::String("Could not ") + action + " \"" + fileNameOf(path) + "\". " + reason +
           (reason.endsWithChar('.') ? "" : ".");
}

juce::String describe(const std::error_code& error)
{
    const auto text = error.message();
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The longest file name most file systems take, in bytes.
constexpr int maxFileNameBytes = 255;

// Whether `folder` is `root` or lies under it, compared name by name.
bool isWithin(const fs::path& root, const fs::path& folder)
{
    return std::mismatch(root.begin(), root.end(), folder.begin(), folder.end()).first == root.end();
}

bool climbs(const fs::path& path)
{
    return std::any_of(path.begin(), path.end(), [](const fs::path& name) { return name == ".."; });
}

// Where the link at `path` leads when nothing is there (a synced drive that is not mounted, a file
// deleted or renamed since); none when `path` is no link, or its link leads to something.
std::optional<juce::String> missingLinkTarget(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)) || fs::status(path, error).type() != fs::file_type::not_found)
        return std::nullopt;

    const auto leadsTo = fs::read_symlink(path, error);
    if (error)
        return std::nullopt;
    const auto shown = (path.parent_path() / leadsTo).lexically_normal().u8string();
    return juce::String::fromUTF8(shown.data(), static_cast<int>(shown.size()));
}
} // namespace

//==============================================================================
class PresetSaveDialog::Window
{
public:
    Window(PresetSaveDialog& ownerToUse, ResultHandler handler)
        : owner(ownerToUse)
        , onChosen(std::move(handler))
        , filter(owner.filePattern, {}, {})
        , browser(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles, owner.initialFile,
                  &filter, nullptr)
        // JUCE's own overwrite question would be about the name as typed, not about the file that
        // is written: the owner asks its own.
        , box(owner.title, {}, browser, false, browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
    {
    }

    // Makes the browser the modal window again, or for the first time.
    void showBrowser()
    {
        box.enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [weakWindow = std::weak_ptr<Window>(self)](int result)
                                {
                                    if (auto openWindow = weakWindow.lock())
                                        openWindow->owner.finished(result);
                                }),
                            false);
    }

    PresetSaveDialog& owner;
    ResultHandler onChosen;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
    // A refusal or a question shown over the browser; closes with the window.
    std::unique_ptr<juce::AlertWindow> message;
    std::weak_ptr<Window> self;
};

PresetSaveDialog::PresetSaveDialog(const juce::String& titleToUse, const juce::File& initialFileToUse,
                                   const juce::String& filePatternToUse, TargetResolver resolver)
    : title(titleToUse)
    , initialFile(initialFileToUse)
    , filePattern(filePatternToUse)
    , resolveTarget(std::move(resolver))
{
}

PresetSaveDialog::~PresetSaveDialog()
{
    if (window != nullptr)
        window->box.exitModalState(0);
}

void PresetSaveDialog::launchAsync(ResultHandler onChosen)
{
    jassert(window == nullptr); // one dialog at a time
    if (window != nullptr)
        window->box.exitModalState(0);

    window = std::make_shared<Window>(*this, std::move(onChosen));
    window->self = window;
    window->box.centreWithDefaultSize(nullptr);
    window->showBrowser();
}

void PresetSaveDialog::finished(int result)
{
    if (result == 0)
    {
        close({});
        return;
    }

    const auto target = resolveTarget(window->browser.getRoot(), window->browser.getSelectedFile(0));
    if (target.refusal.isNotEmpty())
    {
        ask(juce::MessageBoxIconType::WarningIcon, "Preset not saved", target.refusal, {"OK"},
            [this](bool) { window->showBrowser(); });
    }
    else if (target.file.exists())
    {
        ask(juce::MessageBoxIconType::QuestionIcon, "Replace preset?",
            "\"" + target.file.getFileName() + "\" already exists in " +
                target.file.getParentDirectory().getFullPathName() + ".\n\nDo you want to replace it?",
            {"Replace", "Cancel"},
            [this, file = target.file](bool replace)
            {
                if (replace)
                    close(file);
                else
                    window->showBrowser();
            });
    }
    else
    {
        close(target.file);
    }
}

void PresetSaveDialog::ask(juce::MessageBoxIconType icon, const juce::String& messageTitle,
                           const juce::String& messageText, const juce::StringArray& buttons,
                           std::function<void(bool confirmed)> onAnswer)
{
    auto& box = window->box;
    window->message.reset(box.getLookAndFeel().createAlertWindow(messageTitle, messageText, buttons[0], buttons[1], {},
                                                                 icon, buttons.size(), &box));
    window->message->setAlwaysOnTop(box.isAlwaysOnTop());
    window->message->enterModalState(true,
                                     juce::ModalCallbackFunction::create(
                                         [weakWindow = window->self, onAnswer = std::move(onAnswer)](int result)
                                         {
                                             // The first button answers 1, the other or Escape 0.
                                             if (weakWindow.lock() != nullptr)
                                                 onAnswer(result != 0);
                                         }),
                                     false);
}

void PresetSaveDialog::close(const juce::File& target)
{
    const auto onChosen = std::move(window->onChosen);
    window.reset();

    if (target != juce::File())
        onChosen(target);
}

//==============================================================================
PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, const std::string& productNameToUse,
                             const std::string& companyName, const std::string& extensionToUse)
    : PresetManager(state, getPlatformPresetFolder(companyName, productNameToUse), productNameToUse, extensionToUse)
{
}

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, const juce::File& folder,
                             std::string productNameToUse, std::string extensionToUse)
    : apvts(&state)
    , productName(std::move(productNameToUse))
    , extension(std::move(extensionToUse))
    , presetFolder(folder.getFullPathName().toStdString() + "/")
{
    createList();

    const auto pattern = juce::String("*.") + juce::String(extension);
    saveChooser = std::make_unique<PresetSaveDialog>(
        "Choose output file location...",
        folder.getNonexistentChildFile("New Preset", juce::String(".") + juce::String(extension), true), pattern,
        [this](const juce::File& shownFolder, const juce::File& chosenFile)
        { return resolveSaveTarget(shownFolder, chosenFile); });
    loadChooser = std::make_unique<juce::FileChooser>("Choose preset...", folder, pattern, false, false, nullptr);
}

PresetManager::~PresetManager() = default;

juce::File PresetManager::getPlatformPresetFolder(const std::string& companyName, const std::string& productName)
{
#if JUCE_MAC
    const juce::File dataFolder("/Library/Application Support");
#elif JUCE_LINUX || JUCE_BSD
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
    list = quorin::preset_folder::findPresetFiles(presetFolder,
                                                  [this](const std::string& name) { return isCorrectSuffix(name); });
    listSize = static_cast<int>(list.size());
}

bool PresetManager::isCorrectSuffix(const std::string& name) const
{
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

std::string PresetManager::getLabelText(const std::string& path) const
{
    const auto length = static_cast<long long>(path.size());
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
    const auto entry = findListEntry(path);
    currentPath = entry >= 0 ? list[static_cast<size_t>(entry)] : std::string();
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
    const auto result = quorin::whole_file::read(toPath(path), maxPresetFileSize, bytes);
    if (result.status == Status::failed)
        return describe(result.error);
    if (result.status == Status::notAFile)
        return juce::String("It is not a file");
    if (result.status == Status::tooLarge)
        return juce::String("It is far too large to be a preset");

    LineReader lines(withoutByteOrderMark(bytes));
    std::string_view line;
    if (!lines.next(line) || line != productName)
        return "It is not a " + juce::String(productName) + " preset";

    lines.next(line);
    const int count = parseCount(line);

    for (auto* parameter : apvts->processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());

    // The loop ends with the file, whatever count it claims.
    std::string_view id, value;
    for (int pair = 0; pair < count && lines.next(id) && lines.next(value); ++pair)
    {
        if (id.empty() || !juce::CharPointer_UTF8::isValidString(id.data(), static_cast<int>(id.size())))
            continue;

        if (auto* parameter = apvts->getParameter(juce::String::fromUTF8(id.data(), static_cast<int>(id.size()))))
            parameter->setValueNotifyingHost(parseNormalisedValue(value));
    }

    label = getLabelText(path);
    return std::nullopt;
}

std::string PresetManager::presetText() const
{
    const auto parameters = parametersOf(apvts->processor);

    std::string text = productName + "\n" + std::to_string(parameters.size()) + "\n";
    for (auto* parameter : parameters)
    {
        const auto& id = parameter->paramID;
        const auto* plainValue = apvts->getRawParameterValue(id);
        const float normalised = plainValue != nullptr ? apvts->getParameterRange(id).convertTo0to1(plainValue->load())
                                                       : parameter->getValue();
        text += id.toStdString() + "\n" + formatValue(normalised) + "\n";
    }
    return text;
}

bool PresetManager::savePresetInternal(const std::string& path)
{
    if (const auto problem = writePresetFile(path))
    {
        reportProblem(problemWith("save", path, *problem));
        return false;
    }

    currentPath = path;
    label = getLabelText(path);
    createList();
    notifyPresetChanged();
    return true;
}

std::optional<juce::String> PresetManager::writePresetFile(const std::string& path)
{
    if (const auto refusal = whyNotInPresetTree(path))
        return refusal;

    // Saving over a link writes the file it leads to; when that file is missing, writing it would
    // make a file the user does not expect, perhaps on a drive that is not there.
    if (const auto leadsTo = missingLinkTarget(toPath(path)))
        return "It is a link to \"" + *leadsTo + "\", which is missing";

    // The platform preset folder may not exist before the first preset is saved.
    const auto folder = toPath(path).parent_path();
    std::error_code ignored;
    if (folder == toPath(presetFolder).parent_path())
        fs::create_directories(folder, ignored);

    if (const auto error = quorin::whole_file::replace(toPath(path), presetText()))
        return describe(error);
    return std::nullopt;
}

std::optional<juce::String> PresetManager::whyNotInPresetTree(const std::string& path) const
{
    const auto refusal = juce::String("Presets are saved in the preset folder and its sub-folders");

    const auto target = toPath(path);
    const auto name = target.filename();
    if (!target.is_absolute() || name.empty() || name == "." || name == "..")
        return refusal;

    // The tree as the user sees it: a folder that a link in it leads to is part of it, wherever that
    // folder lies. A ".." behind such a link would climb from where the link leads, so a path that
    // climbs is judged only as the file system resolves it below.
    const auto folder = target.parent_path();
    const auto root = toPath(presetFolder).parent_path();
    if (!climbs(folder) && isWithin(root.lexically_normal(), folder.lexically_normal()))
        return std::nullopt;

    // As the file system resolves them, so that neither ".." nor a link leads out.
    std::error_code error;
    const auto resolvedFolder = fs::weakly_canonical(folder, error);
    if (error)
        return refusal;
    const auto resolvedRoot = fs::weakly_canonical(root, error);
    if (error)
        return refusal;

    if (!isWithin(resolvedRoot, resolvedFolder))
        return refusal;
    return std::nullopt;
}

PresetSaveTarget PresetManager::resolveSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile) const
{
    if (chosenFile == juce::File() || chosenFile == shownFolder)
        return {{}, "Type a name for the preset."};

    // JUCE reads a name with a folder in it as a path: "../x", "a/b" and "/x" leave the shown
    // folder, and a leading "~" names a home folder.
    const auto name = chosenFile.getFileName();
    if (chosenFile.getParentDirectory() != shownFolder || name.startsWithChar('~'))
        return {{}, "A preset name cannot contain \"/\" or \"..\", nor start with \"~\"."};

    if (chosenFile.isDirectory())
        return {{}, "\"" + name + "\" is a folder. Type a name for the preset."};

    const auto suffix = juce::String(".") + juce::String(extension);
    const auto fileName = name.endsWith(suffix) ? name : name + suffix;

    // The preset bar shows this name, and the load dialog hides files whose names start with a dot.
    const auto presetName = fileName.dropLastCharacters(suffix.length());
    if (presetName.trim().isEmpty())
        return {{}, "A preset name cannot be blank. Type a name for the preset."};
    if (presetName.startsWithChar('.'))
        return {{}, "A preset name cannot start with \".\": the preset would be hidden."};

    if (static_cast<int>(fileName.getNumBytesAsUTF8()) > maxFileNameBytes)
        return {{}, "The name is too long for a file. Type a shorter one."};

    const auto target = shownFolder.getChildFile(fileName);
    if (whyNotInPresetTree(target.getFullPathName().toStdString()))
        return {{},
                "Presets are saved in the preset folder and its sub-folders:\n" +
                    juce::String(presetFolder).dropLastCharacters(1)};

    return {target, {}};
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
    loadDialogActive = true;
    loadChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [this](const juce::FileChooser& chooser) { handleLoadDialogResult(chooser.getResult()); });
    loadDialogActive = false;
}

void PresetManager::save()
{
    saveChooser->launchAsync([this](const juce::File& target) { handleSaveDialogResult(target); });
}

void PresetManager::loadNextPreset()
{
    stepThroughList(1);
}

void PresetManager::loadPreviousPreset()
{
    stepThroughList(-1);
}

int PresetManager::findListEntry(const std::string& path) const
{
    const auto wanted = toPath(path).lexically_normal();
    const auto byPath = std::find_if(
        list.begin(), list.end(), [&](const std::string& entry) { return toPath(entry).lexically_normal() == wanted; });
    if (byPath != list.end())
        return static_cast<int>(byPath - list.begin());

    // The same file by another path: where a linked folder of the list really lies, say.
    std::error_code error;
    const auto sameFile =
        std::find_if(list.begin(), list.end(),
                     [&](const std::string& entry) { return fs::equivalent(toPath(entry), wanted, error); });
    return sameFile != list.end() ? static_cast<int>(sameFile - list.begin()) : -1;
}

int PresetManager::findCurrentEntry() const
{
    if (const auto entry = findListEntry(currentPath); entry >= 0)
        return entry;

    // A preset that is not in the list (moved, or read from elsewhere) is found by its name.
    const auto currentLabel = getLabelText(currentPath);
    const auto byName = std::find_if(list.begin(), list.end(),
                                     [&](const std::string& path) { return getLabelText(path) == currentLabel; });
    return byName != list.end() ? static_cast<int>(byName - list.begin()) : -1;
}

void PresetManager::stepThroughList(int step)
{
    if (list.empty())
        return;

    const int size = static_cast<int>(list.size());
    // From no current preset, the first step lands on the first or the last entry.
    int position = step > 0 ? -1 : size;
    if (!currentPath.empty())
    {
        position = findCurrentEntry();
        if (position < 0)
            return;
    }

    std::vector<juce::String> problems;
    for (int tried = 0; tried < size; ++tried)
    {
        position = (position + step + size) % size;
        const auto candidate = list[static_cast<size_t>(position)];
        if (const auto problem = applyPresetFile(candidate))
        {
            problems.push_back(problemWith("load", candidate, *problem));
            continue;
        }

        currentPath = candidate;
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

    juce::MessageManager::callAsync(
        [manager = juce::WeakReference<PresetManager>(this), path = target.getFullPathName().toStdString()]
        {
            if (manager != nullptr)
                manager->savePresetInternal(path);
        });
}
