#include "plugin/HostState.h"
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/PluginStateHost.h"
#include "support/SessionChunks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace
{
juce::ValueTree nonAudio(Template01AudioProcessor& processor)
{
    return processor.apvts.state.getChildWithName("NonAudioParameters");
}

void select(Template01AudioProcessor& processor, std::initializer_list<int> nodes)
{
    auto flags = quorin::maskToSelection(0);
    for (auto node : nodes)
        flags.getArray()->set(node, true);
    nonAudio(processor).setProperty("selectedFilters", flags, nullptr);
}

juce::MemoryBlock save(Template01AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), (int)block.getSize());
}

// The first parameter whose saved value differs between two sessions, as "id: before -> after".
std::string firstParameterThatMoved(const juce::MemoryBlock& before, const juce::MemoryBlock& after)
{
    const auto xmlBefore = xmlOf(before), xmlAfter = xmlOf(after);
    for (auto* parameter : xmlBefore->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = parameter->getStringAttribute("id");
        const auto* moved = xmlAfter->getChildByAttribute("id", id);
        if (moved == nullptr || moved->getStringAttribute("value") != parameter->getStringAttribute("value"))
            return (id + ": " + parameter->getStringAttribute("value") + " -> " +
                    (moved != nullptr ? moved->getStringAttribute("value") : "missing"))
                .toStdString();
    }
    return "no parameter moved";
}

float valueOf(Template01AudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue(id)->load();
}

void set(Template01AudioProcessor& processor, const juce::String& id, float value)
{
    test::setParameter(processor.apvts, id, value);
}
} // namespace

TEST(HostState, WritesJucesBinaryXmlWrapperOnOneLine)
{
    Template01AudioProcessor processor;
    const auto block = save(processor);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());

    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const std::string text(reinterpret_cast<const char*>(bytes + 8), length);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <quorinVornaltParameters", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);

    const auto xml = xmlOf(block);
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
        params += child->hasAttribute("id") && child->hasAttribute("value") ? 1 : 0;
    EXPECT_EQ(params, 125);
}

TEST(HostState, StoresTheNodeSelectionAsABitMask)
{
    struct Case
    {
        std::initializer_list<int> nodes;
        int mask;
    };
    const Case cases[] = {{{0, 2}, 5}, {{5}, 32}, {{}, 0}, {{0, 1, 2, 3, 4, 5}, 63}};

    for (const auto& c : cases)
    {
        Template01AudioProcessor writer;
        select(writer, c.nodes);
        const auto block = save(writer);
        const auto xml = xmlOf(block);
        EXPECT_EQ(xml->getChildByName("NonAudioParameters")->getIntAttribute("selectedFilters"), c.mask);
        EXPECT_NE(nonAudio(writer).getProperty("selectedFilters").getArray(), nullptr)
            << "saving leaves the live selection an array";

        Template01AudioProcessor reader;
        reader.setStateInformation(block.getData(), (int)block.getSize());
        const auto* flags = nonAudio(reader).getProperty("selectedFilters").getArray();
        ASSERT_NE(flags, nullptr);
        ASSERT_EQ(flags->size(), 6);
        for (int node = 0; node < 6; ++node)
            EXPECT_EQ(static_cast<bool>(flags->getReference(node)), (c.mask & (1 << node)) != 0) << node;
    }
}

TEST(HostState, IgnoresSelectionBitsAboveTheSixNodes)
{
    const auto selection = quorin::maskToSelection(64);
    EXPECT_EQ(quorin::selectionToMask(selection), 0);
}

TEST(HostState, SavesIdenticalBytesTwiceAndRestoresEveryParameter)
{
    Template01AudioProcessor source;
    set(source, "input", 12.5f);
    set(source, "oversampling", 2.0f);
    set(source, "filterFreq3", 2500.0f);
    set(source, "^filterBypass4", 1.0f);
    select(source, {1, 4});
    source.apvts.state.setProperty("scale_fac_id", 1.5, nullptr);

    const auto first = save(source);
    const auto second = save(source);
    EXPECT_EQ(first, second);

    Template01AudioProcessor restored;
    restored.setStateInformation(first.getData(), (int)first.getSize());
    for (auto* parameter : source.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID;
        EXPECT_FLOAT_EQ(valueOf(restored, id), valueOf(source, id)) << id;
    }
    EXPECT_EQ(static_cast<double>(restored.apvts.state.getProperty("scale_fac_id")), 1.5);
    EXPECT_EQ(save(restored), first);
}

// A session with each value as the parameter holds it, as sessions were written before a saved value
// was settled where a restore keeps it.
juce::MemoryBlock sessionOfHeldValues(juce::AudioProcessorValueTreeState& state)
{
    auto tree = state.copyState();
    for (auto element : tree)
        if (element.hasType("PARAM"))
            element.setProperty("value", state.getRawParameterValue(element["id"].toString())->load(), nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*tree.createXml(), block);
    return block;
}

// A host moves every parameter to a normalised value of its own, then saves the session; the session
// restored into another instance saves again byte for byte. Some values a parameter takes from a host
// (a logarithmic frequency, say) would move by a float step when restored, so what is saved must
// already be the value a restore settles on: where it differs from the value held, a session of the
// held values restores to it. The other instances are reused from state to state: a restore leaves
// alone only a parameter that already holds the value restored, so they end where fresh ones would.
TEST(HostState, SavesWhatItRestoresAfterTheHostSetEveryParameter)
{
    test::PluginStateHost source, restored, restoredFromHeldValues;
    std::mt19937 random(46);
    std::uniform_real_distribution<float> normalised(0.0f, 1.0f);
    const auto restoreAndSave = [](test::PluginStateHost& instance, const juce::MemoryBlock& session)
    {
        EXPECT_TRUE(quorin::readHostState(instance.state(), session.getData(), static_cast<int>(session.getSize())));
        juce::MemoryBlock saved;
        quorin::writeHostState(instance.state(), saved);
        return saved;
    };

    for (int state = 0; state < 2000; ++state)
    {
        for (auto* parameter : source.processor.getParameters())
            parameter->setValueNotifyingHost(normalised(random));
        juce::MemoryBlock saved;
        quorin::writeHostState(source.state(), saved);

        const auto savedAgain = restoreAndSave(restored, saved);
        ASSERT_EQ(savedAgain, saved) << "state " << state << ": " << firstParameterThatMoved(saved, savedAgain);

        const auto heldAsSaved = [&](auto* parameter)
        {
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID;
            return source.state().getRawParameterValue(id)->load() == restored.state().getRawParameterValue(id)->load();
        };
        const auto& parameters = source.processor.getParameters();
        if (std::all_of(parameters.begin(), parameters.end(), heldAsSaved))
            continue;
        const auto savedFromHeldValues = restoreAndSave(restoredFromHeldValues, sessionOfHeldValues(source.state()));
        ASSERT_EQ(firstParameterThatMoved(saved, savedFromHeldValues), "no parameter moved") << "state " << state;
    }
}

TEST(HostState, LeavesTheStateUntouchedByChunksThatAreNotOurs)
{
    Template01AudioProcessor processor;
    set(processor, "input", 6.0f);
    const auto good = save(processor);

    auto withBytes = [&](auto&& edit)
    {
        juce::MemoryBlock block(good);
        edit(block);
        return block;
    };

    const juce::MemoryBlock chunks[] = {
        juce::MemoryBlock(good.getData(), 8),
        withBytes([](juce::MemoryBlock& b) { std::swap(b[0], b[3]); }),
        withBytes([](juce::MemoryBlock& b) { b[4] = b[5] = b[6] = b[7] = 0; }),
        withBytes([](juce::MemoryBlock& b) { b[8] = 0; }),
        // Unparsable XML: the root element's opening bracket is gone.
        withBytes(
            [](juce::MemoryBlock& b)
            {
                const std::string root = "<quorin";
                auto* begin = static_cast<char*>(b.getData());
                auto* found = std::search(begin, begin + b.getSize(), root.begin(), root.end());
                ASSERT_NE(found, begin + b.getSize());
                *found = '!';
            }),
        // Another plug-in's state in the same wrapper.
        []
        {
            juce::MemoryBlock other;
            juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("someOtherPlugin"), other);
            return other;
        }(),
    };

    for (size_t i = 0; i < std::size(chunks); ++i)
    {
        Template01AudioProcessor target;
        set(target, "input", -3.0f);
        target.setStateInformation(chunks[i].getData(), (int)chunks[i].getSize());
        EXPECT_FLOAT_EQ(valueOf(target, "input"), -3.0f) << "chunk " << i;
        EXPECT_EQ(target.apvts.state.getType().toString(), "quorinVornaltParameters");
    }
}

TEST(HostState, RestoresDefaultsForMissingParametersAndRecreatesTheNonAudioChild)
{
    Template01AudioProcessor processor;
    set(processor, "input", 6.0f);
    set(processor, "output", -12.0f);

    juce::XmlElement xml("quorinVornaltParameters");
    auto* param = xml.createNewChildElement("PARAM");
    param->setAttribute("id", "output");
    param->setAttribute("value", -20.0);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);

    processor.setStateInformation(block.getData(), (int)block.getSize());
    EXPECT_FLOAT_EQ(valueOf(processor, "output"), -20.0f);
    EXPECT_FLOAT_EQ(valueOf(processor, "input"), processor.apvts.getParameterRange("input").convertFrom0to1(
                                                     processor.apvts.getParameter("input")->getDefaultValue()));

    const auto child = nonAudio(processor);
    ASSERT_TRUE(child.isValid());
    EXPECT_EQ(quorin::selectionToMask(child.getProperty("selectedFilters")), 0);
}

namespace
{
// A session as a host keeps it: parameters away from their defaults, a node
// selection and an editor scale.
juce::MemoryBlock realSession()
{
    Template01AudioProcessor source;
    set(source, "input", 12.5f);
    set(source, "mix", 0.8f);
    set(source, "oversampling", 2.0f);
    set(source, "filterFreq3", 2500.0f);
    set(source, "^filterBypass4", 1.0f);
    set(source, "resoGain2", -12.0f);
    select(source, {1, 4});
    nonAudio(source).setProperty("selectedTab", 3, nullptr);
    source.apvts.state.setProperty("scale_fac_id", 1.5, nullptr);
    return save(source);
}

// A processor holding another session, to restore into.
class HostStateRestore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set(processor, "output", -20.0f);
        set(processor, "filterGain0", 6.0f);
        select(processor, {2});
        processor.apvts.state.setProperty("scale_fac_id", 2.0, nullptr);
        before = save(processor);
        ASSERT_NE(before, session);
    }

    void restore(const void* data, size_t size) { processor.setStateInformation(data, static_cast<int>(size)); }
    void restore(const juce::MemoryBlock& chunk) { restore(chunk.getData(), chunk.getSize()); }

    static juce::MemoryBlock wrap(const juce::String& text) { return test::wrapSessionText(text.toStdString()); }

    // The XML text of the session.
    std::string sessionText() const
    {
        return std::string(static_cast<const char*>(session.getData()) + 8, session.getSize() - 9);
    }

    const juce::MemoryBlock session = realSession();
    Template01AudioProcessor processor;
    juce::MemoryBlock before;
};
} // namespace

// A host that hands back fewer bytes than it was given (a session file cut
// short, a chunk copied in part): whatever the length, the session keeps the
// state it had, byte for byte.
TEST_F(HostStateRestore, KeepsTheStateWhenTheSessionIsCutAtAnyLength)
{
    for (size_t size = 0; size < session.getSize(); ++size)
    {
        restore(session.getData(), size);
        ASSERT_EQ(save(processor), before) << "cut to " << size << " of " << session.getSize() << " bytes";
    }
}

// The same text cut short but framed as a whole chunk (its length and zero
// byte made to fit), and a text whose end a failed write left as zeros: the
// XML itself is incomplete, which JUCE's parser does not always notice.
TEST_F(HostStateRestore, KeepsTheStateWhenTheDocumentIsIncomplete)
{
    const auto text = juce::String::fromUTF8(static_cast<const char*>(session.getData()) + 8,
                                             static_cast<int>(session.getSize()) - 9);
    for (int length = 0; length < text.length(); ++length)
    {
        const auto chunk = wrap(text.substring(0, length));
        restore(chunk.getData(), chunk.getSize());
        ASSERT_EQ(save(processor), before) << "text cut to " << length << " of " << text.length();
    }

    juce::MemoryBlock zeroed(session);
    zeroed.fillWith(0);
    zeroed.copyFrom(session.getData(), 0, session.getSize() / 2);
    restore(zeroed.getData(), zeroed.getSize());
    EXPECT_EQ(save(processor), before) << "text ending in zeros";
}

// The whole session restores, also with bytes a host appends behind it, and
// so does a document with white space behind its end.
TEST_F(HostStateRestore, RestoresTheWholeSessionAlsoWithPaddingBehindIt)
{
    restore(session.getData(), session.getSize());
    EXPECT_EQ(save(processor), session);

    for (const size_t padding : {size_t{1}, size_t{7}, size_t{4096}})
        for (const char fill : {'\0', '\xff', '<'})
        {
            restore(before.getData(), before.getSize());
            juce::MemoryBlock padded(session);
            padded.append(std::string(padding, fill).data(), padding);
            restore(padded.getData(), padded.getSize());
            EXPECT_EQ(save(processor), session) << padding << " bytes of " << static_cast<int>(fill);
        }

    restore(before.getData(), before.getSize());
    const auto spaced = wrap(juce::String::fromUTF8(static_cast<const char*>(session.getData()) + 8,
                                                    static_cast<int>(session.getSize()) - 9) +
                             "\n");
    restore(spaced.getData(), spaced.getSize());
    EXPECT_EQ(save(processor), session);
}

// Sessions no host should hand back, nested far deeper or spread far wider than a session of ours can
// be: JUCE's XML reader overflows the stack of the restoring thread on the first, and restoring the
// others held that thread for seconds and replaced the whole state. Each is refused before its XML is
// read, and the session keeps its state. How long a refusal takes is a benchmark's figure
// (BM_RefusedSession).
TEST_F(HostStateRestore, RefusesSessionsNestedDeeperOrSpreadWiderThanOurs)
{
    for (const auto& hostile : test::deepAndWideSessions(28000, 200000))
    {
        restore(test::wrapSessionText(hostile.text));
        EXPECT_EQ(save(processor), before) << hostile.name;
    }
}

// What a session holds besides its elements is no nesting: comments, CDATA sections and processing
// instructions full of tags, and attribute values with '>', '/' and tags in them. Such a session
// restores, and what it holds besides a session's own values is not kept.
TEST_F(HostStateRestore, RestoresASessionWhoseCommentsAndValuesHoldTags)
{
    const auto tags = test::repeated("<a>", 100);
    const auto text = sessionText();
    const auto rootContent = text.find('>', text.find("<quorinVornaltParameters")) + 1;
    const auto insert = [&](size_t at, const std::string& piece)
    { return text.substr(0, at) + piece + text.substr(at); };

    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"comment before the root", insert(text.find("<quorinVornaltParameters"), "<!-- " + tags + " --> ")},
        {"comment", insert(rootContent, "<!-- " + tags + " -->")},
        {"CDATA section", insert(rootContent, "<![CDATA[" + tags + "]]>")},
        {"processing instruction", insert(rootContent, "<?note " + tags + "?>")},
        {"attribute value", insert(text.find("id=\"input\""), "note=\"1 &gt; 0 /> &lt;a>\" ")},
        {"attribute value in single quotes", insert(text.find("id=\"input\""), "note='/>&lt;a>' ")},
    };

    for (const auto& c : cases)
    {
        restore(before);
        restore(test::wrapSessionText(c.text));
        EXPECT_EQ(save(processor), session) << c.name;
    }
}

namespace
{
// The text of `session` with each parameter's value replaced by `valueFor` of it: the value's text,
// or nothing to leave the value as it is.
std::string
withEveryValue(const std::string& session, Template01AudioProcessor& processor,
               const std::function<std::optional<std::string>(const juce::RangedAudioParameter&, float)>& valueFor)
{
    auto text = session;
    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&>(*parameter);
        // As JUCE writes the id in the session ('^' as a character reference).
        const auto id = ranged.paramID.replace("^", "&#94;").toStdString();
        if (const auto value = valueFor(ranged, valueOf(processor, ranged.paramID)))
        {
            text = test::withParameterValue(text, id, *value);
            if (text.empty())
                throw std::invalid_argument("no value of \"" + id + "\" in the session");
        }
    }
    return text;
}

std::string asText(double value)
{
    char text[40];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// `value` when the parameter's range holds it.
std::optional<std::string> withinRange(const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    if (value < range.start || value > range.end)
        return std::nullopt;
    return asText(value);
}
} // namespace

// Blocks a host may hand back that no instance of ours wrote, yet valid: a switch at 0.111, every
// value one float step up or down, values a hair above zero. Whatever such a block held, the
// instance saves each parameter's own value, the same whatever it held before; and what it saves
// restores and saves again byte for byte, into a fresh instance and into one holding other values.
TEST_F(HostStateRestore, SavesTheSameBytesForABlockWhateverTheInstanceHeldBefore)
{
    struct Case
    {
        const char* name;
        std::function<std::optional<std::string>(const juce::RangedAudioParameter&, float)> valueFor;
    };
    const Case cases[] = {
        {"every value at 0.1111111111111111",
         [](const auto& parameter, float) { return withinRange(parameter, 0.1111111111111111); }},
        {"every value one float step up", [](const auto& parameter, float value)
         { return withinRange(parameter, std::nextafter(value, std::numeric_limits<float>::max())); }},
        {"every value one float step down", [](const auto& parameter, float value)
         { return withinRange(parameter, std::nextafter(value, std::numeric_limits<float>::lowest())); }},
        {"every value at 1.636447825e-8",
         [](const auto& parameter, float) { return withinRange(parameter, 1.636447825e-8); }},
        {"every value a float step above zero",
         [](const auto& parameter, float) { return withinRange(parameter, std::numeric_limits<float>::denorm_min()); }},
        {"every value a double step above its own", [](const auto& parameter, float value)
         { return withinRange(parameter, std::nextafter(static_cast<double>(value), 1.0e300)); }},
    };

    for (const auto& sessionBlock : {session, save(processor)})
        for (const auto& c : cases)
        {
            Template01AudioProcessor reference;
            restore(sessionBlock);
            const auto text = withEveryValue(test::textOfChunk(sessionBlock), processor, c.valueFor);
            ASSERT_FALSE(text.empty()) << c.name;
            const auto block = test::wrapSessionText(text);

            reference.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
            const auto saved = save(reference);

            // Into instances holding the session the block was made from, another session, and what
            // the block itself restores to.
            for (const auto& held : {sessionBlock, before, saved})
            {
                restore(held);
                restore(block);
                EXPECT_EQ(test::textOfChunk(save(processor)), test::textOfChunk(saved)) << c.name;
            }

            for (const auto& held : {juce::MemoryBlock(), before, session, saved})
            {
                Template01AudioProcessor again;
                if (!held.isEmpty())
                    again.setStateInformation(held.getData(), static_cast<int>(held.getSize()));
                again.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
                EXPECT_EQ(test::textOfChunk(save(again)), test::textOfChunk(saved)) << c.name;
            }
        }
}
