/*
 * These tests check that the node-graph descriptor registers six host parameters for each node, in
 * a fixed order, with ids, names, ranges, defaults and texts that match nodeParameterRows. They
 * also check that the full plugin layout places these parameters last, with unique ids. Host
 * parameters are indexed as node * 6 + row, so the order of the rows must equal the order in which
 * the host registers them. Further tests compare a freshly built descriptor with the shared one,
 * and check the filter type names and the solo, selection and pull records that the graph uses.
 */
#include "parameters/NodeGraphDescriptor.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace quorin::node_graph;

// The expected parameter class of a row; kindOf derives the actual class from the parameter's
// dynamic type.
enum class Kind
{
    choice,
    floating,
    boolean
};

// One row per node parameter, in host order within a node.
struct NodeParameterRow
{
    // The node index is appended to this prefix: "filterFreq" for node 3 gives "filterFreq3".
    const char* idPrefix;
    // This ending is appended to "Filter " followed by the node index, for example "Filter 2 -
    // Bypass".
    const char* nameEnding;
    Kind kind;
    // These values are compared field by field with the parameter's normalisable range.
    float start, end, interval, skew;
    // Gives the default in real units, not normalised. Only the frequency default differs between
    // nodes, and it is read from sDefaultFreqValues.
    float (*defaultOf)(int node);
    // The text the parameter shows for its default value when asked with a maximum length of 0.
    const char* (*defaultTextOf)(int node);
};

// The rows follow host order: type, frequency, gain, quality, bypass, pull. idsOf lists the
// descriptor fields in a different order.
const NodeParameterRow nodeParameterRows[] = {
    {"filterType", " - Type", Kind::choice, 0.0f, 4.0f, 1.0f, 1.0f, [](int) { return 2.0f; },
     [](int) { return "PEAK"; }},
    {"filterFreq", " - Frequency", Kind::floating, 20.0f, 20000.0f, 0.0f, 1.0f,
     [](int node) { return sDefaultFreqValues[node]; },
     [](int node)
     {
         // Gives one text per node, from 0 to 5. Values at or above 1000 are shown in khz with one
         // decimal, so node 3's default of 1200 reads "1.2 khz".
         const char* texts[] = {"30 hz", "100 hz", "350 hz", "1.2 khz", "4.0 khz", "13.0 khz"};
         return texts[node];
     }},
    {"filterGain", " - Gain", Kind::floating, -24.0f, 24.0f, 0.01f, 1.0f, [](int) { return 0.0f; },
     [](int) { return "0.0"; }},
    {"filterQual", " - Quality", Kind::floating, 0.2f, 5.0f, 0.01f, 0.8f, [](int) { return 0.707f; },
     [](int) { return "0.7"; }},
    {"^filterBypass", " - Bypass", Kind::boolean, 0.0f, 1.0f, 1.0f, 1.0f, [](int) { return 0.0f; },
     [](int) { return "Off"; }},
    {"pull", " - Pull", Kind::floating, 0.0f, 1.0f, 0.0001f, 1.0f, [](int) { return 1.0f; }, [](int) { return "100"; }},
};

// Choice and bool are tested before float. Any other class records a failure but is still reported
// as floating, so that the loop continues.
Kind kindOf(const juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<const juce::AudioParameterChoice*>(parameter) != nullptr)
        return Kind::choice;
    if (dynamic_cast<const juce::AudioParameterBool*>(parameter) != nullptr)
        return Kind::boolean;
    EXPECT_NE(dynamic_cast<const juce::AudioParameterFloat*>(parameter), nullptr);
    return Kind::floating;
}

// Lists the ids in descriptor field order, with pull before bypass; it is only used to compare two
// descriptors.
std::vector<juce::String> idsOf(const NodeDescriptor& node)
{
    return {node.type.id, node.frequency.id, node.gain.id, node.quality.id, node.pull.id, node.bypass.id};
}
} // namespace

TEST(NodeGraphDescriptor, NodeHostParametersMatchTheirTable)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Only the node graph is added here, so 6 nodes × 6 parameters gives the 36 asserted below.
    nodeGraphDescriptor.addToParameterLayout(layout);
    test::TestProcessor processor(std::move(layout));

    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 36);

    for (int node = 0; node < numNodes; ++node)
    {
        for (size_t k = 0; k < std::size(nodeParameterRows); ++k)
        {
            const auto& row = nodeParameterRows[k];
            SCOPED_TRACE(juce::String(row.idPrefix) + juce::String(node));

            // The parameter's position is node * 6 + row: node 2, row 4 (bypass) is parameter 16.
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(parameters[node * 6 + static_cast<int>(k)]);
            ASSERT_NE(parameter, nullptr);

            EXPECT_EQ(parameter->getParameterID(), row.idPrefix + juce::String(node));
            // A maximum length of 100 keeps the whole name, so it is not shortened.
            EXPECT_EQ(parameter->getName(100), "Filter " + juce::String(node) + row.nameEnding);
            EXPECT_EQ(parameter->getLabel(), "");
            EXPECT_EQ(kindOf(parameter), row.kind);

            const auto& range = parameter->getNormalisableRange();
            EXPECT_FLOAT_EQ(range.start, row.start);
            EXPECT_FLOAT_EQ(range.end, row.end);
            EXPECT_FLOAT_EQ(range.interval, row.interval);
            EXPECT_FLOAT_EQ(range.skew, row.skew);

            // getDefaultValue is normalised, so the table's real default is normalised before the
            // two are compared.
            EXPECT_FLOAT_EQ(parameter->getDefaultValue(), parameter->convertTo0to1(row.defaultOf(node)));
            EXPECT_EQ(parameter->getText(parameter->getDefaultValue(), 0), row.defaultTextOf(node));
            EXPECT_TRUE(parameter->isAutomatable());
            EXPECT_FALSE(parameter->isMetaParameter());
        }
    }
}

TEST(NodeGraphDescriptor, FreshStateHoldsTheNodeDefaults)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    nodeGraphDescriptor.addToParameterLayout(layout);
    test::TestProcessor processor(std::move(layout));

    for (int node = 0; node < numNodes; ++node)
    {
        const juce::String index(node);
        auto& state = processor.state;
        // Index 2 is "PEAK" in sFilterTypes.
        EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(state.getParameter("filterType" + index))->getIndex(), 2);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterFloat*>(state.getParameter("filterFreq" + index))->get(),
                  sDefaultFreqValues[node]);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterFloat*>(state.getParameter("filterGain" + index))->get(), 0.0f);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterFloat*>(state.getParameter("filterQual" + index))->get(), 0.707f);
        EXPECT_EQ(dynamic_cast<juce::AudioParameterFloat*>(state.getParameter("pull" + index))->get(), 1.0f);
        EXPECT_FALSE(dynamic_cast<juce::AudioParameterBool*>(state.getParameter("^filterBypass" + index))->get());
    }
}

TEST(NodeGraphDescriptor, NodeTextsConvertBothWays)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    nodeGraphDescriptor.addToParameterLayout(layout);
    test::TestProcessor processor(std::move(layout));
    auto& state = processor.state;

    auto* frequency = state.getParameter("filterFreq2");
    // With a skew of 1, a linear mapping would give 10010 at 0.5. The expected value is the
    // geometric mean, 20·√1000 ≈ 632.5, so the frequency range converts logarithmically through
    // its own mapping.
    EXPECT_NEAR(frequency->convertFrom0to1(0.5f), 20.0f * std::sqrt(1000.0f), 0.01f);
    // "2k" is read as 2000, and an input of 30000 above the range is clamped to 20000.
    EXPECT_FLOAT_EQ(frequency->convertFrom0to1(frequency->getValueForText("2k")), 2000.0f);
    EXPECT_FLOAT_EQ(frequency->convertFrom0to1(frequency->getValueForText("30000")), 20000.0f);

    auto* pull = state.getParameter("pull4");
    // Pull is typed and shown as a percent: "50" gives 0.5, and 0.5 is shown as "50.0". Its range
    // is 0 to 1, so normalised and real values are equal.
    EXPECT_FLOAT_EQ(pull->convertFrom0to1(pull->getValueForText("50")), 0.5f);
    EXPECT_EQ(pull->getText(0.5f, 0), "50.0");

    auto* gain = state.getParameter("filterGain1");
    EXPECT_EQ(gain->getText(gain->convertTo0to1(-6.0f), 0), "-6.0");

    auto* type = state.getParameter("filterType5");
    // The choice text comes from sFilterTypes: 4 gives "HP", and "LO SHELF" parses back to index
    // 1.
    EXPECT_EQ(type->getText(type->convertTo0to1(4.0f), 0), "HP");
    EXPECT_FLOAT_EQ(type->convertFrom0to1(type->getValueForText("LO SHELF")), 1.0f);

    auto* bypass = state.getParameter("^filterBypass3");
    EXPECT_EQ(bypass->getText(1.0f, 0), "On");
}

TEST(NodeGraphDescriptor, NodesDifferOnlyInIndexAndDefaultFrequency)
{
    // A second descriptor built on its own must give the same ids and defaults, so building one
    // has no per-instance state.
    const NodeGraphDescriptor other;
    ASSERT_EQ(other.nodes.size(), nodeGraphDescriptor.nodes.size());

    for (size_t node = 0; node < other.nodes.size(); ++node)
    {
        const auto& a = nodeGraphDescriptor.nodes[node];
        const auto& b = other.nodes[node];
        EXPECT_EQ(idsOf(a), idsOf(b));
        EXPECT_EQ(a.frequency.defaultValue, b.frequency.defaultValue);
        EXPECT_EQ(a.type.choices, b.type.choices);
        EXPECT_EQ(a.quality.name, b.quality.name);
    }

    const auto& node0 = nodeGraphDescriptor.nodes[0];
    const auto& node5 = nodeGraphDescriptor.nodes[5];
    EXPECT_EQ(idsOf(node0), (std::vector<juce::String>{"filterType0", "filterFreq0", "filterGain0", "filterQual0",
                                                       "pull0", "^filterBypass0"}));
    EXPECT_EQ(idsOf(node5), (std::vector<juce::String>{"filterType5", "filterFreq5", "filterGain5", "filterQual5",
                                                       "pull5", "^filterBypass5"}));

    // Untouched fields keep their record defaults; float and switch labels repeat the host name.
    EXPECT_EQ(node0.frequency.label, node0.frequency.name);
    // A switch label repeats the full host name, including the node index.
    EXPECT_EQ(node0.bypass.label, "Filter 0 - Bypass");
    EXPECT_FALSE(node0.bypass.bypass);
    EXPECT_EQ(node0.bypass.position, -1);
    EXPECT_FALSE(node0.gain.midBarSlider);
    EXPECT_FALSE(node0.gain.greyout);
    EXPECT_TRUE(node0.type.header.isEmpty());
    EXPECT_TRUE(node0.pull.displayParameters.suffix.isEmpty());
}

TEST(NodeGraphDescriptor, FilterTypesAndStateValueNames)
{
    // The filter-type enum values index this array directly: lowShelf is 1 and highPass is 4.
    EXPECT_EQ(NodeDescriptor::sFilterTypes, juce::StringArray({"LP", "LO SHELF", "PEAK", "HI SHELF", "HP"}));
    EXPECT_EQ(NodeDescriptor::sFilterTypes[highPass], "HP");
    EXPECT_EQ(NodeDescriptor::sFilterTypes[lowShelf], "LO SHELF");

    EXPECT_EQ(NodeGraphDescriptor::soloNode.id, "soloNode");
    EXPECT_EQ(NodeGraphDescriptor::soloNode.name, "Solo Node");
    EXPECT_FALSE(NodeGraphDescriptor::soloNode.defaultValue);
    EXPECT_EQ(NodeGraphDescriptor::selectedFilter.id, "selectedFilter");
    EXPECT_EQ(NodeGraphDescriptor::selectedFilter.defaultValue, -1);
    EXPECT_EQ(NodeGraphDescriptor::selectedFilters.id, "selectedFilters");
    EXPECT_EQ(NodeGraphDescriptor::selectedFilters.name, "Selected Filters");
    // The default selection is six false flags, one for each node, so no node is selected.
    EXPECT_EQ(NodeGraphDescriptor::selectedFilters.defaultValue,
              juce::var(juce::Array<juce::var>{false, false, false, false, false, false}));
    EXPECT_EQ(NodeGraphDescriptor::sSelectedTab.toString(), "selectedTab");

    // The global pull is the main tab's parameter, declared once: the equaliser refers to that record.
    EXPECT_EQ(&NodeGraphDescriptor::pull, &quorin::ConfigurationDescriptor::mainTab.sliders[5]);
    EXPECT_EQ(NodeGraphDescriptor::pull.id, "pull");
}

TEST(NodeGraphDescriptor, NodeParametersFollowTheGroupsInThePluginLayout)
{
    // The full plugin layout holds 125 parameters, of which the last 36 belong to the node graph.
    test::TestProcessor processor(test::makePluginParameterLayout());
    const auto& parameters = processor.getParameters();
    ASSERT_EQ(parameters.size(), 125);

    const auto idAt = [&](int index)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[index])->getParameterID(); };

    // Node parameters start at 89 and are six per node: bypass is 89 + 4 = 93, pull0 is 89 + 5 =
    // 94, and pull5 is 89 + 35 = 124.
    EXPECT_EQ(idAt(89), "filterType0");
    EXPECT_EQ(idAt(93), "^filterBypass0");
    EXPECT_EQ(idAt(94), "pull0");
    EXPECT_EQ(idAt(124), "pull5");

    // Every id is unique; the global pull exists once, next to the six node pulls.
    std::set<juce::String> ids;
    // set::insert returns false in .second for an id already present, which flags a duplicate.
    for (int index = 0; index < parameters.size(); ++index)
        EXPECT_TRUE(ids.insert(idAt(index)).second) << idAt(index);
    EXPECT_EQ(ids.count("pull"), 1u);
    // No parameter exists for a seventh node, such as "filterType6".
    for (const auto& row : nodeParameterRows)
        EXPECT_EQ(ids.count(row.idPrefix + juce::String(numNodes)), 0u) << row.idPrefix;
}
