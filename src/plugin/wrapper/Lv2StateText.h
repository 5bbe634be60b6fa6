#pragma once

// The reading of the state text JUCE's LV2 wrapper stores, called from the
// lines our patch adds to a copy of it (cmake/wrapper-mends/juce_LV2_Client.patch).

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorin::wrapper::lv2
{
// Decodes `text`, which ends at its null within the first `length` bytes, into
// `block`, as juce::MemoryBlock::fromBase64Encoding reads what toBase64Encoding
// wrote: the byte count in decimal, a '.', then six bits a character. Nothing is
// read past the text's null. Gives false, with nothing decoded, for a text
// without that count, one that counts more bytes than a state block may hold
// (largestStateBlock), and one without its null within `length`, as LV2's
// strings count theirs: JUCE's decoder took the count as it came (allocating
// gigabytes, or failing, for a count no session has), went through every
// character of a text of any length and read as far as the length said.
bool decodeStateText(const char* text, std::size_t length, juce::MemoryBlock& block);
} // namespace quorin::wrapper::lv2
