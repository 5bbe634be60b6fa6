#pragma once

// Session chunks as a host hands them back, built from their XML text: whole ones, ones whose
// elements nest deep or run wide, and the blocks a damaged or hostile session file can hold, with
// what restoring each must leave behind.

#include <juce_core/juce_core.h>

#include <cctype>
#include <functional>
#include <ostream>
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

// The XML text of a whole chunk.
inline std::string textOfChunk(const juce::MemoryBlock& chunk)
{
    return chunk.getSize() < 9 ? std::string()
                               : std::string(static_cast<const char*>(chunk.getData()) + 8, chunk.getSize() - 9);
}

inline std::string repeated(std::string_view piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

inline const std::string rootName = "quorinVornaltParameters";

inline std::string underThePluginsRoot(std::string_view content)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootName + ">" + std::string(content) + "</" + rootName +
           ">";
}

struct SessionText
{
    std::string name;
    std::string text;
};

// Elements opened `depth` deep and never closed, with no root of ours; the same depth, closed, under
// the plug-in's own root; and `width` empty elements side by side under that root. `open` and
// `close` begin a start and an end tag ("<" and "</", or an overlong form of '<').
inline std::vector<SessionText> deepAndWideSessions(int depth, int width, std::string_view open = "<",
                                                    std::string_view close = "</")
{
    const auto start = std::string(open) + "a>";
    const auto end = std::string(close) + "a>";
    return {{"deep open", repeated(start, depth)},
            {"deep closed under the root", underThePluginsRoot(repeated(start, depth) + repeated(end, depth))},
            {"wide and flat under the root", underThePluginsRoot(repeated(std::string(open) + "a/>", width))}};
}

// `count` attributes with distinct names as short as they go ("a", ..., "Z", "aa", ...), each with an
// empty value: as many as a text of a given size can hold.
inline std::string shortAttributes(int count)
{
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::string_view more = "0123456789";
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += ' ';
        auto rest = static_cast<size_t>(i);
        text += letters[rest % letters.size()];
        for (rest /= letters.size(); rest > 0; rest = (rest - 1) / (letters.size() + more.size()))
        {
            const auto at = (rest - 1) % (letters.size() + more.size());
            text += at < letters.size() ? letters[at] : more[at - letters.size()];
        }
        text += "=''";
    }
    return text;
}

// '<' and "</" in the overlong two-byte form (C0 BC) that strict UTF-8 has no place for.
inline const std::string overlongOpen = "\xC0\xBC";
inline const std::string overlongClose = "\xC0\xBC/";

// `text` with the value of the parameter `id` replaced by `value` (written as it stands).
inline std::string withParameterValue(const std::string& text, const std::string& id, const std::string& value)
{
    const auto key = "id=\"" + id + "\" value=\"";
    const auto start = text.find(key);
    if (start == std::string::npos)
        return {};
    const auto valueStart = start + key.size();
    return text.substr(0, valueStart) + value + text.substr(text.find('"', valueStart));
}

// `text` with `piece` put in before the first `before`, or after it.
inline std::string insertedBefore(const std::string& text, const std::string& before, const std::string& piece)
{
    const auto at = text.find(before);
    return at == std::string::npos ? std::string() : text.substr(0, at) + piece + text.substr(at);
}

inline std::string insertedAfter(const std::string& text, const std::string& after, const std::string& piece)
{
    const auto at = text.find(after);
    return at == std::string::npos ? std::string()
                                   : text.substr(0, at + after.size()) + piece + text.substr(at + after.size());
}

// The root of `session` with its "NonAudioParameters" element and `content`, and no parameter.
inline std::string withoutParameters(const std::string& session, const std::string& content)
{
    const auto rootStart = session.find('>', session.find("<" + rootName)) + 1;
    const auto nonAudio = session.find("<NonAudioParameters");
    const auto nonAudioEnd = session.find("/>", nonAudio) + 2;
    return session.substr(0, rootStart) + session.substr(nonAudio, nonAudioEnd - nonAudio) + content + "</" + rootName +
           ">";
}

// What restoring a block must leave: the state held before, the session the block was made from,
// that session with "mix" at its default, or the state a plainer block restores.
struct SessionCase
{
    enum class Outcome
    {
        keepsTheState,
        restoresTheSession,
        restoresWithMixAtItsDefault,
        restoresAsThePlainBlock
    };

    using TextFromSession = std::function<std::string(const std::string& session)>;

    std::string name;
    Outcome outcome;
    // The block's text, made from the text of a real session that sets "mix" away from its default.
    TextFromSession textFrom;
    // The plainer block, for restoresAsThePlainBlock.
    TextFromSession plainTextFrom = {};
};

inline void PrintTo(const SessionCase& sessionCase, std::ostream* out)
{
    *out << sessionCase.name;
}

// The blocks a session file from anywhere can hold, each to be restored into an instance holding
// another state. Each block is built only when asked for.
inline std::vector<SessionCase> sessionFileCases()
{
    using Outcome = SessionCase::Outcome;
    using Text = const std::string&;
    static const auto rootStart = "<" + rootName;
    const auto afterRootStart = [](const std::string& piece)
    {
        return [piece](Text session)
        {
            const auto content = session.find('>', session.find(rootStart)) + 1;
            return session.substr(0, content) + piece + session.substr(content);
        };
    };
    const auto mixOf = [](std::function<std::string()> value)
    { return [value](Text session) { return withParameterValue(session, "mix", value()); }; };
    const auto nested = [](int depth, const std::string& leaf)
    { return repeated("<a>", depth - 2) + leaf + repeated("</a>", depth - 2); };
    const auto attributes = [](int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"0\"";
        return text;
    };

    std::vector<SessionCase> cases = {
        // A processing instruction followed by text held JUCE's reader in an endless loop.
        {"instruction then text, another root (21 bytes)", Outcome::keepsTheState,
         [](Text)
         {
             return std::string("<r><?"
                                "?>a</r>");
         }},
        {"instruction then text in our root", Outcome::restoresTheSession, afterRootStart("<?x?>a")},
        // A '<' written in two bytes is no '<': such text is no UTF-8 at all.
        {"overlong '<', 28000 levels closed", Outcome::keepsTheState,
         [](Text) { return deepAndWideSessions(28000, 0, overlongOpen, overlongClose)[1].text; }},
        {"overlong '<', 25000 levels closed", Outcome::keepsTheState,
         [](Text) { return deepAndWideSessions(25000, 0, overlongOpen, overlongClose)[1].text; }},
        {"overlong '<', 200000 flat elements", Outcome::keepsTheState,
         [](Text) { return deepAndWideSessions(0, 200000, overlongOpen, overlongClose)[2].text; }},
        {"overlong '<' in a comment", Outcome::keepsTheState, afterRootStart("<!--" + overlongOpen + "-->")},
        // Values far longer than any of ours, through references and plainly.
        {"1M &amp; in a value", Outcome::keepsTheState, mixOf([] { return repeated("&amp;", 1 << 20); })},
        {"1M &#65; in a value", Outcome::keepsTheState, mixOf([] { return repeated("&#65;", 1 << 20); })},
        {"10 MB value", Outcome::keepsTheState, mixOf([] { return std::string(10 << 20, '5'); })},
        // What a session of ours does not hold is dropped, or the block refused when it holds more
        // than a session can.
        {"40000 unknown attributes", Outcome::keepsTheState,
         [attributes](Text session) { return insertedBefore(session, " id=\"mix\"", attributes(40000)); }},
        // Expat collects every attribute of a tag before the reader sees one: such a tag is refused
        // before it is parsed.
        {"125000 unknown attributes with short names", Outcome::keepsTheState,
         [](Text session) { return insertedBefore(session, " id=\"mix\"", shortAttributes(125000)); }},
        {"unknown attributes", Outcome::restoresTheSession,
         [](Text session)
         {
             return insertedBefore(
                 insertedBefore(insertedAfter(session, rootStart, " note=\"1\""), " id=\"mix\"", " note=\"2\""),
                 " selectedFilters=", " note=\"3\"");
         }},
        {"800 unknown elements", Outcome::restoresTheSession, afterRootStart(repeated("<junk/>", 800))},
        {"898 unknown elements", Outcome::keepsTheState, afterRootStart(repeated("<junk/>", 898))},
        // Within the limits, but saved with the parameters the block lacks: what we save must stay
        // within them too.
        {"898 unknown elements and no parameters", Outcome::restoresAsThePlainBlock,
         [](Text session) { return withoutParameters(session, repeated("<junk/>", 898)); },
         [](Text session) { return withoutParameters(session, ""); }},
        {"elements inside ours", Outcome::restoresTheSession,
         afterRootStart("<PARAM id=\"x\"><PARAM id=\"mix\" value=\"0\"/></PARAM>")},
        {"a parameter twice, the first counts", Outcome::restoresTheSession,
         [](Text session)
         {
             const auto end = session.find("/>", session.find("<PARAM id=\"mix\"")) + 2;
             return session.substr(0, end) + "<PARAM id=\"mix\" value=\"0.1\"/>" + session.substr(end);
         }},
        {"a parameter of no id we know", Outcome::restoresTheSession,
         afterRootStart("<PARAM id=\"gone\" value=\"1\"/><PARAM value=\"1\"/>")},
        {"text and CDATA among the elements", Outcome::restoresTheSession, afterRootStart("text<![CDATA[<a>]]>")},
        {"repeated attribute", Outcome::keepsTheState, mixOf([] { return std::string("0\" value=\"1"); })},
        {"document type with an entity", Outcome::keepsTheState,
         [](Text session)
         { return "<!DOCTYPE " + rootName + " [<!ENTITY e \"1\">]>" + session.substr(session.find(rootStart)); }},
        {"unknown entity", Outcome::keepsTheState, afterRootStart("&e;")},
        // Harmless variants of the session itself.
        {"comment after the root", Outcome::restoresTheSession,
         [](Text session) { return session + "<!-- saved -->"; }},
        {"instruction after the root", Outcome::restoresTheSession,
         [](Text session) { return session + "<?note saved?>"; }},
        {"white space in the root's end tag", Outcome::restoresTheSession,
         [](Text session) { return session.substr(0, session.rfind('>')) + " \n>"; }},
        {"declaration of another encoding", Outcome::restoresTheSession,
         [](Text session)
         { return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + session.substr(session.find(rootStart)); }},
        // Depth counts every element, one that closes itself too.
        {"depth 8 with a self-closing leaf", Outcome::restoresTheSession, afterRootStart(nested(8, "<b/>"))},
        {"depth 9 with a self-closing leaf", Outcome::keepsTheState, afterRootStart(nested(9, "<b/>"))},
        {"depth 9", Outcome::keepsTheState, afterRootStart(nested(9, "<b></b>"))},
    };

    // Values that are no finite number in the parameter's range: the parameter takes its default.
    for (const std::string value :
         {"1e4294967297", "1e400", "nan", "-inf", "0x10", "0,5", "", "abc", " 0.5", "2", "-0.1"})
        cases.push_back(
            {"mix value \"" + value + "\"", Outcome::restoresWithMixAtItsDefault, mixOf([value] { return value; })});
    return cases;
}

// A test name made of the case's name: its letters and digits.
inline std::string testNameOf(const std::string& caseName)
{
    std::string name;
    bool upper = true;
    for (const auto c : caseName)
    {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0)
        {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        else
        {
            upper = true;
            if (c == '&' || c == '#')
                name += c == '&' ? "Amp" : "Hash";
            else if (c == '-')
                name += "Minus";
            else if (c == ',')
                name += "Comma";
        }
    }
    return name;
}
} // namespace test
