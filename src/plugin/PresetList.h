#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The list the preset bar steps through: the full paths of the presets the last scan found.
namespace quorin::preset_list
{
// The entry that is the file at `path`, by its path or else as the same file reached another way
// (where a linked folder or a linked preset really lies, say); -1 when none.
int findEntry(const std::vector<std::string>& list, const std::string& path);

// The entry previous and next step from: the one that is the file at `currentPath`, else the first
// whose label (as `labelOf` gives it) is that of `currentPath`, for a preset moved or read from
// elsewhere; -1 when none.
int findCurrentEntry(const std::vector<std::string>& list, const std::string& currentPath,
                     const std::function<std::string(const std::string&)>& labelOf);

// Where previous and next go on from once the entry at `path` has left the list: `lastList` is the
// last list that held it. The position from which one step in the direction of `step` lands on its
// nearest neighbour in `lastList`, in that direction, that `list` still holds; the position before
// either end of `list` when none is left. None when `lastList` does not hold `path`.
std::optional<int> positionOfLeftEntry(const std::vector<std::string>& list, const std::vector<std::string>& lastList,
                                       const std::string& path, int step);

// The entries one step after another, wrapping round, from `position` (-1 or the list's size to
// start at either end) in the direction of `step` (+1 or -1): each entry once.
std::vector<int> stepOrder(int position, int step, int size);
} // namespace quorin::preset_list
