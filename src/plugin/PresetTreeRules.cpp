#include "plugin/PresetTreeRules.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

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

juce::String outsideTheTree()
{
    return "Presets are saved in the preset folder and its sub-folders";
}

// The tree rule for the folder of `target`, which `resolveFolder` gives as the file system resolves
// it (none when it cannot), asked only when the name alone does not tell.
template<typename ResolveFolder>
std::optional<juce::String> whyNotInTree(const std::string& presetFolder, const fs::path& target,
                                         ResolveFolder resolveFolder)
{
    const auto name = target.filename();
    if (!target.is_absolute() || name.empty() || name == "." || name == "..")
        return outsideTheTree();

    // The tree as the user sees it: a folder that a link in it leads to is part of it, wherever that
    // folder lies. A ".." behind such a link would climb from where the link leads, so a path that
    // climbs is judged only as the file system resolves it below.
    const auto folder = target.parent_path();
    const auto root = fs::u8path(presetFolder).parent_path();
    if (!climbs(folder) && isWithin(root.lexically_normal(), folder.lexically_normal()))
        return std::nullopt;

    // As the file system resolves them, so that neither ".." nor a link leads out.
    const auto resolvedFolder = resolveFolder(folder);
    std::error_code error;
    const auto resolvedRoot = fs::weakly_canonical(root, error);
    if (!resolvedFolder || error || !isWithin(resolvedRoot, *resolvedFolder))
        return outsideTheTree();
    return std::nullopt;
}

// Where a link leads, every link on the way followed: the file, or why it may not be saved over.
struct LinkEnd
{
    fs::path file;
    std::optional<juce::String> refusal;
};

juce::String linkTo(const fs::path& leadsTo, const char* which)
{
    return "It is a link to \"" + shown(leadsTo) + "\", which " + which;
}

LinkEnd followLink(const fs::path& path, const std::string& extension)
{
    std::error_code error;
    const auto leadsTo = fs::canonical(path, error);
    if (error)
    {
        // Named as the link gives it, since it resolves to no path.
        std::error_code readError;
        const auto written = fs::read_symlink(path, readError);
        const auto named = readError ? path : (path.parent_path() / written).lexically_normal();

        if (error.value() == ELOOP)
            return {{}, linkTo(named, "goes round in a loop of links, or through too many of them")};

        // The system reaches something that has no path of its own (a pipe or a socket behind
        // /proc/self/fd): there is something, but no file.
        struct stat status;
        if (::stat(path.c_str(), &status) == 0)
            return {{}, linkTo(named, "is not a preset file")};

        // A link that leads nowhere (a synced drive that is not mounted, a file deleted or renamed
        // since): writing there would make a file the user does not expect, perhaps on a drive
        // that is not there.
        return {{}, linkTo(named, "is missing")};
    }

    const auto suffix = "." + extension;
    const auto name = leadsTo.filename().string();
    const bool presetName =
        name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!fs::is_regular_file(leadsTo, error) || !presetName)
        return {leadsTo, linkTo(leadsTo, "is not a preset file")};
    return {leadsTo, std::nullopt};
}
} // namespace

juce::String shown(const fs::path& path)
{
    const auto text = path.u8string();
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

juce::String described(const std::error_code& error)
{
    const auto text = error.message();
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

std::optional<juce::String> whyNotInTree(const std::string& presetFolder, const fs::path& target)
{
    return whyNotInTree(presetFolder, target,
                        [](const fs::path& folder) -> std::optional<fs::path>
                        {
                            std::error_code error;
                            auto resolved = fs::weakly_canonical(folder, error);
                            return error ? std::nullopt : std::optional<fs::path>(std::move(resolved));
                        });
}

std::optional<juce::String> whyLinkMayNotBeSavedOver(const fs::path& path, const std::string& extension)
{
    if (!isLink(path))
        return std::nullopt;
    return followLink(path, extension).refusal;
}

fs::path fileWrittenFor(const fs::path& path)
{
    std::error_code error;
    const auto leadsTo = isLink(path) ? fs::canonical(path, error) : path;
    return error ? path : leadsTo;
}

std::optional<juce::String> openWriteTarget(const std::string& presetFolder, const fs::path& path,
                                            const std::string& extension, WriteTarget& target)
{
    // The folder is resolved once; the tree rule judges that folder, and that folder is opened,
    // refusing any link that appeared on its way since.
    std::error_code error;
    const auto resolvedFolder = fs::canonical(path.parent_path(), error);
    if (const auto refusal = whyNotInTree(presetFolder, path,
                                          [&](const fs::path&)
                                          { return error ? std::nullopt : std::optional<fs::path>(resolvedFolder); }))
        return refusal;
    if (error)
        return described(error);

    auto folder = whole_file::Folder::open(resolvedFolder, error);
    if (error)
        return described(error);

    const auto name = path.filename().string();
    struct stat entry;
    if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    {
        if (errno != ENOENT)
            return described({errno, std::generic_category()});
    }
    else if (S_ISDIR(entry.st_mode))
    {
        return juce::String("It is a folder");
    }
    else if (S_ISLNK(entry.st_mode))
    {
        // The link is followed here once; the file it led to is the one written, in its folder
        // opened as it was found. Whatever the link, or a link on its way, leads to afterwards
        // changes nothing.
        const auto end = followLink(resolvedFolder / name, extension);
        if (end.refusal)
            return end.refusal;

        auto endFolder = whole_file::Folder::open(end.file.parent_path(), error);
        if (error)
            return described(error);
        const auto endName = end.file.filename().string();
        if (::fstatat(endFolder.get(), endName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode))
            return linkTo(end.file, "is not a preset file");

        target = {std::move(endFolder), endName};
        return std::nullopt;
    }

    target = {std::move(folder), name};
    return std::nullopt;
}
} // namespace quorin::preset_tree
