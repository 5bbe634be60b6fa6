#include "plugin/HostState.h"
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"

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
