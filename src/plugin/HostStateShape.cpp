#include "plugin/HostStateShape.h"

#include <array>
#include <cstddef>

namespace quorin
{
namespace
{
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c) noexcept
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The ASCII characters JUCE's reader takes into names of elements and attributes. (It also takes
// letters beyond ASCII, which no session of ours uses: such a name is refused.)
bool isNameCharacter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-' || c == ':' ||
           c == '.';
}

char lowerCase(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

class ShapeReader
{
public:
    ShapeReader(std::string_view textToRead, XmlLimits limitsToKeep)
        : text(textToRead)
        , limits(limitsToKeep)
    {
    }

    XmlShape read()
    {
        if (!skipProlog())
            return XmlShape::notReadable;

        // From the document element's '<' to its end; `depth` counts the elements open.
        for (;;)
        {
            if (at >= text.size())
                return XmlShape::notReadable; // an element is not closed

            const auto c = text[at];
            if (c == '&')
            {
                if (!skipReference())
                    return XmlShape::notReadable;
            }
            else if (c != '<')
            {
                ++at;
            }
            else if (startsWith("</"))
            {
                // JUCE's reader closes the element at the next '>', whatever the name.
                if (!skipPast(">", 0))
                    return XmlShape::notReadable;
                if (--depth == 0)
                    return XmlShape::withinLimits;
            }
            else if (startsWith("<!--") || startsWith("<![CDATA[") || startsWith("<?"))
            {
                if (!skipCommentCdataOrInstruction())
                    return XmlShape::notReadable;
            }
            else
            {
                const auto tag = readStartTag();
                if (tag == Tag::unreadable)
                    return XmlShape::notReadable;
                if (++elements > limits.mostElements)
                    return XmlShape::tooManyElements;
                if (tag == Tag::opened && ++depth > limits.deepestNesting)
                    return XmlShape::tooDeep;
                if (depth == 0)
                    return XmlShape::withinLimits; // a document element that closes itself
            }
        }
    }

private:
    enum class Tag
    {
        opened,
        closedItself,
        unreadable
    };

    bool startsWith(std::string_view start) const noexcept { return text.substr(at, start.size()) == start; }

    // Moves past the first `end` that begins at least `offset` characters on.
    bool skipPast(std::string_view end, std::size_t offset) noexcept
    {
        const auto found = text.find(end, at + offset);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    }

    bool skipCommentCdataOrInstruction() noexcept
    {
        if (startsWith("<!--"))
            return skipPast("-->", 4);
        if (startsWith("<![CDATA["))
            return skipPast("]]>", 9);
        return skipPast("?>", 2);
    }

    void skipSpace() noexcept
    {
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }

    void skipName() noexcept
    {
        while (at < text.size() && isNameCharacter(text[at]))
            ++at;
    }

    // White space, processing instructions (the declaration among them) and comments, up to the
    // document element's '<'.
    bool skipProlog() noexcept
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<?") || startsWith("<!--"))
            {
                if (!skipCommentCdataOrInstruction())
                    return false;
                continue;
            }
            return at + 1 < text.size() && text[at] == '<' && isNameCharacter(text[at + 1]);
        }
    }

    // From '<' to the end of the start tag: the name, then attributes with quoted values.
    Tag readStartTag() noexcept
    {
        ++at;
        if (at >= text.size() || !isNameCharacter(text[at]))
            return Tag::unreadable;
        skipName();

        for (;;)
        {
            skipSpace();
            if (at >= text.size())
                return Tag::unreadable;
            if (text[at] == '>')
            {
                ++at;
                return Tag::opened;
            }
            if (startsWith("/>"))
            {
                at += 2;
                return Tag::closedItself;
            }
            if (!isNameCharacter(text[at]))
                return Tag::unreadable;
            skipName();
            skipSpace();
            if (at >= text.size() || text[at] != '=')
                return Tag::unreadable;
            ++at;
            skipSpace();
            if (!skipQuotedValue())
                return Tag::unreadable;
        }
    }

    bool skipQuotedValue() noexcept
    {
        if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
            return false;
        const auto quote = text[at++];
        while (at < text.size())
        {
            if (text[at] == quote)
            {
                ++at;
                return true;
            }
            if (text[at] == '&')
            {
                if (!skipReference())
                    return false;
            }
            else
            {
                ++at;
            }
        }
        return false;
    }

    // From '&' past the ';' of one of the references JUCE's reader reads to that ';' and no further:
    // the five named entities (in any case), and character references of up to 12 decimal or 8
    // hexadecimal digits.
    bool skipReference() noexcept
    {
        static constexpr std::array<std::string_view, 5> namedEntities{"amp;", "quot;", "apos;", "lt;", "gt;"};
        const auto rest = text.substr(at + 1);
        for (const auto name : namedEntities)
            if (rest.size() >= name.size() && equalIgnoringCase(rest.substr(0, name.size()), name))
            {
                at += 1 + name.size();
                return true;
            }

        if (rest.empty() || rest[0] != '#')
            return false;
        const auto hexadecimal = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        const std::size_t firstDigit = hexadecimal ? 2 : 1;
        const std::size_t mostDigits = hexadecimal ? 8 : 12;
        auto end = firstDigit;
        while (end < rest.size() && end - firstDigit < mostDigits &&
               (hexadecimal ? isHexDigit(rest[end]) : isDigit(rest[end])))
            ++end;
        if (end == firstDigit || end >= rest.size() || rest[end] != ';')
            return false;
        at += 1 + end + 1;
        return true;
    }

    static bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept
    {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (lowerCase(a[i]) != lowerCase(b[i]))
                return false;
        return true;
    }

    std::string_view text;
    XmlLimits limits;
    std::size_t at = 0;
    int depth = 0;
    int elements = 0;
};
} // namespace

XmlShape checkXmlShape(std::string_view text, XmlLimits limits)
{
    return ShapeReader(text, limits).read();
}
} // namespace quorin
