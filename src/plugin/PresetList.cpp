/*
 * Finds and places entries in the list of preset paths that previous and next step through.
 * findEntry compares normalised paths first and asks the file system only when none match, and
 * findCurrentEntry falls back on it before comparing labels. positionOfLeftEntry uses the list
 * that last held a preset to find where stepping resumes once that preset has gone. stepOrder
 * gives the wrapping order in which stepping tries the entries.
 */
#include "plugin/PresetList.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace quorin::preset_list
{
namespace fs = std::filesystem;

int findEntry(const std::vector<std::string>& list, const std::string& path)
{
    // Normalising is purely lexical ("a/./b" equals "a/b"), so links are not resolved here; the
    // second pass below asks the file system for that.
    const auto wanted = fs::u8path(path).lexically_normal();
    const auto byPath =
        std::find_if(list.begin(), list.end(),
                     [&](const std::string& entry) { return fs::u8path(entry).lexically_normal() == wanted; });
    if (byPath != list.end())
        return static_cast<int>(byPath - list.begin());

    // One error code serves every comparison: an entry that cannot be compared, a missing file
    // say, counts as no match rather than stopping the search.
    std::error_code error;
    const auto sameFile =
        std::find_if(list.begin(), list.end(),
                     [&](const std::string& entry) { return fs::equivalent(fs::u8path(entry), wanted, error); });
    return sameFile != list.end() ? static_cast<int>(sameFile - list.begin()) : -1;
}

int findCurrentEntry(const std::vector<std::string>& list, const std::string& currentPath,
                     const std::function<std::string(const std::string&)>& labelOf)
{
    if (const auto entry = findEntry(list, currentPath); entry >= 0)
        return entry;

    const auto currentLabel = labelOf(currentPath);
    const auto byName =
        std::find_if(list.begin(), list.end(), [&](const std::string& path) { return labelOf(path) == currentLabel; });
    return byName != list.end() ? static_cast<int>(byName - list.begin()) : -1;
}

std::optional<int> positionOfLeftEntry(const std::vector<std::string>& list, const std::vector<std::string>& lastList,
                                       const std::string& path, int step)
{
    const auto left = std::find(lastList.begin(), lastList.end(), path);
    if (left == lastList.end())
        return std::nullopt;

    // The keys view the strings of `list`, which outlives this call; for duplicate paths emplace
    // keeps the first position.
    std::unordered_map<std::string_view, int> positions;
    positions.reserve(list.size());
    for (size_t entry = 0; entry < list.size(); ++entry)
        positions.emplace(list[entry], static_cast<int>(entry));

    const auto lastSize = static_cast<int>(lastList.size());
    // Example: lastList [a,b,c,d], b has left, step +1, list [a,d]: the neighbours come as
    // 2,3,0,1; c is gone, d stands at 1 in list, so 0 is returned and one step from 0 lands on d.
    for (const int neighbour : stepOrder(static_cast<int>(left - lastList.begin()), step, lastSize))
        if (const auto found = positions.find(lastList[static_cast<size_t>(neighbour)]); found != positions.end())
            return found->second - step;
    // No neighbour is left, so stepping starts from before the first entry or after the last, as
    // stepOrder takes -1 and size.
    return step > 0 ? -1 : static_cast<int>(list.size());
}

std::vector<int> stepOrder(int position, int step, int size)
{
    std::vector<int> order;
    for (int tried = 0; tried < size; ++tried)
    {
        // Adding size keeps the sum non-negative: size 4, position 4, step -1 gives 3; position
        // -1, step +1 gives 0. A size of 0 runs no round, so no modulo by zero.
        position = (position + step + size) % size;
        order.push_back(position);
    }
    return order;
}
} // namespace quorin::preset_list
