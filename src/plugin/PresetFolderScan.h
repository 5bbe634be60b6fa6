#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorin::preset_folder
{
// The files under `root` whose names `isPresetName` accepts: those of the folder and, depth first, of
// its sub-folders, in the order the directories list them, as full paths under `root`.
//
// A folder that a symbolic link in the tree leads to (a synced folder linked in, wherever it lies) is
// part of the tree, and its files are listed under the link. Each folder is walked once, folders
// being told apart by device and inode: a folder of the tree itself under its own path, any other
// under the first link that reaches it, so that a link back to a folder above, or a second link to
// one folder, neither goes round nor lists a preset twice. Links to single files are not listed;
// folders that cannot be read, and links that lead nowhere, are left out.
std::vector<std::string> findPresetFiles(const std::string& root,
                                         const std::function<bool(const std::string& fileName)>& isPresetName);
} // namespace quorin::preset_folder
