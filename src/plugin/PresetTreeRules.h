#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>
#include <string>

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
// dot-file of the home folder) could be some other program's file. None when `path` is no link or
// leads to a preset file.
std::optional<juce::String> whyLinkMayNotBeSavedOver(const std::filesystem::path& path, const std::string& extension);

// The file a save to `path` replaces: where it leads when it is a link (every link on the way
// followed), else `path` itself.
std::filesystem::path fileWrittenFor(const std::filesystem::path& path);

// The path as the user reads it in a message.
juce::String shown(const std::filesystem::path& path);
} // namespace quorin::preset_tree
