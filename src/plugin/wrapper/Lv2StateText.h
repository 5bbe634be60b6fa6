#pragma once

// The reading of the state text JUCE's LV2 wrapper stores, called from the
// lines our patch adds to a copy of it (cmake/wrapper-mends/juce_LV2_Client.patch).

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorin::wrapper::lv2
{
// Decodes the first `length` bytes of `text` (up to a null) into `block`, as
// juce::MemoryBlock::fromBase64Encoding reads what toBase64Encoding wrote: the
// byte count in decimal, a '.', then six bits a character. Gives false, with
// nothing decoded, for a text without that count or one that counts more bytes
// than a state block may hold (largestStateBlock): JUCE's decoder took the
// count as it came (allocating gigabytes, or failing, for a count no session
// has) and went through every character of a text of any length.
bool decodeStateText(const char* text, std::size_t length, juce::MemoryBlock& block);
} // namespace quorin::wrapper::lv2
