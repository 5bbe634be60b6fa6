/*
 * Checks how non-automatable values live in one child of the plug-in state tree, whose type is
 * sNonAudioParametersId. Managers bind a juce::Value to one property of that child, and the
 * add-functions write defaults only where no value is stored yet. Replacing the state rebinds each
 * manager to the restored child and runs its callback. The boolean manager ties a toggle button to
 * a property in both directions, and the later tests check which thread its updates run on and
 * what happens when the button or the manager goes first. test::deliverPendingMessages flushes
 * queued notifications, so checks made before and after it tell work done at once from work done
 * later.
 */
#include "parameters/NonAudioParameters.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace afw::parameters;

// Property name used by the tests that store a selected tab; the managers are given the same name
// as a plain string.
const juce::Identifier selectedTab{"selectedTab"};

class NonAudioParameters : public ::testing::Test
{
protected:
    // An empty parameter layout: these tests use only the state tree, never an automatable
    // parameter.
    test::TestProcessor processor{juce::AudioProcessorValueTreeState::ParameterLayout{}};
    // Members are initialised in declaration order, so this reference must stay below processor.
    juce::AudioProcessorValueTreeState& state = processor.state;

    // Counts root children of the non-audio type, so a test can tell a second child from a reused
    // one; it is 0 until a manager or getOrCreateNonAudioParameters adds the child.
    int numNonAudioChildren() const
    {
        int count = 0;
        for (const auto& child : state.state)
            count += child.hasType(sNonAudioParametersId) ? 1 : 0;
        return count;
    }

    // Gives an invalid tree while the root has no such child.
    juce::ValueTree nonAudioTree() const { return state.state.getChildWithName(sNonAudioParametersId); }

    // A saved state as the host would hand it back: same root type, with the given selected tab.
    juce::ValueTree savedStateWithTab(int tab) const
    {
        // The restored root holds no parameter children, only the non-audio child built below.
        juce::ValueTree saved(state.state.getType());
        juce::ValueTree nonAudio(sNonAudioParametersId);
        nonAudio.setProperty(selectedTab, tab, nullptr);
        saved.appendChild(nonAudio, nullptr);
        return saved;
    }
};

// Records every run of a manager's callback.
struct CallbackLog
{
    // Number of callback runs since the log was made.
    int runs = 0;
    // A copy of the value seen by the last run, so later writes to the Value don't change what the
    // test reads.
    juce::var lastValue;

    // The lambda captures this, so the log must stay where it is, not moved or copied, while a
    // manager holds the recorder.
    std::function<void(juce::Value&)> recorder()
    {
        return [this](juce::Value& value)
        {
            ++runs;
            lastValue = value.getValue();
        };
    }
};

// The second manager, bound to another property, finds the existing child instead of adding one.
// The first property has nothing stored, so its Value reads void.
TEST_F(NonAudioParameters, FirstBinderCreatesTheOnlyChild)
{
    ASSERT_EQ(numNonAudioChildren(), 0);

    NonAudioParameterManager first(state, "selectedTab");
    EXPECT_EQ(numNonAudioChildren(), 1);
    EXPECT_EQ(first.tree, nonAudioTree());

    NonAudioParameterManager second(state, "soloNode");
    EXPECT_EQ(numNonAudioChildren(), 1);
    EXPECT_EQ(second.tree, first.tree);
    EXPECT_TRUE(first.value.getValue().isVoid());
}

// The stored 3 survives a descriptor default of 0, while the unstored switch gets its default true
// and keeps a bool type. An invalid tree stays invalid and gets no child.
TEST_F(NonAudioParameters, DefaultsNeverOverwriteStoredValues)
{
    auto tree = getOrCreateNonAudioParameters(state.state);
    tree.setProperty(selectedTab, 3, nullptr);

    ValueDescriptor<int> tab{"selectedTab", "Selected Tab", 0};
    ValueDescriptor<bool> solo{"soloNode", "Solo Node", true};
    addNonAudioParameter(tree, tab);
    addNonAudioParameter(tree, solo);

    EXPECT_EQ(static_cast<int>(tree[selectedTab]), 3);
    EXPECT_TRUE(tree["soloNode"].isBool());
    EXPECT_TRUE(static_cast<bool>(tree["soloNode"]));

    juce::ValueTree invalid;
    addNonAudioParameter(invalid, tab);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_FALSE(getOrCreateNonAudioParameters(invalid).isValid());
}

// addNonAudioParameters writes "flag" true and "count" 7 but leaves "kept" at the 5 stored before
// it, not its default of 1.
TEST_F(NonAudioParameters, GroupWritesTheDefaultsOfItsValues)
{
    struct GroupWithValues : ProcessorDescriptor
    {
        GroupWithValues()
        {
            boolValues.push_back({"flag", "Flag", true});
            intValues.push_back({"count", "Count", 7});
            intValues.push_back({"kept", "Kept", 1});
        }
    } group;

    getOrCreateNonAudioParameters(state.state).setProperty("kept", 5, nullptr);
    group.addNonAudioParameters(state);

    const auto tree = nonAudioTree();
    EXPECT_EQ(numNonAudioChildren(), 1);
    EXPECT_TRUE(tree["flag"].isBool());
    EXPECT_TRUE(static_cast<bool>(tree["flag"]));
    EXPECT_EQ(static_cast<int>(tree["count"]), 7);
    EXPECT_EQ(static_cast<int>(tree["kept"]), 5);
}

// One run right after replaceState shows the callback runs during the restore itself. The count is
// still one after message delivery, so the restore queues no second run, and changed stays false
// on this path.
TEST_F(NonAudioParameters, ReplacedStateRebindsAndReportsTheRestoredValueAtOnce)
{
    NonAudioParameterManager manager(state, "selectedTab");
    CallbackLog log;
    manager.callback = log.recorder();

    state.replaceState(savedStateWithTab(4));

    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(static_cast<int>(log.lastValue), 4);
    EXPECT_EQ(static_cast<int>(manager.value.getValue()), 4);
    EXPECT_EQ(manager.tree, nonAudioTree());
    EXPECT_FALSE(manager.changed.load());

    test::deliverPendingMessages();
    EXPECT_EQ(log.runs, 1);

    // The binding follows the new tree: writes through either side meet.
    manager.value = 2;
    EXPECT_EQ(static_cast<int>(nonAudioTree()[selectedTab]), 2);
}

// A restored root with no non-audio child gets one, and the callback still runs once, seeing void
// because the property is absent.
TEST_F(NonAudioParameters, RestoredStateWithoutTheChildGetsOne)
{
    NonAudioParameterManager manager(state, "selectedTab");
    CallbackLog log;
    manager.callback = log.recorder();

    state.replaceState(juce::ValueTree(state.state.getType()));

    EXPECT_EQ(numNonAudioChildren(), 1);
    EXPECT_EQ(log.runs, 1);
    EXPECT_TRUE(log.lastValue.isVoid());
}

// A write through a second Value on the same property reaches the manager only after message
// delivery; then the callback has seen 5 once and changed is raised, and exchange(false) clears it
// again.
TEST_F(NonAudioParameters, ChangeThroughAnotherBinderRunsTheCallbackOnce)
{
    NonAudioParameterManager manager(state, "selectedTab");
    CallbackLog log;
    manager.callback = log.recorder();

    auto otherBinder = nonAudioTree().getPropertyAsValue(selectedTab, nullptr);
    otherBinder = 5;
    EXPECT_EQ(log.runs, 0); // delivered later, on the message thread

    test::deliverPendingMessages();
    EXPECT_EQ(log.runs, 1);
    EXPECT_EQ(static_cast<int>(log.lastValue), 5);
    EXPECT_TRUE(manager.changed.exchange(false));
}

class NonAudioBooleans : public NonAudioParameters
{
protected:
    // The button the boolean managers in these tests are tied to.
    juce::ToggleButton button;

    // Writes straight into the child, creating it if needed, without going through any manager.
    void storeSolo(bool isOn) { getOrCreateNonAudioParameters(state.state).setProperty("soloNode", isOn, nullptr); }
    juce::var storedSolo() const { return nonAudioTree()["soloNode"]; }

    // Delivering messages after the click lets the click take effect before the test checks.
    void click()
    {
        button.triggerClick();
        test::deliverPendingMessages();
    }
};

// Construction copies the stored true onto the button, runs the callback once with it and raises
// changed. A click then turns the button off and writes a bool false back.
TEST_F(NonAudioBooleans, ButtonShowsThePropertyAndWritesClicksBack)
{
    storeSolo(true);
    std::vector<bool> seen;
    NonAudioBooleanManager manager(state, "soloNode", button, [&seen](bool isOn) { seen.push_back(isOn); });

    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(manager.changed.load());

    click();

    EXPECT_FALSE(button.getToggleState());
    EXPECT_TRUE(storedSolo().isBool());
    EXPECT_FALSE(static_cast<bool>(storedSolo()));
    ASSERT_FALSE(seen.empty());
    EXPECT_FALSE(seen.back());
}

// A button that starts on is turned off when the property is absent.
TEST_F(NonAudioBooleans, MissingPropertyShowsOff)
{
    button.setToggleState(true, juce::dontSendNotification);
    NonAudioBooleanManager manager(state, "soloNode", button);

    EXPECT_FALSE(button.getToggleState());
}

// The manager's destruction clears onClick. The later click only turns the button on (false to
// true); the stored false stays.
TEST_F(NonAudioBooleans, DestroyedManagerLeavesNoClickHandlerBehind)
{
    storeSolo(false);
    {
        NonAudioBooleanManager manager(state, "soloNode", button);
        EXPECT_TRUE(button.onClick != nullptr);
    }

    EXPECT_TRUE(button.onClick == nullptr);
    click();
    EXPECT_TRUE(button.getToggleState());
    EXPECT_FALSE(static_cast<bool>(storedSolo()));
}

// The manager's button pointer is null by the end of a store, message delivery and restore that
// all follow the button's destruction.
TEST_F(NonAudioBooleans, ManagerOutlivingItsButtonIsSafe)
{
    auto shortLivedButton = std::make_unique<juce::ToggleButton>();
    NonAudioBooleanManager manager(state, "soloNode", *shortLivedButton);
    shortLivedButton.reset();

    storeSolo(true);
    test::deliverPendingMessages();
    state.replaceState(savedStateWithTab(1));
    EXPECT_EQ(manager.button, nullptr);
}

// Restoring on another thread changes the stored value at once, but the button and callback are
// left alone until messages are delivered on this, the message thread.
TEST_F(NonAudioBooleans, RestoreOnAHostThreadUpdatesTheButtonOnTheMessageThread)
{
    storeSolo(false);
    bool ranOnMessageThread = false;
    int runs = 0;
    NonAudioBooleanManager manager(state, "soloNode", button,
                                   [&](bool)
                                   {
                                       ++runs;
                                       ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                                   });
    // The constructor already ran the callback once, so the count is reset to see only runs caused
    // by the restore.
    runs = 0;

    auto saved = savedStateWithTab(0);
    saved.getChildWithName(sNonAudioParametersId).setProperty("soloNode", true, nullptr);
    // The tree is captured by value, so the thread holds its own handle to it.
    std::thread host([this, saved] { state.replaceState(saved); });
    host.join();

    EXPECT_FALSE(button.getToggleState()); // untouched until the message thread runs
    EXPECT_EQ(runs, 0);

    test::deliverPendingMessages();
    EXPECT_TRUE(button.getToggleState());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranOnMessageThread);
    EXPECT_TRUE(static_cast<bool>(storedSolo()));
}

// The restore queues a button update; with the manager destroyed before delivery, the button stays
// off.
TEST_F(NonAudioBooleans, PendingHandOverIsDroppedWhenTheManagerGoesFirst)
{
    storeSolo(false);
    auto manager = std::make_unique<NonAudioBooleanManager>(state, "soloNode", button);

    auto saved = savedStateWithTab(0);
    saved.getChildWithName(sNonAudioParametersId).setProperty("soloNode", true, nullptr);
    std::thread host([this, saved] { state.replaceState(saved); });
    host.join();

    manager.reset();
    test::deliverPendingMessages();
    EXPECT_FALSE(button.getToggleState());
}
} // namespace
