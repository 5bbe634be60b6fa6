#include "plugin/PresetFolderScan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

// The entries of a folder with the kind each has itself (a link is a link), while `more` allows;
// an unreadable folder or entry is passed over.
template<typename More, typename Visit>
void forEachEntry(const fs::path& folder, More more, Visit visit)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end && more(); entry.increment(error))
    {
        std::error_code statusError;
        const auto type = entry->symlink_status(statusError).type();
        if (!statusError)
            visit(entry->path(), type);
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
                {
                    if (const auto identity = regularFileAt(path))
                        ownFiles.insert(*identity);
                }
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
                         if (type == fs::file_type::regular)
                             listFile(path, path);
                         else if (type == fs::file_type::symlink && isPresetName(path.filename().u8string()) &&
                                  regularFileAt(path))
                             listFile(path, fs::canonical(path, ignored));
                         else if (type == fs::file_type::directory || type == fs::file_type::symlink)
                             enterFolder(path, entriesLeft);
                     });
    }

    void listFile(const fs::path& path, const fs::path& leadsTo)
    {
        if (!isPresetName(path.filename().u8string()) || !isPresetName(leadsTo.filename().u8string()))
            return;

        const auto identity = regularFileAt(path);
        if (!identity)
            return;
        // A preset of the tree's own folders is listed under its own path, not under a link to it.
        const bool ownPath = path == leadsTo && ownFiles.count(*identity) != 0 && !insideLinkedFolder;
        if ((ownFiles.count(*identity) == 0 || ownPath) && listedFiles.insert(*identity).second)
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
        const bool wasInside = insideLinkedFolder;
        insideLinkedFolder = true;
        listFiles(path, left);
        insideLinkedFolder = wasInside;

        // A folder whose walk the bound cut short may be reached again by another way in (a link to
        // "/" reaches a synced folder linked in as well): that one lists what is left of it.
        if (*left == 0 || entriesLeftThroughLinks == 0)
            foldersReachedThroughLinks.erase(*identity);
    }

    const fs::path root;
    const std::function<bool(const std::string&)>& isPresetName;
    const ScanBounds bounds;
    std::size_t entriesLeftThroughLinks;
    bool insideLinkedFolder = false;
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
