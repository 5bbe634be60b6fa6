#include "plugin/PresetFolderScan.h"

#include <sys/stat.h>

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

// What tells one folder from another whatever path reaches it.
using FolderIdentity = std::pair<dev_t, ino_t>;

// The folder a path leads to, links followed; none for anything else or a link that leads nowhere.
std::optional<FolderIdentity> folderAt(const fs::path& path)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{status.st_dev, status.st_ino};
}

// The entries of a folder with the kind each has itself (a link is a link); an unreadable folder
// or entry is passed over.
template<typename Visit>
void forEachEntry(const fs::path& folder, Visit visit)
{
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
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
    PresetTreeWalk(const fs::path& rootToWalk, const std::function<bool(const std::string&)>& isPresetNameToUse)
        : root(rootToWalk)
        , isPresetName(isPresetNameToUse)
    {
    }

    std::vector<std::string> run()
    {
        const auto rootFolder = folderAt(root);
        if (!rootFolder)
            return {};

        ownFolders.emplace(*rootFolder, root);
        findOwnFolders(root);
        listFiles(root);
        return std::move(files);
    }

private:
    // The tree's own folders, those reached without a link, each by the path that first reaches it,
    // so that a link to one of them is not walked in its stead.
    void findOwnFolders(const fs::path& folder)
    {
        forEachEntry(folder,
                     [this](const fs::path& path, fs::file_type type)
                     {
                         if (type != fs::file_type::directory)
                             return;
                         if (const auto identity = folderAt(path);
                             identity && ownFolders.emplace(*identity, path).second)
                             findOwnFolders(path);
                     });
    }

    void listFiles(const fs::path& folder)
    {
        forEachEntry(folder,
                     [this](const fs::path& path, fs::file_type type)
                     {
                         if (type == fs::file_type::regular)
                         {
                             if (isPresetName(path.filename().u8string()))
                                 files.push_back(path.u8string());
                         }
                         else if ((type == fs::file_type::directory || type == fs::file_type::symlink) &&
                                  isFirstWayInto(path))
                         {
                             listFiles(path);
                         }
                     });
    }

    bool isFirstWayInto(const fs::path& path)
    {
        const auto identity = folderAt(path);
        if (!identity)
            return false;

        const auto own = ownFolders.find(*identity);
        if (own != ownFolders.end())
            return own->second == path;
        return foldersReachedThroughLinks.insert(*identity).second;
    }

    const fs::path root;
    const std::function<bool(const std::string&)>& isPresetName;
    std::map<FolderIdentity, fs::path> ownFolders;
    std::set<FolderIdentity> foldersReachedThroughLinks;
    std::vector<std::string> files;
};
} // namespace

std::vector<std::string> findPresetFiles(const std::string& root,
                                         const std::function<bool(const std::string& fileName)>& isPresetName)
{
    return PresetTreeWalk(fs::u8path(root), isPresetName).run();
}
} // namespace quorin::preset_folder
