#include "plugin/StrictText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace quorin
{
namespace
{
bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// The number that is the whole text, locale-independent, or nothing.
template<typename Number, typename... Format>
std::optional<Number> readWhole(std::string_view text, Format... format) noexcept
{
    if (text.empty())
        return std::nullopt;
    const auto* end = text.data() + text.size();
    Number value{};
    const auto [stop, error] = std::from_chars(text.data(), end, value, format...);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}
} // namespace

bool isStrictUtf8(std::string_view text) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto size = text.size();
    std::size_t at = 0;
    while (at < size)
    {
        const auto lead = bytes[at];
        if (lead < 0x80)
        {
            ++at;
            continue;
        }

        // The length of the sequence and the range its second byte must lie in: the lead byte alone
        // cannot tell an overlong form, a surrogate or a code point past U+10FFFF from a valid one.
        std::size_t length = 0;
        unsigned char secondLow = 0x80, secondHigh = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, secondLow = 0xA0;
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            length = 3;
        else if (lead == 0xED)
            length = 3, secondHigh = 0x9F;
        else if (lead == 0xF0)
            length = 4, secondLow = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else if (lead == 0xF4)
            length = 4, secondHigh = 0x8F;
        else
            return false; // a continuation byte, C0, C1 or F5 to FF

        if (size - at < length || bytes[at + 1] < secondLow || bytes[at + 1] > secondHigh)
            return false;
        for (std::size_t i = 2; i < length; ++i)
            if (!isContinuation(bytes[at + i]))
                return false;
        at += length;
    }
    return true;
}

std::optional<double> readFiniteNumber(std::string_view text) noexcept
{
    // std::from_chars takes no leading '+' or white space and reads no hexadecimal form in the
    // general format; it takes "nan" and "inf", which the finiteness check turns away.
    const auto number = readWhole<double>(text, std::chars_format::general);
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<int> readInteger(std::string_view text) noexcept
{
    return readWhole<int>(text);
}
} // namespace quorin
