#include "plugin/wrapper/Lv2StateText.h"

#include "plugin/wrapper/StateBlockLimit.h"

#include <array>
#include <cstring>

namespace quorin::wrapper::lv2
{
namespace
{
// JUCE's alphabet: each character stands for the six bits of its position.
constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr unsigned char firstCharacter = '+';
constexpr unsigned char lastCharacter = 'z';

// The bits of every character from '+' to 'z'; JUCE's decoder reads those of
// them that are not in the alphabet as six bits of 0 and skips all others.
constexpr auto bitsOfCharacter = []
{
    std::array<int, lastCharacter - firstCharacter + 1> bits{};
    for (int position = 0; alphabet[position] != 0; ++position)
        bits[static_cast<size_t>(static_cast<unsigned char>(alphabet[position]) - firstCharacter)] = position;
    return bits;
}();

// The count as JUCE writes it: up to ten decimal digits (no unsigned int has more).
constexpr std::size_t mostCountDigits = 10;
} // namespace

bool decodeStateText(const char* text, std::size_t length, juce::MemoryBlock& block)
{
    const auto* const end = text + length;
    const auto* character = text;
    std::size_t count = 0;
    for (; character != end && juce::CharacterFunctions::isDigit(*character); ++character)
    {
        count = count * 10 + static_cast<std::size_t>(*character - '0');
        if (static_cast<std::size_t>(character - text) == mostCountDigits || count > largestStateBlock)
            return false;
    }
    if (character == text || character == end || *character != '.')
        return false;

    block.reset();
    block.setSize(count, true);
    const auto bits = count * 8;
    std::size_t position = 0;
    for (++character; character != end && *character != 0 && position < bits; ++character)
    {
        const auto code = static_cast<unsigned char>(*character);
        if (code < firstCharacter || code > lastCharacter)
            continue;
        block.setBitRange(position, 6, bitsOfCharacter[code - firstCharacter]);
        position += 6;
    }
    // The text must end within the length given: a host that gives more than
    // its buffer holds is read no further than the text's end, and one whose
    // text has no end within it is refused.
    if (character == end ||
        (*character != 0 && std::memchr(character, 0, static_cast<std::size_t>(end - character)) == nullptr))
    {
        block.reset();
        return false;
    }
    return true;
}
} // namespace quorin::wrapper::lv2
