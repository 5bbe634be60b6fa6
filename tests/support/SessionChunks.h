#pragma once

// Session chunks as a host hands them back, built from their XML text: whole ones, and ones whose
// elements nest deep or run wide, which hold up (or overflow the stack of) the thread that restores
// them unless they are refused before their XML is read.

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

namespace test
{
// The chunk JUCE's wrapper makes of `text`: magic, length, text, zero byte.
inline juce::MemoryBlock wrapSessionText(std::string_view text)
{
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

inline std::string repeated(std::string_view piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline std::string underThePluginsRoot(std::string_view content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <quorinVornaltParameters>" + std::string(content) +
           "</quorinVornaltParameters>";
}

struct SessionText
{
    std::string name;
    std::string text;
};

// Elements opened `depth` deep and never closed, with no root of ours; the same depth, closed, under
// the plug-in's own root; and `width` empty elements side by side under that root.
inline std::vector<SessionText> deepAndWideSessions(int depth, int width)
{
    return {{"deep open", repeated("<a>", depth)},
            {"deep closed under the root", underThePluginsRoot(repeated("<a>", depth) + repeated("</a>", depth))},
            {"wide and flat under the root", underThePluginsRoot(repeated("<a/>", width))}};
}
} // namespace test
