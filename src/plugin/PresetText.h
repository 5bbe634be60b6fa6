#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text of a preset file: lines ended by a line feed, the product name, the number of parameters
// N, then N pairs of a parameter id and its value normalised to 0..1. Lines ended by a carriage
// return and a line feed, and a UTF-8 byte-order mark before the first line, as an editor on another
// system may leave them, read the same. Reading takes time linear in the text's length.
namespace quorin::preset_text
{
// A parameter id and its value, normalised to 0..1.
using ParameterValue = std::pair<std::string, float>;

// The values a preset's text sets, in the order it gives them; none when the text does not start
// with the product's name. Pairs past the counted number, ids that are not UTF-8 and a pair cut
// short at the end are left out; a value that is no number reads 0, values outside 0..1 are brought
// into it, the same in every locale.
std::optional<std::vector<ParameterValue>> parsePresetText(std::string_view text, std::string_view productName);

// The text that parsePresetText reads back as these values, in the same form every time.
std::string formatPresetText(std::string_view productName, const std::vector<ParameterValue>& values);
} // namespace quorin::preset_text
