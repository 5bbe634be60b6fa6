#pragma once

#include "plugin/WholeFileIO.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

// Which files a save may write: the preset tree is the preset folder, its sub-folders and the
// folders that links in it lead to (a synced folder linked in, say), wherever those lie.
namespace quorin::preset_tree
{
// Why `path` may not be saved to, as it is not in the tree under `presetFolder` (which ends in a
// "/"), judged by its folder: by name, and where ".." or a link leads out, as the file system
// resolves it. None when it may.
std::optional<juce::String> whyNotInTree(const std::string& presetFolder, const std::filesystem::path& path);

// Why the link at `path` may not be saved over, naming where it leads: a save through a link
// replaces the file it leads to, so it must lead to a regular file whose name ends in
// "." + `extension`, wherever that lies. Anything else (a missing file, a folder, a device, a
// dot-file of the home folder, a loop of links) could be some other program's file. None when
// `path` is no link or leads to a preset file.
std::optional<juce::String> whyLinkMayNotBeSavedOver(const std::filesystem::path& path, const std::string& extension);

// The file a save to `path` replaces: where it leads when it is a link (every link on the way
// followed), else `path` itself.
std::filesystem::path fileWrittenFor(const std::filesystem::path& path);

// Where a save writes: the folder, opened once, and the name of the file in it.
struct WriteTarget
{
    whole_file::Folder folder;
    std::string name;
};

// Resolves a save to `path` once, with the same rules as whyNotInTree and whyLinkMayNotBeSavedOver,
// and opens the folder of the file it writes, so that the file judged is the file written: a folder
// or link on the way that another program swaps afterwards (a sync client, a second machine
// writing into a shared folder) cannot redirect the write anywhere else. Gives why not, in the
// user's words, when the save may not or cannot go there (a folder of that name included); else
// none, with `target` set.
std::optional<juce::String> openWriteTarget(const std::string& presetFolder, const std::filesystem::path& path,
                                            const std::string& extension, WriteTarget& target);

// The path as the user reads it in a message.
juce::String shown(const std::filesystem::path& path);

// What the system says about an error, as the user reads it in a message.
juce::String described(const std::error_code& error);
} // namespace quorin::preset_tree
