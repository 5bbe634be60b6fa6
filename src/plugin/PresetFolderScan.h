#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorin::preset_folder
{
// How much of the preset tree a scan reads: how deep, how much of its own folders, and how much of
// the folders that links lead to. A link may lead anywhere, "/" or a home folder included, and the scan runs while the
// window opens and after each save: without a bound, one such link makes every open take seconds. The bound counts
// folder entries, not time, so that a scan lists the same on a slow machine as on a fast one.
struct ScanBounds
{
    // What one link out of the tree's own folders brings in: more than a large preset collection
    // holds (a synced folder of 10,000 presets in a hundred folders is some 10,100 entries), while
    // a link to "/" stops after a few tens of milliseconds.
    std::size_t entriesPerLink = 20'000;
    // What all links together bring in, however many there are.
    std::size_t entriesThroughLinks = 100'000;
    // What the tree's own folders bring in: ten times the largest collection above.
    std::size_t ownEntries = 100'000;
    // How many folders deep the scan goes below the root, through links or not: a collection nests
    // a few folders deep, and a pack that nests a thousand deep costs the window milliseconds, not
    // seconds.
    std::size_t folderDepth = 32;
};

// The files under `root` whose names `isPresetName` accepts: those of the folder and, depth first, of
// its sub-folders, in the order the directories list them, as full paths under `root`.
//
// A folder that a symbolic link in the tree leads to (a synced folder linked in, wherever it lies) is
// part of the tree, and its files are listed under the link. Each folder is walked once, folders
// being told apart by device and inode: a folder of the tree itself under its own path, any other
// under the first link that reaches it, so that a link back to a folder above, or a second link to
// one folder, neither goes round nor lists a preset twice. A link to a single file is listed when
// it leads to a regular file whose name `isPresetName` accepts too. Each file is listed once, told
// apart by device and inode as well: under its own path when the tree's own folders hold it, else
// under the first way that reaches it. Folders that cannot be read, links that lead nowhere, and
// what lies past the bounds are left out. Each folder is opened within the one above it, so that
// the scan costs time in proportion to what it reads, however deep the folders nest.
std::vector<std::string> findPresetFiles(const std::string& root,
                                         const std::function<bool(const std::string& fileName)>& isPresetName,
                                         const ScanBounds& bounds = {});
} // namespace quorin::preset_folder
