#include "plugin/PresetManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

fs::path toPath(const std::string& utf8)
{
    return fs::u8path(utf8);
}

// Reads one line without its line feed; false once the file has no more lines.
// No preset line comes near the limit, so a longer one is consumed but comes back
// empty: a binary or damaged file is never held in memory whole.
bool readLine(std::istream& in, std::string& line)
{
    using Traits = std::char_traits<char>;
    constexpr size_t maxLineLength = 4096;

    line.clear();
    auto* buffer = in.rdbuf();
    auto c = buffer->sbumpc();
    if (Traits::eq_int_type(c, Traits::eof()))
        return false;

    bool tooLong = false;
    while (!Traits::eq_int_type(c, Traits::eof()) && Traits::to_char_type(c) != '\n')
    {
        if (line.size() < maxLineLength)
            line.push_back(Traits::to_char_type(c));
        else
            tooLong = true;
        c = buffer->sbumpc();
    }

    if (tooLong)
        line.clear();
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal integer of a line (white space, sign, digits; none gives 0),
// negative counts as 0 and saturating instead of overflowing.
int parseCount(const std::string& text)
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
float parseNormalisedValue(const std::string& text)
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
        // JUCE's browser, unlike a system save panel, would overwrite without asking.
        , box(owner.title, {}, browser, true, browser.findColour(juce::AlertWindow::backgroundColourId), nullptr)
    {
    }

    PresetSaveDialog& owner;
    ResultHandler onChosen;
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

PresetSaveDialog::PresetSaveDialog(const juce::String& titleToUse, const juce::File& initialFileToUse,
                                   const juce::String& filePatternToUse)
    : title(titleToUse)
    , initialFile(initialFileToUse)
    , filePattern(filePatternToUse)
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
    window->box.centreWithDefaultSize(nullptr);

    const std::weak_ptr<Window> weakWindow(window);
    window->box.enterModalState(true,
                                juce::ModalCallbackFunction::create(
                                    [weakWindow](int result)
                                    {
                                        if (auto openWindow = weakWindow.lock())
                                            openWindow->owner.finished(result);
                                    }),
                                false);
}

void PresetSaveDialog::finished(int result)
{
    const auto shownFolder = window->browser.getRoot();
    const auto chosenFile = result != 0 ? window->browser.getSelectedFile(0) : juce::File();
    const auto onChosen = std::move(window->onChosen);
    window.reset();

    if (chosenFile != juce::File())
        onChosen(shownFolder, chosenFile);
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
        folder.getNonexistentChildFile("New Preset", juce::String(".") + juce::String(extension), true), pattern);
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
    list.clear();
    collectPresetFiles(presetFolder);
    listSize = static_cast<int>(list.size());
}

void PresetManager::collectPresetFiles(const std::string& folder)
{
    std::error_code error;
    for (fs::directory_iterator entry(toPath(folder), error), end; !error && entry != end; entry.increment(error))
    {
        // Symbolic links are not followed, so a link cannot make the walk go round.
        std::error_code statusError;
        const auto type = entry->symlink_status(statusError).type();
        if (statusError)
            continue;

        if (type == fs::file_type::regular)
        {
            if (isCorrectSuffix(entry->path().filename().u8string()))
                list.push_back(entry->path().u8string());
        }
        else if (type == fs::file_type::directory)
        {
            collectPresetFiles(entry->path().u8string());
        }
    }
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
void PresetManager::loadPresetInternal(const std::string& path)
{
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in.is_open())
        return;

    std::string line;
    if (!readLine(in, line) || line != productName)
        return;

    readLine(in, line);
    const int count = parseCount(line);

    for (auto* parameter : apvts->processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());

    // The loop ends with the file, whatever count it claims.
    std::string id, value;
    for (int pair = 0; pair < count && readLine(in, id) && readLine(in, value); ++pair)
    {
        if (id.empty() || !juce::CharPointer_UTF8::isValidString(id.data(), static_cast<int>(id.size())))
            continue;

        if (auto* parameter = apvts->getParameter(juce::String::fromUTF8(id.data(), static_cast<int>(id.size()))))
            parameter->setValueNotifyingHost(parseNormalisedValue(value));
    }

    label = getLabelText(path);
    if (onPresetChanged)
        onPresetChanged();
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

void PresetManager::savePresetInternal(const std::string& path)
{
    currentPath = path;

    // The platform preset folder may not exist before the first preset is saved.
    const auto folder = toPath(path).parent_path();
    std::error_code error;
    if (folder == toPath(presetFolder).parent_path())
        fs::create_directories(folder, error);

    std::ofstream out(toPath(path), std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return;

    out << presetText();
    out.close();

    label = getLabelText(path);
    createList();
    if (onPresetChanged)
        onPresetChanged();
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
    saveChooser->launchAsync([this](const juce::File& shownFolder, const juce::File& chosenFile)
                             { handleSaveDialogResult(shownFolder, chosenFile); });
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
    if (list.empty())
        return;

    const int size = static_cast<int>(list.size());
    int target = step > 0 ? 0 : size - 1;
    if (!currentPath.empty())
    {
        // Names, not paths, are compared: a preset is found again after it moved.
        const auto currentLabel = getLabelText(currentPath);
        const auto current = std::find_if(list.begin(), list.end(),
                                          [&](const std::string& path) { return getLabelText(path) == currentLabel; });
        if (current == list.end())
            return;
        target = (static_cast<int>(current - list.begin()) + step + size) % size;
    }

    currentPath = list[static_cast<size_t>(target)];
    loadPresetInternal(currentPath);
}

void PresetManager::handleLoadDialogResult(const juce::File& chosenFile)
{
    if (chosenFile == juce::File())
        return;

    juce::MessageManager::callAsync(
        [manager = juce::WeakReference<PresetManager>(this), path = chosenFile.getFullPathName().toStdString()]
        {
            if (manager != nullptr)
                manager->loadPresetInternal(path);
        });
}

void PresetManager::handleSaveDialogResult(const juce::File& shownFolder, const juce::File& chosenFile)
{
    const auto target = getSaveTarget(shownFolder, chosenFile, extension);
    if (target == juce::File())
        return;

    juce::MessageManager::callAsync(
        [manager = juce::WeakReference<PresetManager>(this), path = target.getFullPathName().toStdString()]
        {
            if (manager != nullptr)
                manager->savePresetInternal(path);
        });
}

juce::File PresetManager::getSaveTarget(const juce::File& shownFolder, const juce::File& chosenFile,
                                        const std::string& extension)
{
    if (shownFolder == juce::File() || chosenFile == juce::File() || chosenFile.isDirectory())
        return {};

    auto name = chosenFile.getFileName();
    if (name.isEmpty())
        return {};

    const auto suffix = juce::String(".") + juce::String(extension);
    if (!name.endsWith(suffix))
        name += suffix;

    return shownFolder.getChildFile(name);
}
