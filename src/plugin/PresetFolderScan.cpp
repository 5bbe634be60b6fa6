#include "plugin/PresetFolderScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

namespace quorin::preset_folder
{
namespace
{
namespace fs = std::filesystem;

// What tells one file or folder from another whatever path reaches it.
using Identity = std::pair<dev_t, ino_t>;

// The folder a path leads to, links followed; none for anything else or a link that leads nowhere.
std::optional<Identity> folderAt(const fs::path& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The regular file a path leads to, links followed; none for anything else.
std::optional<Identity> regularFileAt(const fs::path& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The kind an entry has itself (a link is a link): from the folder's listing where the file system
// gives it, which spares a call to the system per entry, else as the system says.
fs::file_type typeOf(const dirent& entry, const fs::path& path)
{
    switch (entry.d_type)
    {
        case DT_REG:
            return fs::file_type::regular;
        case DT_DIR:
            return fs::file_type::directory;
        case DT_LNK:
            return fs::file_type::symlink;
        case DT_UNKNOWN:
            break;
        default:
            return fs::file_type::unknown;
    }

    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return fs::file_type::none;
    if (S_ISREG(status.st_mode))
        return fs::file_type::regular;
    if (S_ISDIR(status.st_mode))
        return fs::file_type::directory;
    return S_ISLNK(status.st_mode) ? fs::file_type::symlink : fs::file_type::unknown;
}

// The entries of a folder with the kind each has itself, while `more` allows; an unreadable
// folder or entry is passed over.
template<typename More, typename Visit>
void forEachEntry(const fs::path& folder, More more, Visit visit)
{
    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), &::closedir);
    if (directory == nullptr)
        return;

    while (const auto* entry = ::readdir(directory.get()))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!more())
            return;

        const auto path = folder / entry->d_name;
        if (const auto type = typeOf(*entry, path); type != fs::file_type::none)
            visit(path, type);
    }
}

class PresetTreeWalk
{
public:
    PresetTreeWalk(const fs::path& rootToWalk, const std::function<bool(const std::string&)>& isPresetNameToUse,
                   const ScanBounds& boundsToUse)
        : root(rootToWalk)
        , isPresetName(isPresetNameToUse)
        , bounds(boundsToUse)
        , entriesLeftThroughLinks(boundsToUse.entriesThroughLinks)
    {
    }

    std::vector<std::string> run()
    {
        const auto rootFolder = folderAt(root);
        if (!rootFolder)
            return {};

        ownFolders.emplace(*rootFolder, root);
        findOwnFolders(root);
        // Only a link can reach one of the tree's own presets a second time: without links, the
        // presets are listed without asking the system about each one.
        if (treeHasLinks)
            for (const auto& path : ownPresetPaths)
                if (const auto identity = regularFileAt(path))
                    ownFiles.insert(*identity);
        listFiles(root, nullptr);
        return std::move(files);
    }

private:
    // The tree's own folders, those reached without a link, each by the path that first reaches it,
    // so that a link to one of them is not walked in its stead; and the presets they hold, so that
    // a link to one of those is not listed in its stead.
    void findOwnFolders(const fs::path& folder)
    {
        forEachEntry(
            folder, [] { return true; },
            [this](const fs::path& path, fs::file_type type)
            {
                if (type == fs::file_type::regular && isPresetName(path.filename().u8string()))
                    ownPresetPaths.push_back(path);
                else if (type == fs::file_type::symlink)
                    treeHasLinks = true;
                else if (type == fs::file_type::directory)
                {
                    if (const auto identity = folderAt(path); identity && ownFolders.emplace(*identity, path).second)
                        findOwnFolders(path);
                }
            });
    }

    // `entriesLeft` is what the link this folder was reached through may still bring in; none for
    // the tree's own folders.
    void listFiles(const fs::path& folder, std::size_t* entriesLeft)
    {
        const auto more = [this, entriesLeft]
        {
            if (entriesLeft == nullptr)
                return true;
            if (*entriesLeft == 0 || entriesLeftThroughLinks == 0)
                return false;
            --*entriesLeft;
            --entriesLeftThroughLinks;
            return true;
        };

        forEachEntry(folder, more,
                     [this, entriesLeft](const fs::path& path, fs::file_type type)
                     {
                         if (type == fs::file_type::regular && entriesLeft == nullptr)
                             listOwnFile(path);
                         else if (type == fs::file_type::regular)
                             listFile(path, path);
                         else if (type == fs::file_type::symlink && isPresetName(path.filename().u8string()) &&
                                  regularFileAt(path))
                             listFile(path, fs::canonical(path, ignored));
                         else if (type == fs::file_type::directory || type == fs::file_type::symlink)
                             enterFolder(path, entriesLeft);
                     });
    }

    // A preset of the tree's own folders, listed under its own path.
    void listOwnFile(const fs::path& path)
    {
        if (isPresetName(path.filename().u8string()))
            files.push_back(path.u8string());
    }

    // A preset reached through a link, unless the tree's own folders hold it or it was listed already.
    void listFile(const fs::path& path, const fs::path& leadsTo)
    {
        if (!isPresetName(path.filename().u8string()) || !isPresetName(leadsTo.filename().u8string()))
            return;

        const auto identity = regularFileAt(path);
        if (identity && ownFiles.count(*identity) == 0 && listedFiles.insert(*identity).second)
            files.push_back(path.u8string());
    }

    void enterFolder(const fs::path& path, std::size_t* entriesLeft)
    {
        const auto identity = folderAt(path);
        if (!identity)
            return;

        const auto own = ownFolders.find(*identity);
        if (own != ownFolders.end())
        {
            if (own->second == path)
                listFiles(path, entriesLeft);
            return;
        }
        if (!foldersReachedThroughLinks.insert(*identity).second)
            return;

        // The first step out of the tree's own folders starts the allowance of its link.
        std::size_t allowance = bounds.entriesPerLink;
        auto* const left = entriesLeft != nullptr ? entriesLeft : &allowance;
        listFiles(path, left);

        // A folder whose walk the bound cut short may be reached again by another way in (a link to
        // "/" reaches a synced folder linked in as well): that one lists what is left of it.
        if (*left == 0 || entriesLeftThroughLinks == 0)
            foldersReachedThroughLinks.erase(*identity);
    }

    const fs::path root;
    const std::function<bool(const std::string&)>& isPresetName;
    const ScanBounds bounds;
    std::size_t entriesLeftThroughLinks;
    bool treeHasLinks = false;
    std::vector<fs::path> ownPresetPaths;
    std::map<Identity, fs::path> ownFolders;
    std::set<Identity> foldersReachedThroughLinks;
    std::set<Identity> ownFiles;
    std::set<Identity> listedFiles;
    std::vector<std::string> files;
    std::error_code ignored;
};
} // namespace

std::vector<std::string> findPresetFiles(const std::string& root,
                                         const std::function<bool(const std::string& fileName)>& isPresetName,
                                         const ScanBounds& bounds)
{
    return PresetTreeWalk(fs::u8path(root), isPresetName, bounds).run();
}
} // namespace quorin::preset_folder
