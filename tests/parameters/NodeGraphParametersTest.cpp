/*
 * These tests exercise NodeGraphParameters. It binds each node's frequency, quality, gain, type,
 * pull and bypass parameters, plus the global pull, and it shares a "NonAudioParameters" child of
 * the state tree that holds the solo switch and the six selection flags. Two instances over one
 * processor stand in for an engine side and a view side. A change made through one instance is
 * written to the tree, and the other instance's snapshots see it only after pending messages are
 * delivered. Restoring state re-binds both instances and refreshes their snapshots at once.
 * Missing, void or malformed values read as no solo and no selection, and reading node values and
 * snapshots allocates nothing.
 */
#include "parameters/NodeGraphParameters.h"
#include "support/AllocationCounter.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorin::node_graph;

class NodeGraphParametersTest : public testing::Test
{
protected:
    // Returns an invalid tree if the child is absent.
    juce::ValueTree nonAudioTree() const { return processor.state.state.getChildWithName("NonAudioParameters"); }

    // Takes a value in real units and normalises it with the parameter's own range before setting
    // it.
    void setParameter(const juce::String& id, float denormalisedValue)
    {
        auto* parameter = processor.state.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(denormalisedValue));
    }

    // A saved state as the host would restore it: the current parameters, and a "NonAudioParameters"
    // child with the given solo switch and selection (no child when `withNonAudioChild` is false).
    juce::ValueTree makeRestoredState(bool withNonAudioChild, bool solo, int selectedNode)
    {
        // The current child is removed first, so the restored tree holds at most the child built
        // below.
        auto restored = processor.state.copyState();
        restored.removeChild(restored.getChildWithName("NonAudioParameters"), nullptr);

        if (withNonAudioChild)
        {
            juce::Array<juce::var> flags;
            // Only the flag for selectedNode is set; -1 leaves all six false.
            for (int node = 0; node < numNodes; ++node)
                flags.add(node == selectedNode);

            juce::ValueTree child("NonAudioParameters");
            child.setProperty("soloNode", solo, nullptr);
            child.setProperty("selectedFilters", flags, nullptr);
            restored.appendChild(child, nullptr);
        }
        return restored;
    }

    // Members initialise in declaration order, so the processor's state exists before both
    // instances bind to it.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    NodeGraphParameters engineSide{processor.state};
    NodeGraphParameters viewSide{processor.state};
};
} // namespace

TEST_F(NodeGraphParametersTest, FreshStateGivesTheNodeDefaults)
{
    const auto node3 = engineSide.getNodeParameters(3);
    EXPECT_EQ(node3.frequency, 1200.0f);
    EXPECT_EQ(node3.quality, 0.707f);
    EXPECT_EQ(node3.gain, 0.0f);
    EXPECT_EQ(node3.type, peak);
    EXPECT_FALSE(node3.bypass);

    // -1 means no node is selected.
    EXPECT_EQ(engineSide.selection.getSelectedIndex(), -1);
    EXPECT_EQ(engineSide.selection.getNumSelected(), 0);
    EXPECT_FALSE(engineSide.getSoloNodeSnapshot());
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), -1);

    // The dB range matches the gain parameter's range of -24 to 24.
    EXPECT_EQ(engineSide.getDbRange(), juce::Range<float>(-24.0f, 24.0f));
}

TEST_F(NodeGraphParametersTest, BindsEveryNodeParameterAndTheGlobalPull)
{
    ASSERT_NE(engineSide.globalPull, nullptr);
    EXPECT_EQ(engineSide.globalPull->getParameterID(), "pull");

    ASSERT_EQ(engineSide.nodes.size(), 6u);
    for (int node = 0; node < numNodes; ++node)
    {
        const auto& parameters = engineSide.nodes[static_cast<size_t>(node)];
        const juce::String index(node);
        ASSERT_NE(parameters.frequency, nullptr);
        ASSERT_NE(parameters.quality, nullptr);
        ASSERT_NE(parameters.gain, nullptr);
        ASSERT_NE(parameters.type, nullptr);
        ASSERT_NE(parameters.pull, nullptr);
        ASSERT_NE(parameters.bypass, nullptr);
        EXPECT_EQ(parameters.frequency->getParameterID(), "filterFreq" + index);
        EXPECT_EQ(parameters.quality->getParameterID(), "filterQual" + index);
        EXPECT_EQ(parameters.gain->getParameterID(), "filterGain" + index);
        EXPECT_EQ(parameters.type->getParameterID(), "filterType" + index);
        EXPECT_EQ(parameters.pull->getParameterID(), "pull" + index);
        EXPECT_EQ(parameters.bypass->getParameterID(), "^filterBypass" + index);

        // Every instance binds the same parameter objects.
        EXPECT_EQ(parameters.frequency, viewSide.nodes[static_cast<size_t>(node)].frequency);
    }

    // Both instances share one "NonAudioParameters" child.
    int children = 0;
    // Both instances were constructed, yet only one child exists, so the second instance reuses
    // the first one's child.
    for (const auto& child : processor.state.state)
        children += child.hasType("NonAudioParameters") ? 1 : 0;
    EXPECT_EQ(children, 1);
}

TEST_F(NodeGraphParametersTest, NodeValuesFollowTheirParameters)
{
    setParameter("filterFreq5", 440.0f);
    setParameter("filterGain5", -7.5f);
    setParameter("filterQual5", 2.0f);
    // A type value of 3 is index 3, which is highShelf.
    setParameter("filterType5", 3.0f);

    auto node5 = engineSide.getNodeParameters(5);
    EXPECT_FLOAT_EQ(node5.frequency, 440.0f);
    EXPECT_FLOAT_EQ(node5.gain, -7.5f);
    EXPECT_FLOAT_EQ(node5.quality, 2.0f);
    EXPECT_EQ(node5.type, highShelf);

    auto* bypass = engineSide.nodes[5].bypass;
    // Bypass switches at a normalised value of 0.5: 0.49 reads off and 0.5 reads on.
    bypass->setValueNotifyingHost(0.49f);
    EXPECT_FALSE(engineSide.getNodeParameters(5).bypass);
    bypass->setValueNotifyingHost(0.5f);
    EXPECT_TRUE(engineSide.getNodeParameters(5).bypass);

    // Other nodes are untouched.
    EXPECT_EQ(engineSide.getNodeParameters(4).frequency, 4000.0f);
}

TEST_F(NodeGraphParametersTest, AudioThreadReadsAllocateNothing)
{
    // The reads all happen while the counter is live. The results are checked only after count()
    // is read.
    test::AllocationCounter allocations;
    float sum = 0.0f;
    for (int node = 0; node < numNodes; ++node)
        sum += engineSide.getNodeParameters(node).frequency;
    const bool solo = engineSide.getSoloNodeSnapshot();
    const int selected = engineSide.getSelectedIndexSnapshot();
    EXPECT_EQ(allocations.count(), 0u);

    // Checking the results keeps the reads meaningful; six frequency defaults above zero give a
    // positive sum.
    EXPECT_GT(sum, 0.0f);
    EXPECT_FALSE(solo);
    EXPECT_EQ(selected, -1);
}

TEST_F(NodeGraphParametersTest, SelectionReportsTheLowestSelectedNode)
{
    auto& selection = viewSide.selection;
    // With nodes 4 and 1 selected, the lowest index, 1, is reported.
    selection.set(4, true);
    selection.set(1, true);
    EXPECT_EQ(selection.getSelectedIndex(), 1);
    EXPECT_EQ(selection.getNumSelected(), 2);
    EXPECT_TRUE(selection.isSelected(4));
    EXPECT_FALSE(selection.isSelected(2));

    selection.set(1, false);
    EXPECT_EQ(selection.getSelectedIndex(), 4);

    // Nodes outside the array change nothing.
    selection.set(6, true);
    selection.set(-1, true);
    EXPECT_EQ(selection.getNumSelected(), 1);
    EXPECT_FALSE(selection.isSelected(6));

    selection.reset();
    EXPECT_EQ(selection.getSelectedIndex(), -1);
    EXPECT_EQ(selection.getNumSelected(), 0);
    // reset writes six explicit false flags rather than removing the property.
    EXPECT_EQ(nonAudioTree()["selectedFilters"],
              juce::var(juce::Array<juce::var>{false, false, false, false, false, false}));
}

TEST_F(NodeGraphParametersTest, SelectionWritesANewArrayRatherThanChangingTheStoredOne)
{
    viewSide.selection.reset();
    const auto before = nonAudioTree()["selectedFilters"];

    // The var read before this call comes from the same property. Because its array still reads
    // false at 3, set stored a new array instead of changing the old one.
    viewSide.selection.set(3, true);

    // The array held before the change is unchanged: the change went through the tree.
    EXPECT_FALSE(static_cast<bool>(before.getArray()->getReference(3)));
    EXPECT_TRUE(static_cast<bool>(nonAudioTree()["selectedFilters"].getArray()->getReference(3)));
}

TEST_F(NodeGraphParametersTest, MalformedSelectionReadsAsNoSelection)
{
    auto tree = nonAudioTree();
    auto& selection = engineSide.selection;

    // Missing property: nothing selected; the first set writes six well-formed entries.
    EXPECT_EQ(selection.getSelectedIndex(), -1);
    // With no property present, the first set writes a full array of six entries before marking
    // node 2.
    selection.set(2, true);
    ASSERT_TRUE(tree["selectedFilters"].isArray());
    EXPECT_EQ(tree["selectedFilters"].getArray()->size(), 6);
    EXPECT_EQ(selection.getSelectedIndex(), 2);

    // Not an array.
    tree.setProperty("selectedFilters", 5, nullptr);
    EXPECT_EQ(selection.getSelectedIndex(), -1);
    EXPECT_EQ(selection.getNumSelected(), 0);

    // Entries that are not bools (a restored state may hold void) count as unselected.
    tree.setProperty("selectedFilters", juce::Array<juce::var>{juce::var(), 1, "yes", true, false, juce::var()},
                     nullptr);
    EXPECT_EQ(selection.getSelectedIndex(), 3);
    EXPECT_EQ(selection.getNumSelected(), 1);
    EXPECT_FALSE(selection.isSelected(1));
}

TEST_F(NodeGraphParametersTest, SelectionReachesEveryInstanceOnTheMessageThread)
{
    // A selection made on the view side reaches the engine's snapshot only once pending messages
    // are delivered.
    viewSide.selection.set(2, true);

    test::deliverPendingMessages();

    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), 2);
    EXPECT_TRUE(engineSide.selection.isSelected(2));
    EXPECT_EQ(viewSide.getSelectedIndexSnapshot(), 2);

    viewSide.selection.reset();
    test::deliverPendingMessages();
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), -1);
}

TEST_F(NodeGraphParametersTest, SoloWithoutSelectionGivesSoloAndNoNode)
{
    // Assigning to soloNode writes the value to the shared child in the tree.
    viewSide.soloNode = true;

    test::deliverPendingMessages();

    EXPECT_TRUE(engineSide.getSoloNodeSnapshot());
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), -1);
    EXPECT_TRUE(static_cast<bool>(nonAudioTree()["soloNode"]));

    viewSide.soloNode = false;
    test::deliverPendingMessages();
    EXPECT_FALSE(engineSide.getSoloNodeSnapshot());
}

TEST_F(NodeGraphParametersTest, RestoredSessionUpdatesTheSnapshotsBeforeTheRestoreReturns)
{
    // The restored tree sets solo on and selects node 5.
    processor.state.replaceState(makeRestoredState(true, true, 5));

    // No message delivery: the re-binding refreshes the snapshots on the restoring thread.
    for (auto* instance : {&engineSide, &viewSide})
    {
        EXPECT_TRUE(instance->getSoloNodeSnapshot());
        EXPECT_EQ(instance->getSelectedIndexSnapshot(), 5);
        EXPECT_TRUE(instance->selection.isSelected(5));
    }

    // The new binding is live: a later change reaches the other instance.
    viewSide.selection.reset();
    viewSide.selection.set(0, true);
    test::deliverPendingMessages();
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), 0);
}

TEST_F(NodeGraphParametersTest, RestoredSessionWithoutNonAudioChildGetsOne)
{
    viewSide.soloNode = true;
    viewSide.selection.set(1, true);
    test::deliverPendingMessages();
    ASSERT_TRUE(engineSide.getSoloNodeSnapshot());

    // The restored tree has no child, so one is created. Its values are void, and void reads as no
    // solo and index -1.
    processor.state.replaceState(makeRestoredState(false, false, -1));

    auto child = nonAudioTree();
    ASSERT_TRUE(child.isValid());
    EXPECT_TRUE(engineSide.soloNode.getValue().isVoid());
    EXPECT_TRUE(engineSide.selection.getValueObject().getValue().isVoid());
    EXPECT_FALSE(engineSide.getSoloNodeSnapshot());
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), -1);

    // Bound to the new child: a property written there reaches the snapshots.
    child.setProperty("soloNode", true, nullptr);
    test::deliverPendingMessages();
    EXPECT_TRUE(engineSide.getSoloNodeSnapshot());

    int children = 0;
    for (const auto& c : processor.state.state)
        children += c.hasType("NonAudioParameters") ? 1 : 0;
    EXPECT_EQ(children, 1);
}

TEST_F(NodeGraphParametersTest, InvalidRestoredTreeReadsAsVoid)
{
    // Restoring an invalid tree leaves void values, and the snapshots fall back to no solo and no
    // selection.
    processor.state.replaceState(juce::ValueTree());

    EXPECT_TRUE(engineSide.soloNode.getValue().isVoid());
    EXPECT_FALSE(engineSide.getSoloNodeSnapshot());
    EXPECT_EQ(engineSide.getSelectedIndexSnapshot(), -1);
}
