#include "plugin/PresetText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace quorin::preset_text
{
namespace
{
// The lines of a preset file's text, without their line ends: a line feed, with or without a
// carriage return before it. No preset line comes near the length limit, so a longer one comes back
// empty.
class LineReader
{
public:
    explicit LineReader(std::string_view textToRead)
        : text(textToRead)
    {
    }

    // False once the text has no more lines.
    bool next(std::string_view& line)
    {
        constexpr size_t maxLineLength = 4096;

        if (text.empty())
            return false;

        const auto end = text.find('\n');
        line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > maxLineLength)
            line = {};
        return true;
    }

private:
    std::string_view text;
};

// The text of a preset file without the UTF-8 byte-order mark that some editors put first.
std::string_view withoutByteOrderMark(std::string_view text)
{
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix(byteOrderMark.size());
    return text;
}

bool isSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The leading decimal integer of a line (white space, sign, digits; none gives 0),
// negative counts as 0 and saturating instead of overflowing.
int parseCount(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    long long count = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        count = std::min<long long>(count * 10 + (text[i] - '0'), INT_MAX);

    return negative ? 0 : static_cast<int>(count);
}

// The leading number of a value line, read the same in every locale. Text that is
// no number reads 0; so do NaN and infinities, which no parameter can take. Values
// outside 0..1 are brought into it.
float parseNormalisedValue(std::string_view text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && isSpace(*first))
        ++first;
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-')
        ++first;

    double value = 0.0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;

    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

// Like a stream writing a float with default settings (printf %g, six significant
// digits), but independent of the locale.
std::string formatValue(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}
} // namespace

std::optional<std::vector<ParameterValue>> parsePresetText(std::string_view text, std::string_view productName)
{
    LineReader lines(withoutByteOrderMark(text));
    std::string_view line;
    if (!lines.next(line) || line != productName)
        return std::nullopt;

    lines.next(line);
    const int count = parseCount(line);

    // The loop ends with the text, whatever count it claims.
    std::vector<ParameterValue> values;
    std::string_view id, value;
    for (int pair = 0; pair < count && lines.next(id) && lines.next(value); ++pair)
    {
        if (id.empty() || !juce::CharPointer_UTF8::isValidString(id.data(), static_cast<int>(id.size())))
            continue;
        values.emplace_back(std::string(id), parseNormalisedValue(value));
    }
    return values;
}

std::string formatPresetText(std::string_view productName, const std::vector<ParameterValue>& values)
{
    std::string text = std::string(productName) + "\n" + std::to_string(values.size()) + "\n";
    for (const auto& [id, value] : values)
        text += id + "\n" + formatValue(value) + "\n";
    return text;
}
} // namespace quorin::preset_text
