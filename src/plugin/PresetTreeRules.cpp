#include "plugin/PresetTreeRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace quorin::preset_tree
{
namespace
{
namespace fs = std::filesystem;

// Whether `folder` is `root` or lies under it, compared name by name.
bool isWithin(const fs::path& root, const fs::path& folder)
{
    return std::mismatch(root.begin(), root.end(), folder.begin(), folder.end()).first == root.end();
}

bool climbs(const fs::path& path)
{
    return std::any_of(path.begin(), path.end(), [](const fs::path& name) { return name == ".."; });
}

bool isLink(const fs::path& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}
} // namespace

juce::String shown(const fs::path& path)
{
    const auto text = path.u8string();
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::optional<juce::String> whyNotInTree(const std::string& presetFolder, const fs::path& target)
{
    const auto refusal = juce::String("Presets are saved in the preset folder and its sub-folders");

    const auto name = target.filename();
    if (!target.is_absolute() || name.empty() || name == "." || name == "..")
        return refusal;

    // The tree as the user sees it: a folder that a link in it leads to is part of it, wherever that
    // folder lies. A ".." behind such a link would climb from where the link leads, so a path that
    // climbs is judged only as the file system resolves it below.
    const auto folder = target.parent_path();
    const auto root = fs::u8path(presetFolder).parent_path();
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

std::optional<juce::String> whyLinkMayNotBeSavedOver(const fs::path& path, const std::string& extension)
{
    if (!isLink(path))
        return std::nullopt;

    // A link that leads nowhere (a synced drive that is not mounted, a file deleted or renamed
    // since): writing there would make a file the user does not expect, perhaps on a drive that is
    // not there. Named as the link gives it, since there is nothing to resolve.
    std::error_code error;
    const auto leadsTo = fs::canonical(path, error);
    if (error)
    {
        const auto written = fs::read_symlink(path, error);
        const auto named = error ? path : (path.parent_path() / written).lexically_normal();
        return "It is a link to \"" + shown(named) + "\", which is missing";
    }

    const auto suffix = "." + extension;
    const auto name = leadsTo.filename().string();
    const bool presetName =
        name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!fs::is_regular_file(leadsTo, error) || !presetName)
        return "It is a link to \"" + shown(leadsTo) + "\", which is not a preset file";
    return std::nullopt;
}

fs::path fileWrittenFor(const fs::path& path)
{
    std::error_code error;
    const auto leadsTo = isLink(path) ? fs::canonical(path, error) : path;
    return error ? path : leadsTo;
}
} // namespace quorin::preset_tree
