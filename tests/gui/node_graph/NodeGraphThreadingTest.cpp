// The equaliser panel while hosts automate its parameters from other threads: changes reach the
// open panel on the message thread, the automating thread only raises flags (no allocation, no
// message), and a closed panel hears nothing. The thread sanitizer build runs these too.

#include "gui/node_graph/NodeGraphFixture.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/PluginParameterLayout.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace
{
using quorin::node_graph::NodeGraph;
using quorin::node_graph::numNodes;

// A panel that counts the frequency updates it is given, into a counter that outlives it, and
// notes any update that reaches it off the message thread.
class CountingNodeGraph : public NodeGraph
{
public:
    CountingNodeGraph(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                      QuorinSpectrum::DataSource& source, quorin::HeldGestures& gestures, std::atomic<int>& counter)
        : NodeGraph(processor, state, source, gestures)
        , updates(counter)
    {
    }

    void frequencyChanged(int node, float hz) override
    {
        check();
        ++updates;
        NodeGraph::frequencyChanged(node, hz);
    }

    void selectedFiltersChanged(const juce::var& selection) override
    {
        check();
        NodeGraph::selectedFiltersChanged(selection);
    }

    void soloNodeChanged(bool solo) override
    {
        check();
        NodeGraph::soloNodeChanged(solo);
    }

    std::atomic<bool> calledOffTheMessageThread{false};

private:
    void check()
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            calledOffTheMessageThread = true;
    }

    std::atomic<int>& updates;
};

// A host thread that moves every node's frequency, gain and quality until stopped.
class Automation
{
public:
    explicit Automation(juce::AudioProcessorValueTreeState& stateToAutomate)
        : state(stateToAutomate)
        , thread([this] { run(); })
    {
    }

    ~Automation() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int changesMade() const { return changes.load(); }

private:
    void run()
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

        while (running.load())
        {
            for (int node = 0; node < numNodes; ++node)
                for (const auto* prefix : {"filterFreq", "filterGain", "filterQual", "pull"})
                    state.getParameter(prefix + juce::String(node))->setValueNotifyingHost(anyValue(random));
            state.getParameter("pull")->setValueNotifyingHost(anyValue(random));
            ++changes;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    juce::AudioProcessorValueTreeState& state;
    std::atomic<bool> running{true};
    std::atomic<int> changes{0};
    std::thread thread;
};

// The centre of a dot where the panel should draw it for the node's current values.
juce::Point<int> expectedCentre(NodeGraph& panel, int node)
{
    auto& graph = panel.getEqualizer();
    const auto values = panel.getParameters().getNodeParameters(node);
    return {juce::roundToInt(graph.getXForFrequency(values.frequency)),
            juce::roundToInt(graph.getYForGain(values.gain))};
}
} // namespace

TEST(NodeGraphThreading, ChangesFromAnotherThreadAllocateNothingThere)
{
    test::TestProcessor processor(test::makePluginParameterLayout());
    test::SilentSpectrum source;
    quorin::HeldGestures gestures;
    NodeGraph panel(processor, processor.state, source, gestures);
    panel.setBounds(0, 0, 525, 230);
    test::deliverPendingMessages(20);

    std::size_t allocations = 1;
    std::thread host(
        [&]
        {
            auto* frequency = processor.state.getParameter("filterFreq2");
            test::AllocationCounter counter;
            for (int i = 0; i < 100; ++i)
                frequency->setValueNotifyingHost(static_cast<float>(i % 10) / 10.0f);
            allocations = counter.count();
        });
    host.join();
    EXPECT_EQ(allocations, 0u);

    // The timer of the message thread delivers the last value.
    const auto dot = [&] { return panel.getEqualizer().mHandles[2]->getBounds().getCentre(); };
    test::deliverMessagesUntil([&] { return dot() == expectedCentre(panel, 2); });
    EXPECT_EQ(dot(), expectedCentre(panel, 2));
}

TEST(NodeGraphThreading, AutomationReachesTheOpenPanelAndNothingReachesAClosedOne)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 0));
    processor.prepareToPlay(48000.0, 256);
    test::AudioThread audio(processor, 48000.0, 256);
    quorin::HeldGestures gestures;
    std::atomic<int> updates{0};

    {
        Automation automation(processor.apvts);
        CountingNodeGraph panel(processor, processor.apvts, processor.dataSource, gestures, updates);
        panel.setBounds(0, 0, 525, 230);

        // Several rounds of every node reach the panel while the host automates.
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;
        while (updates.load() < 5 * numNodes && juce::Time::getMillisecondCounter() < giveUp)
            test::deliverPendingMessages(5);
        EXPECT_GE(updates.load(), 5 * numNodes);

        // Once the host stops, the last changes reach the panel with the next collection, which a
        // loaded machine may run late.
        automation.stop();
        const auto dotsFollowTheParameters = [&]
        {
            for (int node = 0; node < numNodes; ++node)
                if (panel.getEqualizer().mHandles[node]->getBounds().getCentre() != expectedCentre(panel, node))
                    return false;
            return true;
        };
        test::deliverMessagesUntil(dotsFollowTheParameters);

        for (int node = 0; node < numNodes; ++node)
            EXPECT_EQ(panel.getEqualizer().mHandles[node]->getBounds().getCentre(), expectedCentre(panel, node))
                << node;
    }

    // The panel closes while the host keeps automating.
    {
        Automation automation(processor.apvts);
        auto panel =
            std::make_unique<CountingNodeGraph>(processor, processor.apvts, processor.dataSource, gestures, updates);
        panel->setBounds(0, 0, 525, 230);
        test::deliverPendingMessages(30);
        panel.reset();

        const auto afterClosing = updates.load();
        const auto changesBefore = automation.changesMade();
        while (automation.changesMade() < changesBefore + 20)
            test::deliverPendingMessages(5);
        test::deliverPendingMessages(40);
        EXPECT_EQ(updates.load(), afterClosing);
    }
    EXPECT_EQ(audio.stop(), "");
}

// A host restores a session on a thread of its own while the panel is open: the restored selection
// and solo switch reach the panel, on the message thread only.
TEST(NodeGraphThreading, ASessionRestoredOnAHostThreadReachesThePanelOnTheMessageThread)
{
    juce::MemoryBlock session;
    {
        Template01AudioProcessor saved;
        quorin::node_graph::NodeGraphParameters nodes(saved.apvts);
        nodes.selection.set(3, true);
        nodes.soloNode = true;
        saved.getStateInformation(session);
    }

    Template01AudioProcessor processor;
    quorin::HeldGestures gestures;
    std::atomic<int> updates{0};
    CountingNodeGraph panel(processor, processor.apvts, processor.dataSource, gestures, updates);
    panel.setBounds(0, 0, 525, 230);
    test::deliverPendingMessages(30);
    ASSERT_FALSE(panel.getEqualizer().mHandles[3]->mSelected);

    std::thread host([&] { processor.setStateInformation(session.getData(), static_cast<int>(session.getSize())); });
    host.join();
    test::deliverPendingMessages(60);

    EXPECT_FALSE(panel.calledOffTheMessageThread.load());
    EXPECT_TRUE(panel.getEqualizer().mHandles[3]->mSelected);
    EXPECT_EQ(panel.getEqualizer().mReferenceNode, 3);
}

namespace
{
// A panel that notes the last frequency it was told for each node.
class FrequencyNotingNodeGraph : public NodeGraph
{
public:
    using NodeGraph::NodeGraph;

    void frequencyChanged(int node, float hz) override
    {
        told[static_cast<size_t>(node)] = hz;
        NodeGraph::frequencyChanged(node, hz);
    }

    std::array<float, numNodes> told{};
};
} // namespace

// Two threads set a parameter at once, and the call that tells the panel of the earlier value comes
// last (JUCE reads the value, keeps it and calls the listeners in three steps, and the other thread
// can pass in between): the panel must end at the value the parameter holds, not at the value the
// last call carried.
TEST(NodeGraphThreading, ACallThatCarriesAStaleValueLeavesThePanelAtTheParameterValue)
{
    test::TestProcessor processor(test::makePluginParameterLayout());
    test::SilentSpectrum source;
    quorin::HeldGestures gestures;
    FrequencyNotingNodeGraph panel(processor, processor.state, source, gestures);
    panel.setBounds(0, 0, 525, 230);
    auto& frequency = *processor.state.getParameter("filterFreq0");

    // The later change is told first, from the host's thread...
    std::thread([&] { frequency.setValueNotifyingHost(frequency.convertTo0to1(2000.0f)); }).join();
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return std::abs(panel.told[0] - 2000.0f) < 0.5f; })) << panel.told[0];

    // ...then the earlier one, from another thread (the collection timer) and from the message
    // thread (collected at the next turn of the message loop).
    std::thread([&] { panel.getParameterManager().parameterChanged("filterFreq0", 500.0f); }).join();
    panel.getParameterManager().parameterChanged("filterFreq0", 500.0f);
    test::deliverPendingMessages(3 * quorin::node_graph::NodeGraphParameterManager::collectionIntervalMs);

    EXPECT_NEAR(panel.told[0], 2000.0f, 0.5f);
    EXPECT_EQ(panel.getEqualizer().mHandles[0]->getBounds().getCentre(), expectedCentre(panel, 0));
}
