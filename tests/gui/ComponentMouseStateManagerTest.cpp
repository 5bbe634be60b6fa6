#include "gui/ComponentMouseStateManager.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "support/ComponentFlags.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
bool hovered(const juce::Component& component)
{
    return test::flag(component, quorin::sHoveredIdentifier);
}

// A knob with a text box inside it, and a switch, registered with one manager as a panel does.
struct Panel
{
    Panel()
    {
        knob.addAndMakeVisible(textBox);
        manager.addComponent(knob);
        manager.addComponent(toggle);
    }

    // As JUCE delivers them to a listener of the component and all its children.
    void enter(juce::Component& c) { manager.mouseEnter(test::makeMouseEvent(c, {1.0f, 1.0f})); }
    void exit(juce::Component& c) { manager.mouseExit(test::makeMouseEvent(c, {1.0f, 1.0f})); }

    juce::Component knob, textBox, toggle, unregistered;
    quorin::ComponentMouseStateManager manager;
};

TEST(ComponentMouseStateManagerTest, EnterAndExitSetAndClearHovered)
{
    Panel panel;
    EXPECT_FALSE(hovered(panel.knob));

    panel.enter(panel.knob);
    EXPECT_TRUE(hovered(panel.knob));

    panel.exit(panel.knob);
    EXPECT_FALSE(hovered(panel.knob));
}

TEST(ComponentMouseStateManagerTest, MovingOntoAChildHoversTheChildAndStillCountsForTheKnob)
{
    Panel panel;
    panel.enter(panel.knob);

    // JUCE tells the knob the pointer left it for its child, then tells the child it arrived.
    panel.exit(panel.knob);
    panel.enter(panel.textBox);

    EXPECT_FALSE(hovered(panel.knob));
    EXPECT_TRUE(hovered(panel.textBox));
    EXPECT_TRUE(quorin::isHoveredIncludingChildren(panel.knob));

    panel.exit(panel.textBox);
    EXPECT_FALSE(quorin::isHoveredIncludingChildren(panel.knob));
}

TEST(ComponentMouseStateManagerTest, FocusChangeClearsEveryRegisteredComponentAndHoversWhatIsUnderThePointer)
{
    Panel panel;
    panel.enter(panel.knob);
    panel.enter(panel.toggle); // a stale flag, as a swallowed exit leaves it

    panel.manager.refreshHover(&panel.textBox);
    EXPECT_FALSE(hovered(panel.knob));
    EXPECT_FALSE(hovered(panel.toggle));
    EXPECT_TRUE(hovered(panel.textBox));

    // Whatever is under the pointer gets the flag, registered or not.
    panel.manager.refreshHover(&panel.unregistered);
    EXPECT_TRUE(hovered(panel.unregistered));
}

TEST(ComponentMouseStateManagerTest, FocusChangeWithThePointerOutsideEveryWindowTouchesOnlyRegisteredComponents)
{
    Panel panel;
    panel.enter(panel.knob);
    panel.enter(panel.textBox);

    panel.manager.refreshHover(nullptr);
    EXPECT_FALSE(hovered(panel.knob));
    EXPECT_FALSE(hovered(panel.toggle));
    EXPECT_TRUE(hovered(panel.textBox)); // not registered itself: left alone
    EXPECT_FALSE(panel.unregistered.getProperties().contains(quorin::sHoveredIdentifier));

    // The desktop's own notification: with no window of ours under the pointer, the same.
    panel.manager.globalFocusChanged(nullptr);
    EXPECT_FALSE(hovered(panel.knob));
    EXPECT_FALSE(hovered(panel.toggle));
}
} // namespace
