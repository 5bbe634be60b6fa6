#pragma once

#include <optional>
#include <string_view>

namespace quorin
{
// Checks and number readers for text from outside (a host's session), which take nothing for
// granted: each reads its whole input in one pass and accepts only the exact form described.

// UTF-8 as RFC 3629 defines it: no overlong form (a '<' written in two bytes is no '<'), no
// surrogate (U+D800 to U+DFFF), nothing above U+10FFFF, no sequence cut short or stray
// continuation byte.
bool isStrictUtf8(std::string_view text) noexcept;

// A decimal number as a C locale writes it ("-6", "0.25", "1e-05"), read the same in every locale:
// the whole text, no white space, no sign but a leading '-', no hexadecimal form. Text that is no
// such number, and a number too large for a double, give nothing; so do "nan" and "inf".
std::optional<double> readFiniteNumber(std::string_view text) noexcept;

// A decimal integer ("-1", "32"): the whole text, an optional '-', digits, within int's range.
std::optional<int> readInteger(std::string_view text) noexcept;
} // namespace quorin
