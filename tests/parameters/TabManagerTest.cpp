#include "parameters/TabManager.h"
#include "gui/ComponentProperties.h"
#include "parameters/NodeGraphDescriptor.h"
#include "support/MouseEvents.h"
#include "support/PluginStateHost.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

namespace
{
using afw::parameters::TabManager;

constexpr int numTabs = 6;

// A panel that notes any change of its visibility made off the message thread.
struct Panel : juce::Component
{
    void visibilityChanged() override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            changedOffMessageThread = true;
    }

    bool changedOffMessageThread = false;
};

// Six tabs as the editor has them: tab 0 opened by no control, every other tab by two controls (a
// module cell and a side-chain button, say), one panel per tab.
class TabManagerTest : public ::testing::Test
{
protected:
    void makeManager()
    {
        manager = std::make_unique<TabManager>(host.state());

        TabManager::Groups buttonGroups(numTabs), panelGroups(numTabs);
        buttonGroups[0].push_back(nullptr);
        for (size_t tab = 0; tab < numTabs; ++tab)
        {
            if (tab > 0)
                for (auto& control : controls[tab])
                    buttonGroups[tab].push_back(&control);
            panels[tab].setVisible(tab == 0);
            panelGroups[tab].push_back(&panels[tab]);
        }
        manager->setTabComponents(buttonGroups, panelGroups);
    }

    juce::ValueTree nonAudio() { return afw::parameters::getOrCreateNonAudioParameters(host.state().state); }
    void storeTab(const juce::var& tab) { nonAudio().setProperty(TabManager::sSelectedTab, tab, nullptr); }
    juce::var storedTab() { return nonAudio()[TabManager::sSelectedTab]; }

    // A state as the host restores it; a missing tab stays missing.
    juce::ValueTree restoredStateWithTab(const juce::var& tab)
    {
        juce::ValueTree restored(host.state().state.getType());
        juce::ValueTree child(afw::parameters::sNonAudioParametersId);
        if (!tab.isVoid())
            child.setProperty(TabManager::sSelectedTab, tab, nullptr);
        restored.appendChild(child, nullptr);
        return restored;
    }

    // The flag the look-and-feel reads.
    static bool isMarked(juce::Component& control)
    {
        return static_cast<bool>(control.getProperties().getWithDefault(quorin::sSelectedTab, false));
    }

    // The tab on show: its panel alone is visible and its controls alone are marked. -1 when the
    // panels and controls do not agree on one tab.
    int shownTab()
    {
        int shown = -1;
        for (size_t tab = 0; tab < numTabs; ++tab)
            if (panels[tab].isVisible())
            {
                if (shown != -1)
                    return -1;
                shown = static_cast<int>(tab);
            }

        for (size_t tab = 0; tab < numTabs; ++tab)
            for (auto& control : controls[tab])
                if (isMarked(control) != (static_cast<int>(tab) == shown && tab > 0))
                    return -1;
        return shown;
    }

    // A press on the control's centre, released `offset` away.
    void click(juce::Component& control, juce::Point<float> offset = {})
    {
        const auto pressedAt = control.getLocalBounds().getCentre().toFloat();
        manager->mouseUp(test::mouseEventOn(control, pressedAt + offset, pressedAt));
        test::deliverPendingMessages();
    }

    test::PluginStateHost host;
    std::array<std::array<juce::Component, 2>, numTabs> controls;
    std::array<Panel, numTabs> panels;
    std::unique_ptr<TabManager> manager;
};

TEST(TabManagerIdentifier, OneDefinitionUnderEveryName)
{
    EXPECT_EQ(TabManager::sSelectedTab.toString(), "selectedTab");
    EXPECT_EQ(&quorin::sSelectedTab, &TabManager::sSelectedTab);
    EXPECT_EQ(&quorin::node_graph::NodeGraphDescriptor::sSelectedTab, &TabManager::sSelectedTab);
}

TEST_F(TabManagerTest, StoredValueDecidesTheTabAndAnyOtherValueShowsTheMainTab)
{
    struct Case
    {
        juce::var stored;
        int shown;
    };
    // A restored session brings the number back as text; a value that names no tab (out of range,
    // not a whole number's text, or junk) shows the main tab rather than no panel at all.
    const Case cases[] = {{3, 3},    {"4", 4}, {4.0, 4}, {"5", 5},   {0, 0},
                          {{}, 0},   {9, 0},   {-1, 0},  {6, 0},     {"2.0", 0},
                          {" 2", 0}, {"x", 0}, {1.5, 0}, {"1e9", 0}, {std::numeric_limits<double>::quiet_NaN(), 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toString());
        storeTab(c.stored);
        makeManager();
        EXPECT_EQ(shownTab(), c.shown) << "when the editor opens";

        storeTab(2);
        test::deliverPendingMessages();
        ASSERT_EQ(shownTab(), 2);
        storeTab(c.stored);
        test::deliverPendingMessages();
        EXPECT_EQ(shownTab(), c.shown) << "while the editor is open";
        EXPECT_EQ(storedTab().toString(), c.stored.toString()) << "the stored value is left alone";
    }
}

TEST_F(TabManagerTest, RestoredStateShowsItsTab)
{
    makeManager();

    host.state().replaceState(restoredStateWithTab("4"));
    EXPECT_EQ(shownTab(), 4);

    host.state().replaceState(restoredStateWithTab({}));
    EXPECT_EQ(shownTab(), 0);

    host.state().replaceState(restoredStateWithTab("3"));
    host.state().replaceState(restoredStateWithTab("junk"));
    EXPECT_EQ(shownTab(), 0);

    // The manager follows the new tree.
    click(controls[5][0]);
    EXPECT_EQ(static_cast<int>(storedTab()), 5);
    EXPECT_EQ(shownTab(), 5);
}

TEST_F(TabManagerTest, StateRestoredOnAHostThreadReachesThePanelsOnTheMessageThread)
{
    makeManager();

    std::thread restore([this] { host.state().replaceState(restoredStateWithTab("3")); });
    restore.join();
    EXPECT_EQ(shownTab(), 0) << "nothing changes before the message thread runs";

    test::deliverPendingMessages();
    EXPECT_EQ(shownTab(), 3);
    for (auto& panel : panels)
        EXPECT_FALSE(panel.changedOffMessageThread);
}

TEST_F(TabManagerTest, UpdatePendingFromAHostThreadIsDroppedWhenTheEditorCloses)
{
    makeManager();

    std::thread restore([this] { host.state().replaceState(restoredStateWithTab("3")); });
    restore.join();
    manager.reset();
    test::deliverPendingMessages();

    EXPECT_TRUE(panels[0].isVisible());
    EXPECT_FALSE(panels[3].isVisible());
}

TEST_F(TabManagerTest, ClickOpensAControlsTabAndASecondClickClosesIt)
{
    makeManager();

    click(controls[4][0]);
    EXPECT_EQ(static_cast<int>(storedTab()), 4);
    EXPECT_EQ(shownTab(), 4);

    click(controls[4][0]);
    EXPECT_EQ(static_cast<int>(storedTab()), 0);
    EXPECT_EQ(shownTab(), 0);

    // Either control of a tab opens it and marks both; the other one, marked, closes it.
    click(controls[1][1]);
    EXPECT_EQ(shownTab(), 1);
    click(controls[1][0]);
    EXPECT_EQ(shownTab(), 0);

    // A control of another tab switches straight to its tab.
    click(controls[1][0]);
    click(controls[2][1]);
    EXPECT_EQ(shownTab(), 2);

    juce::Component stranger;
    click(stranger);
    EXPECT_EQ(shownTab(), 2);
}

TEST_F(TabManagerTest, ReleaseAwayFromThePressIsADragNotAClick)
{
    makeManager();

    struct Case
    {
        juce::Point<float> offset;
        bool isClick;
    };
    // The distance is rounded to the nearest pixel, ties to even.
    const Case cases[] = {
        {{1.0f, 0.0f}, true},  {{1.4f, 0.0f}, true},  {{0.0f, -1.4f}, true}, {{1.0f, 1.0f}, true},
        {{1.5f, 0.0f}, false}, {{0.0f, 2.5f}, false}, {{1.2f, 1.2f}, false}, {{30.0f, 0.0f}, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset.toString());
        storeTab(0);
        test::deliverPendingMessages();
        click(controls[5][0], c.offset);
        EXPECT_EQ(shownTab(), c.isClick ? 5 : 0);
    }
}
} // namespace
