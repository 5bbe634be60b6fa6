#include "plugin/PresetFolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

// Opens the folder `name` within the open folder `parent` for listing, following a link only when
// `throughLink`: the system looks up one name, not the whole path, however deep the folder lies.
// Empty for anything that is no folder; a named pipe is never opened, so never waited for.
Directory openFolder(int parent, const char* name, bool throughLink)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW);
    const int descriptor = ::openat(parent, name, flags);
    if (descriptor < 0)
        return {nullptr, &::closedir};

    DIR* const directory = ::fdopendir(descriptor);
    if (directory == nullptr)
        ::close(descriptor);
    return {directory, &::closedir};
}

std::optional<Identity> identityOf(DIR* directory)
{
    struct stat status;
    if (::fstat(::dirfd(directory), &status) != 0)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The regular file an entry of an open folder leads to, links followed; none for anything else.
std::optional<Identity> regularFileAt(int folder, const char* name)
{
    struct stat status;
    if (::fstatat(folder, name, &status, 0) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The kind an entry has itself (a link is a link): from the folder's listing where the file system
// gives it, which spares a call to the system per entry, else as the system says.
fs::file_type typeOf(DIR* folder, const dirent& entry)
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
    if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fs::file_type::none;
    if (S_ISREG(status.st_mode))
        return fs::file_type::regular;
    if (S_ISDIR(status.st_mode))
        return fs::file_type::directory;
    return S_ISLNK(status.st_mode) ? fs::file_type::symlink : fs::file_type::unknown;
}

// The entries of an open folder with the kind each has itself, while `more` allows; an unreadable
// entry is passed over.
template<typename More, typename Visit>
void forEachEntry(DIR* folder, More more, Visit visit)
{
    while (const auto* entry = ::readdir(folder))
    {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!more())
            return;

        if (const auto type = typeOf(folder, *entry); type != fs::file_type::none)
            visit(entry->d_name, type);
    }
}

// Counts down an allowance of entries; false once it is spent.
bool take(std::size_t& left)
{
    if (left == 0)
        return false;
    --left;
    return true;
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
        // The root as its path names it, links followed: a data folder under a link is common.
        auto rootFolder = openFolder(AT_FDCWD, root.c_str(), true);
        const auto rootIdentity = rootFolder != nullptr ? identityOf(rootFolder.get()) : std::nullopt;
        if (!rootIdentity)
            return {};

        ownFolders.emplace(*rootIdentity, root);
        ownEntriesLeft = bounds.ownEntries;
        findOwnFolders(rootFolder.get(), root, 0);

        // Only a link can reach one of the tree's own presets a second time: without links, the
        // presets are listed without asking the system about each one.
        if (treeHasLinks)
            for (const auto& path : ownPresetPaths)
                if (const auto identity = regularFileAt(AT_FDCWD, path.c_str()))
                    ownFiles.insert(*identity);

        ::rewinddir(rootFolder.get());
        ownEntriesLeft = bounds.ownEntries;
        listFiles(rootFolder.get(), root, nullptr, 0);
        return std::move(files);
    }

private:
    // The tree's own folders, those reached without a link, each by the path that first reaches it,
    // so that a link to one of them is not walked in its stead; and the presets they hold, so that
    // a link to one of those is not listed in its stead.
    void findOwnFolders(DIR* folder, const fs::path& path, std::size_t depth)
    {
        forEachEntry(
            folder, [this] { return take(ownEntriesLeft); },
            [&](const char* name, fs::file_type type)
            {
                if (type == fs::file_type::regular && isPresetName(name))
                    ownPresetPaths.push_back(path / name);
                else if (type == fs::file_type::symlink)
                    treeHasLinks = true;
                else if (type == fs::file_type::directory && depth < bounds.folderDepth)
                {
                    const auto subFolder = openFolder(::dirfd(folder), name, false);
                    const auto identity = subFolder != nullptr ? identityOf(subFolder.get()) : std::nullopt;
                    if (identity && ownFolders.emplace(*identity, path / name).second)
                        findOwnFolders(subFolder.get(), path / name, depth + 1);
                }
            });
    }

    // `entriesLeft` is what the link this folder was reached through may still bring in; none for
    // the tree's own folders. `depth` is how many folders it lies below the root.
    void listFiles(DIR* folder, const fs::path& path, std::size_t* entriesLeft, std::size_t depth)
    {
        const auto more = [this, entriesLeft]
        {
            if (entriesLeft == nullptr)
                return take(ownEntriesLeft);
            if (*entriesLeft == 0 || entriesLeftThroughLinks == 0)
                return false;
            --*entriesLeft;
            --entriesLeftThroughLinks;
            return true;
        };

        forEachEntry(folder, more,
                     [&](const char* name, fs::file_type type)
                     {
                         const int parent = ::dirfd(folder);
                         if (type == fs::file_type::regular && entriesLeft == nullptr)
                             listOwnFile(path / name);
                         else if (type == fs::file_type::regular)
                             listFile(parent, name, path / name, path / name);
                         else if (type == fs::file_type::symlink && isPresetName(name) && regularFileAt(parent, name))
                             listFile(parent, name, path / name, fs::canonical(path / name, ignored));
                         else if (type == fs::file_type::directory || type == fs::file_type::symlink)
                             enterFolder(parent, name, path / name, type == fs::file_type::symlink, entriesLeft,
                                         depth + 1);
                     });
    }

    // A preset of the tree's own folders, listed under its own path.
    void listOwnFile(const fs::path& path)
    {
        if (isPresetName(path.filename().u8string()))
            files.push_back(path.u8string());
    }

    // A preset reached through a link, unless the tree's own folders hold it or it was listed already.
    void listFile(int folder, const char* name, const fs::path& path, const fs::path& leadsTo)
    {
        if (!isPresetName(name) || !isPresetName(leadsTo.filename().u8string()))
            return;

        const auto identity = regularFileAt(folder, name);
        if (identity && ownFiles.count(*identity) == 0 && listedFiles.insert(*identity).second)
            files.push_back(path.u8string());
    }

    void enterFolder(int parent, const char* name, const fs::path& path, bool throughLink, std::size_t* entriesLeft,
                     std::size_t depth)
    {
        if (depth > bounds.folderDepth)
            return;
        const auto subFolder = openFolder(parent, name, throughLink);
        const auto identity = subFolder != nullptr ? identityOf(subFolder.get()) : std::nullopt;
        if (!identity)
            return;

        const auto own = ownFolders.find(*identity);
        if (own != ownFolders.end())
        {
            if (own->second == path)
                listFiles(subFolder.get(), path, entriesLeft, depth);
            return;
        }
        if (!foldersReachedThroughLinks.insert(*identity).second)
            return;

        // The first step out of the tree's own folders starts the allowance of its link.
        std::size_t allowance = bounds.entriesPerLink;
        auto* const left = entriesLeft != nullptr ? entriesLeft : &allowance;
        listFiles(subFolder.get(), path, left, depth);

        // A folder whose walk the bound cut short may be reached again by another way in (a link to
        // "/" reaches a synced folder linked in as well): that one lists what is left of it.
        if (*left == 0 || entriesLeftThroughLinks == 0)
            foldersReachedThroughLinks.erase(*identity);
    }

    const fs::path root;
    const std::function<bool(const std::string&)>& isPresetName;
    const ScanBounds bounds;
    std::size_t entriesLeftThroughLinks;
    std::size_t ownEntriesLeft = 0;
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
