// The editor's content as a whole: its parts and their order, every box of the layout holding its
// control, tab switching by clicks and by a restored state, the side-chain indicators following
// every route by which their settings change, and every component update on the message thread.

#include "editor/PluginEditor.h"
#include "editor/VornaltEditorComponent.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "plugin/PluginProcessor.h"
#include "support/ComponentImages.h"
#include "support/DesktopMouse.h"
#include "support/Display.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using Box = juce::Rectangle<int>;
using MidBarGui = VornaltEditorComponent::MidBarGui;

// Mid-bar knobs and cells by position.
enum Knob
{
    wow,
    shake,
    hiss,
    squeal,
    harm,
    magnet,
    resonator,
    phase
};

enum Cell
{
    doubler,
    detune,
    sidechainDetune,
    sidechain
};

// The link that a mid-bar cell's manager made.
juce::Button& linkOfIn(MidBarGui& bar, juce::Component& module)
{
    return *bar.findTabButtonManager(module)->getSidechainButton();
}

class EditorWiringTest : public ::testing::Test
{
protected:
    void open(int width = 525, int height = 547)
    {
        content.reset();
        content = std::make_unique<VornaltEditorComponent>(processor);
        content->setSize(width, height);
    }

    MidBarGui& midBar() { return content->getMidBar(); }

    quorin::TabButtonManager& managerOf(juce::Component& module)
    {
        auto* manager = midBar().findTabButtonManager(module);
        EXPECT_NE(manager, nullptr);
        return *manager;
    }

    juce::Button& linkOf(juce::Component& module) { return *managerOf(module).getSidechainButton(); }
    juce::Button& switchOf(juce::Component& module) { return *managerOf(module).getBypassButton(); }

    void setParameter(const juce::String& id, float normalised)
    {
        auto* parameter = processor.apvts.getParameter(id);
        ASSERT_NE(parameter, nullptr) << id;
        parameter->setValueNotifyingHost(normalised);
    }

    float parameterValue(const juce::String& id) { return processor.apvts.getParameter(id)->getValue(); }

    // Index of the one visible tab panel, -1 when none or several show.
    int shownTab()
    {
        int shown = -1;
        const auto panels = content->getTabPanels();
        for (size_t tab = 0; tab < panels.size(); ++tab)
            if (panels[tab]->isVisible())
            {
                if (shown != -1)
                    return -1;
                shown = static_cast<int>(tab);
            }
        return shown;
    }

    // Everything the cells' timers and the posted updates do, done.
    static void settle() { test::deliverPendingMessages(); }

    juce::MemoryBlock sessionWith(const std::function<void(Template01AudioProcessor&)>& change)
    {
        Template01AudioProcessor other;
        change(other);
        juce::MemoryBlock session;
        other.getStateInformation(session);
        return session;
    }

    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    std::unique_ptr<VornaltEditorComponent> content;
};

//==============================================================================
TEST_F(EditorWiringTest, PartsAreBuiltInTheirOrderWithTheLookAndFeelAndTheMainTabShown)
{
    open();
    auto& bar = midBar();

    // Back to front: the mid bar's controls, the six panels, the preset label and buttons.
    std::vector<juce::Component*> expected;
    for (auto* control : bar.components)
        expected.push_back(control);
    for (auto* panel : content->getTabPanels())
        expected.push_back(panel);
    ASSERT_GE(content->getNumChildComponents(), static_cast<int>(expected.size()) + 5);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(content->getChildComponent(static_cast<int>(i)), expected[i]) << i;
    EXPECT_NE(dynamic_cast<QuorinPresetLabel*>(content->getChildComponent(static_cast<int>(expected.size()))), nullptr);

    EXPECT_EQ(bar.components.size(), 13u);
    EXPECT_NE(dynamic_cast<quorin::QuorinGeneralLookAndFeel*>(&content->getLookAndFeel()), nullptr);
    EXPECT_EQ(shownTab(), 0);

    // The doubler is drawn as a cell with its state dot; the detune cell opens its tab and never
    // toggles, its momentary switch alone plays the effect.
    EXPECT_EQ(static_cast<int>(bar.buttons[doubler]->getProperties()[quorin::sButtonTypeIdentifier]), 3);
    EXPECT_FALSE(bar.buttons[detune]->getClickingTogglesState());
    bar.buttons[detune]->triggerClick();
    settle();
    EXPECT_FALSE(bar.buttons[detune]->getToggleState());
    EXPECT_EQ(parameterValue("detune"), 0.0f);

    // The tab knobs got the look-and-feel's value boxes.
    auto* inputKnob = content->getMainTab().mGui.sliders[0];
    ASSERT_EQ(inputKnob->getNumChildComponents(), 1);
    EXPECT_NE(dynamic_cast<quorin::QuorinGeneralLookAndFeel::CustomLabel*>(inputKnob->getChildComponent(0)), nullptr);
}

TEST_F(EditorWiringTest, EveryControlSitsInItsBoxAtOneAndTwoTimesTheDesignSize)
{
    // At the design size, figure for figure.
    open();
    const auto& bar = midBar();
    const std::pair<juce::Component*, Box> designBoxes[] = {
        {bar.sliders[harm], {0, 256, 85, 42}},     {bar.sliders[wow], {87, 256, 85, 42}},
        {bar.sliders[shake], {174, 256, 85, 42}},  {bar.sliders[hiss], {261, 256, 85, 42}},
        {bar.sliders[squeal], {348, 256, 85, 42}}, {bar.buttons[doubler], {435, 256, 90, 42}},
        {bar.buttons[detune], {0, 300, 91, 45}},   {bar.buttons[sidechainDetune], {92, 300, 34, 45}},
        {bar.sliders[magnet], {128, 300, 85, 45}}, {bar.sliders[resonator], {215, 300, 85, 45}},
        {bar.sliders[phase], {302, 300, 85, 45}},  {bar.buttons[sidechain], {389, 300, 76, 45}},
        {bar.comboBoxes[0], {467, 300, 58, 45}},
    };
    for (const auto& [control, box] : designBoxes)
        EXPECT_EQ(control->getBounds(), box) << control->getName();
    for (auto* panel : content->getTabPanels())
        EXPECT_EQ(panel->getBounds(), Box(0, 347, 525, 169));

    // At twice the size every control follows the layout's boxes.
    for (const auto size : {juce::Point<int>(525, 547), juce::Point<int>(1050, 1094)})
    {
        SCOPED_TRACE(size.toString());
        open(size.x, size.y);
        const auto layout = quorin::EditorLayout::compute(size.x, size.y);
        for (int knob = 0; knob < 8; ++knob)
            EXPECT_EQ(midBar().sliders[knob]->getBounds(), layout.midBarKnobs[static_cast<size_t>(knob)]) << knob;
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(midBar().buttons[cell]->getBounds(), layout.midBarCells[static_cast<size_t>(cell)]) << cell;
        EXPECT_EQ(midBar().comboBoxes[0]->getBounds(), layout.oversamplingBox);
        for (auto* panel : content->getTabPanels())
            EXPECT_EQ(panel->getBounds(), layout.tabPanel);
        EXPECT_EQ(content->getNodeGraph().getBounds(), layout.equaliserPanel);
        for (auto* child : content->getChildren())
        {
            if (auto* label = dynamic_cast<QuorinPresetLabel*>(child))
            {
                EXPECT_EQ(label->getBounds(), layout.presetLabel);
            }
            if (auto* button = dynamic_cast<QuorinPresetButton*>(child))
            {
                EXPECT_EQ(button->getBounds(), layout.presetButtons[static_cast<size_t>(button->mKind)]);
            }
        }

        // Each cell's small buttons lie inside it.
        for (auto* control : midBar().components)
            for (auto* child : control->getChildren())
                if (dynamic_cast<juce::Button*>(child) != nullptr)
                {
                    EXPECT_TRUE(control->getLocalBounds().contains(child->getBounds())) << control->getName();
                }
    }
    EXPECT_EQ(midBar().sliders[wow]->getWidth(), 173);
    EXPECT_EQ(midBar().buttons[doubler]->getWidth(), 175);
    EXPECT_EQ(midBar().buttons[sidechain]->getWidth(), 162);
    EXPECT_EQ(midBar().comboBoxes[0]->getWidth(), 145);
}

//==============================================================================
// The tab groups hold each cell's own link, as its manager made it.
TEST_F(EditorWiringTest, TabGroupsHoldTheCellsAndTheirOwnLinks)
{
    open();
    auto& bar = midBar();
    auto& tabs = content->getTabManager();

    struct Case
    {
        juce::Component* clicked;
        int tab;
    };
    const Case cases[] = {
        {bar.buttons[sidechain], 1},       {&linkOf(*bar.sliders[wow]), 1},    {&linkOf(*bar.sliders[shake]), 1},
        {&linkOf(*bar.sliders[hiss]), 1},  {&linkOf(*bar.sliders[squeal]), 1}, {&linkOf(*bar.sliders[resonator]), 1},
        {&linkOf(*bar.sliders[phase]), 1}, {&linkOf(*bar.sliders[harm]), 1},   {bar.buttons[detune], 2},
        {bar.buttons[sidechainDetune], 3}, {&linkOf(*bar.buttons[detune]), 3}, {bar.sliders[phase], 4},
        {bar.sliders[resonator], 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tab);
        tabs.value = 0;
        settle();
        tabs.mouseUp(test::clickOn(*c.clicked));
        settle();
        EXPECT_EQ(shownTab(), c.tab);
        EXPECT_TRUE(quorin::isSelected(*c.clicked));
    }

    // The magnet knob and the doubler open nothing.
    for (auto* clicked : std::initializer_list<juce::Component*>{bar.sliders[magnet], bar.buttons[doubler]})
    {
        tabs.mouseUp(test::clickOn(*clicked));
        settle();
        EXPECT_EQ(shownTab(), 5);
    }
}

// Clicks as the window system delivers them, in a window at twice the design size.
TEST_F(EditorWiringTest, ClicksOnTheMidBarSwitchTabs)
{
    ASSERT_TRUE(test::hasDisplay()) << test::noDisplayMessage;
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditor());
    window->setSize(1050, 1094);
    window->addToDesktop(0);
    window->setVisible(true);
    settle();

    auto& editorContent = dynamic_cast<Template01AudioProcessorEditor&>(*window).getEditorComponent();
    auto& bar = editorContent.getMidBar();
    test::DesktopMouse mouse(*window);
    auto tabShown = [&]
    {
        settle();
        const auto panels = editorContent.getTabPanels();
        for (size_t tab = 0; tab < panels.size(); ++tab)
            if (panels[tab]->isVisible())
                return static_cast<int>(tab);
        return -1;
    };
    auto clickOn = [&](juce::Component& target)
    {
        // The cell's timer shows its small buttons under the pointer. On a loaded machine a late
        // event of the display's own pointer can hide them again for a tick, so the pointer rests
        // on the target until it shows; the click itself then runs without a message in between.
        EXPECT_TRUE(test::deliverMessagesUntil(
            [&]
            {
                mouse.moveTo(target);
                settle();
                return target.isShowing();
            }));
        mouse.click(target);
        return tabShown();
    };

    EXPECT_EQ(clickOn(*bar.sliders[phase]), 4);
    EXPECT_TRUE(quorin::isSelected(*bar.sliders[phase]));
    EXPECT_EQ(clickOn(*bar.sliders[phase]), 0);

    // Turning a knob is no click.
    const auto wowBefore = parameterValue("wow");
    mouse.drag(*bar.sliders[wow], {0.0f, -20.0f});
    EXPECT_EQ(tabShown(), 0);
    EXPECT_GT(parameterValue("wow"), wowBefore);

    // The wow cell's link opens the side-chain tab and marks all eight of its controls; the
    // side-chain cell, marked, closes it again.
    mouse.moveTo(*bar.sliders[wow]);
    auto& wowLink = linkOfIn(bar, *bar.sliders[wow]);
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return wowLink.isShowing(); }));
    EXPECT_EQ(clickOn(wowLink), 1);
    EXPECT_TRUE(quorin::isSelected(*bar.buttons[sidechain]));
    EXPECT_EQ(clickOn(*bar.buttons[sidechain]), 0);

    EXPECT_EQ(clickOn(*bar.buttons[detune]), 2);
    mouse.moveTo(*bar.buttons[detune]);
    auto& detuneLink = linkOfIn(bar, *bar.buttons[detune]);
    ASSERT_TRUE(test::deliverMessagesUntil([&] { return detuneLink.isShowing(); }));
    EXPECT_EQ(clickOn(detuneLink), 3);
    EXPECT_EQ(clickOn(*bar.sliders[resonator]), 5);

    // The magnet and the doubler open nothing; the doubler switches its effect.
    EXPECT_EQ(clickOn(*bar.sliders[magnet]), 5);
    EXPECT_EQ(clickOn(*bar.buttons[doubler]), 5);
    EXPECT_EQ(parameterValue("doubler"), 1.0f);

    mouse.leave();
    window.reset();
    settle();
}

//==============================================================================
TEST_F(EditorWiringTest, ARestoredSelectedTabShowsItsPanel)
{
    struct Case
    {
        juce::var stored;
        int shown;
    };
    // A session brings the value back as text; a value that names no tab shows the main tab.
    // (a double comes back as its text, "4.0", which names no tab).
    const Case cases[] = {{"3", 3}, {4, 4}, {"5", 5}, {4.0, 0}, {9, 0}, {-1, 0}, {"x", 0}, {{}, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored.toString());
        const auto session = sessionWith(
            [&](Template01AudioProcessor& other)
            {
                auto nonAudio = other.apvts.state.getChildWithName("NonAudioParameters");
                if (c.stored.isVoid())
                    nonAudio.removeProperty("selectedTab", nullptr);
                else
                    nonAudio.setProperty("selectedTab", c.stored, nullptr);
            });

        // Opened on the restored state.
        processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        open();
        EXPECT_EQ(shownTab(), c.shown);
        EXPECT_EQ(quorin::isSelected(*midBar().sliders[phase]), c.shown == 4);
        EXPECT_EQ(quorin::isSelected(*midBar().buttons[sidechainDetune]), c.shown == 3);

        // Restored while open, the main tab shown before.
        content->getTabManager().value = 0;
        settle();
        processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        settle();
        EXPECT_EQ(shownTab(), c.shown);
    }
}

//==============================================================================
// The seven modules whose cells carry a link, by their mid-bar knob and their depth's parameter.
struct LinkedModule
{
    Knob knob;
    const char* depthId;
    const char* switchId;
};
const LinkedModule linkedModules[] = {
    {shake, "flutterSC", "ShakeBypass"},     {wow, "wowSC", "WowBypass"},
    {hiss, "hissSC", "HissBypass"},          {squeal, "squealSC", "SquealBypass"},
    {resonator, "resSC", "ResonatorBypass"}, {phase, "phaseSC", "PhaseBypass"},
    {harm, "harmSC", "HarmBypass"},
};

TEST_F(EditorWiringTest, ALinkIsLitByItsDepthAndEnabledWhileTheSideChainAndItsModuleRun)
{
    open();
    auto& bar = midBar();
    ASSERT_EQ(content->getSidechainIndicators().refreshList.size(), 8u);

    struct Case
    {
        float depth;
        bool sidechainOn, moduleOn;
        bool lit, enabled;
    };
    const Case cases[] = {
        {0.5f, true, true, true, true},   {-0.5f, true, true, true, true},  {0.0f, true, true, false, true},
        {0.5f, false, true, true, false}, {0.5f, true, false, true, false}, {0.0f, false, false, false, false},
    };

    for (const auto& module : linkedModules)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(module.depthId) + " " + juce::String(c.depth) + " " +
                         juce::String(static_cast<int>(c.sidechainOn)) + juce::String(static_cast<int>(c.moduleOn)));
            setParameter("sidechain", c.sidechainOn ? 1.0f : 0.0f);
            setParameter(module.switchId, c.moduleOn ? 1.0f : 0.0f);
            auto& depthParameter = *processor.apvts.getParameter(module.depthId);
            depthParameter.setValueNotifyingHost(depthParameter.convertTo0to1(c.depth));
            settle();

            auto& link = linkOf(*bar.sliders[module.knob]);
            // The cell's timer applies what the refresh set.
            test::deliverMessagesUntil([&] { return link.getToggleState() == c.lit && link.isVisible() == c.lit; });
            EXPECT_EQ(static_cast<bool>(link.getProperties()[quorin::sHighlightedIdentifier]), c.lit);
            EXPECT_EQ(link.getToggleState(), c.lit);
            EXPECT_EQ(link.isEnabled(), c.enabled);
            EXPECT_EQ(link.isVisible(), c.lit); // not hovered, not selected: shown only while lit
        }

    // The saturation depth has no cell and lights nothing; magnet has no link.
    setParameter("satSC", 1.0f);
    settle();
    EXPECT_EQ(managerOf(*bar.sliders[magnet]).getSidechainButton(), nullptr);
}

TEST_F(EditorWiringTest, SwitchingTheSideChainRunsItsCellsOwnActionFirstThenEveryRefresh)
{
    open();
    auto& bar = midBar();
    for (const auto& module : linkedModules)
        setParameter(module.depthId, 1.0f);
    settle();

    // Off: every link disabled, still lit (and so shown); the side-chain cell muted.
    switchOf(*bar.buttons[sidechain]).triggerClick();
    settle();
    test::deliverMessagesUntil(
        [&]
        {
            for (const auto& module : linkedModules)
                if (!linkOf(*bar.sliders[module.knob]).isVisible())
                    return false;
            return true;
        });
    EXPECT_EQ(parameterValue("sidechain"), 0.0f);
    EXPECT_TRUE(static_cast<bool>(bar.buttons[sidechain]->getProperties()[quorin::sMutedIdentifier]));
    for (const auto& module : linkedModules)
    {
        EXPECT_FALSE(linkOf(*bar.sliders[module.knob]).isEnabled()) << module.depthId;
        EXPECT_TRUE(linkOf(*bar.sliders[module.knob]).isVisible()) << module.depthId;
    }

    // One module off, the side-chain on again: only that module's link stays disabled.
    setParameter("HissBypass", 0.0f);
    switchOf(*bar.buttons[sidechain]).triggerClick();
    settle();
    for (const auto& module : linkedModules)
        EXPECT_EQ(linkOf(*bar.sliders[module.knob]).isEnabled(), module.knob != hiss) << module.depthId;

    // The module's own cell still mutes with its switch.
    EXPECT_TRUE(static_cast<bool>(bar.sliders[hiss]->getProperties()[quorin::sMutedIdentifier]));
}

// The same change, made by the user, by host automation from another thread, by a preset and by a
// restored session, reaches the indicators the same way.
TEST_F(EditorWiringTest, IndicatorsFollowEveryRoute)
{
    const auto presetFile = dataHome.presetFolder().getChildFile("Linked.qvx");
    const auto settings = [](Template01AudioProcessor& p)
    {
        auto set = [&](const char* id, float v) { p.apvts.getParameter(id)->setValueNotifyingHost(v); };
        set("wowSC", 0.25f); // a depth of -0.5
        set("ShakeBypass", 0.0f);
        set("sidechainDetune", 0.0f);
        set("detuneStopSync", 1.0f);
    };

    std::map<juce::String, std::function<void()>> routes;
    routes["user"] = [this]
    {
        auto& bar = midBar();
        content->getSidechainTab().mGui.sliders[4]->setValue(-0.5, juce::sendNotificationSync);
        switchOf(*bar.sliders[shake]).triggerClick();
        switchOf(*bar.buttons[sidechainDetune]).triggerClick();
        content->getDetuneTab().mGui.buttons[0]->triggerClick();
    };
    routes["automation from a host thread"] = [this, &settings]
    {
        std::thread host([&] { settings(processor); });
        host.join();
    };
    routes["preset"] = [this, &settings, &presetFile]
    {
        {
            Template01AudioProcessor other;
            settings(other);
            PresetManager writer(other.apvts, "Vornalt 2", "Quorin Audio", "qvx");
            writer.savePresetInternal(presetFile.getFullPathName().toStdString());
        }
        content->getPresetManager().loadPresetInternal(presetFile.getFullPathName().toStdString());
    };
    routes["state restored on a host thread"] = [this, &settings]
    {
        const auto session = sessionWith(settings);
        std::thread host([&]
                         { processor.setStateInformation(session.getData(), static_cast<int>(session.getSize())); });
        host.join();
    };

    for (const auto& [name, route] : routes)
    {
        SCOPED_TRACE(name);
        // Each route from the defaults.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                ranged->setValueNotifyingHost(ranged->getDefaultValue());
        open();
        settle();
        auto& bar = midBar();
        ASSERT_FALSE(linkOf(*bar.sliders[wow]).getToggleState());
        ASSERT_TRUE(linkOf(*bar.sliders[shake]).isEnabled());
        ASSERT_TRUE(linkOf(*bar.buttons[detune]).getToggleState());

        route();
        // The cells' timers apply the links' lit state.
        test::deliverMessagesUntil(
            [&] { return linkOf(*bar.sliders[wow]).getToggleState() && !linkOf(*bar.buttons[detune]).isVisible(); });

        EXPECT_NEAR(parameterValue("wowSC"), 0.25f, 1.0e-6f);
        EXPECT_TRUE(linkOf(*bar.sliders[wow]).getToggleState());
        EXPECT_TRUE(linkOf(*bar.sliders[wow]).isEnabled());
        EXPECT_FALSE(linkOf(*bar.sliders[shake]).isEnabled());
        EXPECT_TRUE(static_cast<bool>(bar.sliders[shake]->getProperties()[quorin::sMutedIdentifier]));

        // The detune cell's link shows the side-chain detune switch.
        auto& detuneLink = linkOf(*bar.buttons[detune]);
        EXPECT_FALSE(detuneLink.getToggleState());
        EXPECT_FALSE(detuneLink.isVisible());
        EXPECT_TRUE(detuneLink.isEnabled());

        // The sync switch shows its synced knob.
        EXPECT_TRUE(content->getDetuneTab().mGui.sliders[1]->isVisible());
        EXPECT_FALSE(content->getDetuneTab().mGui.sliders[0]->isVisible());
    }
}

TEST_F(EditorWiringTest, TheDetuneCellsLinkFollowsTheSideChainDetuneSwitchAlone)
{
    open();
    auto& bar = midBar();
    auto& link = linkOf(*bar.buttons[detune]);
    EXPECT_FALSE(static_cast<bool>(link.getProperties().getWithDefault(quorin::sShouldBeHighlightedIdentifier, true)));

    setParameter("sidechain", 0.0f);
    setParameter("sidechainDetune", 1.0f);
    settle();
    EXPECT_TRUE(link.getToggleState()); // the cell's timer leaves it alone
    EXPECT_TRUE(link.isEnabled());
    EXPECT_TRUE(switchOf(*bar.buttons[sidechainDetune]).getToggleState());

    // A click on it opens the side-chain detune tab and changes no setting.
    link.triggerClick();
    settle();
    EXPECT_EQ(parameterValue("sidechainDetune"), 1.0f);

    setParameter("sidechainDetune", 0.0f);
    settle();
    EXPECT_FALSE(link.getToggleState());
}

//==============================================================================
// Every change a component sees, with the thread it saw it on.
class ComponentChangeThreads : public juce::ComponentListener,
                               public juce::Button::Listener,
                               public juce::Slider::Listener
{
public:
    explicit ComponentChangeThreads(juce::Component& root) { watch(root); }

    ~ComponentChangeThreads() override
    {
        for (auto& component : watched)
            if (component != nullptr)
            {
                component->removeComponentListener(this);
                if (auto* button = dynamic_cast<juce::Button*>(component.getComponent()))
                    button->removeListener(this);
                if (auto* slider = dynamic_cast<juce::Slider*>(component.getComponent()))
                    slider->removeListener(this);
            }
    }

    int changesOffTheMessageThread() const { return offThread.load(); }
    int changes() const { return total.load(); }

private:
    void watch(juce::Component& component)
    {
        watched.emplace_back(&component);
        component.addComponentListener(this);
        if (auto* button = dynamic_cast<juce::Button*>(&component))
            button->addListener(this);
        if (auto* slider = dynamic_cast<juce::Slider*>(&component))
            slider->addListener(this);
        for (auto* child : component.getChildren())
            watch(*child);
    }

    void record()
    {
        ++total;
        if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThread;
    }

    void componentVisibilityChanged(juce::Component&) override { record(); }
    void componentEnablementChanged(juce::Component&) override { record(); }
    void componentMovedOrResized(juce::Component&, bool, bool) override { record(); }
    void buttonClicked(juce::Button*) override { record(); }
    void buttonStateChanged(juce::Button*) override { record(); }
    void sliderValueChanged(juce::Slider*) override { record(); }

    std::vector<juce::Component::SafePointer<juce::Component>> watched;
    std::atomic<int> offThread{0}, total{0};
};

TEST_F(EditorWiringTest, StateRestoresAndAutomationFromAHostThreadReachTheComponentsOnTheMessageThreadOnly)
{
    open();
    const auto session = sessionWith(
        [](Template01AudioProcessor& other)
        {
            other.apvts.state.getChildWithName("NonAudioParameters").setProperty("selectedTab", 2, nullptr);
            for (const char* id : {"detuneStopSync", "sidechain", "HarmBypass", "freeze"})
                other.apvts.getParameter(id)->setValueNotifyingHost(
                    other.apvts.getParameter(id)->getValue() > 0.5f ? 0.0f : 1.0f);
            other.apvts.getParameter("harmSC")->setValueNotifyingHost(1.0f);
            other.apvts.getParameter("resoGain2")->setValueNotifyingHost(0.0f);
        });

    ComponentChangeThreads threads(*content);
    std::thread host([&] { processor.setStateInformation(session.getData(), static_cast<int>(session.getSize())); });
    host.join();
    // Host automation on the same thread afterwards.
    std::thread automation([&] { processor.apvts.getParameter("wowSC")->setValueNotifyingHost(0.9f); });
    automation.join();

    // Nothing has moved yet: the changes wait for the message thread.
    EXPECT_EQ(shownTab(), 0);
    test::deliverMessagesUntil(
        [&] {
            return linkOf(*midBar().sliders[harm]).getToggleState() && linkOf(*midBar().sliders[wow]).getToggleState();
        });

    EXPECT_EQ(threads.changesOffTheMessageThread(), 0);
    EXPECT_GT(threads.changes(), 0);
    EXPECT_EQ(shownTab(), 2);
    EXPECT_TRUE(content->getDetuneTab().mGui.sliders[1]->isVisible());
    EXPECT_TRUE(content->getDetuneTab().mGui.buttons[3]->getToggleState());
    EXPECT_FALSE(content->getResonatorTab().mGui.sliders[2]->isEnabled());
    EXPECT_TRUE(linkOf(*midBar().sliders[harm]).getToggleState());
    EXPECT_FALSE(linkOf(*midBar().sliders[harm]).isEnabled());
    EXPECT_TRUE(linkOf(*midBar().sliders[wow]).getToggleState());
}

//==============================================================================
// The wiring holds the buttons the cells' managers made: a knob whose children come in another
// order (an extra child first, the on/off button moved to the back) is wired all the same.
TEST_F(EditorWiringTest, IndicatorsHoldTheirButtonsWhateverTheChildOrder)
{
    juce::Component parent;
    quorin::HeldGestures gestures;
    MidBarGui bar(quorin::ConfigurationDescriptor::midBar, processor.apvts, gestures, &parent, {});
    PresetManager presets(processor.apvts, "Vornalt 2", "Quorin Audio", "qvx");
    SidechainTab sidechainTab(processor.apvts, gestures, presets);

    std::vector<std::unique_ptr<juce::Component>> extras;
    for (auto* control : bar.components)
    {
        if (auto* manager = bar.findTabButtonManager(*control); manager != nullptr && manager->getBypassButton())
            manager->getBypassButton()->toBack();
        extras.push_back(std::make_unique<juce::Component>());
        control->addChildComponent(*extras.back(), 0);
    }

    quorin::SidechainIndicators indicators(bar, sidechainTab.mGui, processor.apvts);

    for (const auto& module : linkedModules)
    {
        SCOPED_TRACE(module.depthId);
        auto& manager = *bar.findTabButtonManager(*bar.sliders[module.knob]);
        setParameter(module.depthId, 1.0f);
        EXPECT_TRUE(static_cast<bool>(manager.getSidechainButton()->getProperties()[quorin::sHighlightedIdentifier]));
        for (auto* child : bar.sliders[module.knob]->getChildren())
            if (child != manager.getSidechainButton())
            {
                EXPECT_FALSE(child->getProperties().contains(quorin::sHighlightedIdentifier));
            }

        // The module's own switch refreshes its own link.
        manager.getBypassButton()->triggerClick();
        settle();
        EXPECT_EQ(parameterValue(module.switchId), 0.0f);
        EXPECT_FALSE(manager.getSidechainButton()->isEnabled());
        EXPECT_TRUE(static_cast<bool>(bar.sliders[module.knob]->getProperties()[quorin::sMutedIdentifier]));
    }

    auto& detuneLink = *bar.findTabButtonManager(*bar.buttons[detune])->getSidechainButton();
    setParameter("sidechainDetune", 1.0f);
    EXPECT_TRUE(detuneLink.getToggleState());
}

//==============================================================================
// Each tab of the whole editor at twice the design size, for people to look at:
// build/snapshots/editor-tab<N>@2x.png.
TEST_F(EditorWiringTest, SnapshotsOfEveryTab)
{
    std::unique_ptr<juce::AudioProcessorEditor> window(processor.createEditor());
    window->setSize(1050, 1094);
    auto& editorContent = dynamic_cast<Template01AudioProcessorEditor&>(*window).getEditorComponent();
    setParameter("wowSC", 0.8f);
    setParameter("detuneStopSync", 1.0f);

    // The cells' timers light the links; each picture waits for them, so it shows what the user sees.
    auto& bar = editorContent.getMidBar();
    auto& wowLink = *bar.findTabButtonManager(*bar.sliders[wow])->getSidechainButton();
    auto& detuneLink = *bar.findTabButtonManager(*bar.buttons[detune])->getSidechainButton();

    for (int tab = 0; tab < 6; ++tab)
    {
        editorContent.getTabManager().value = tab;
        settle();
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return wowLink.isVisible() && wowLink.getToggleState(); }));
        ASSERT_TRUE(test::deliverMessagesUntil([&] { return detuneLink.isVisible(); }));
        const auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
        ASSERT_TRUE(test::saveSnapshot(image, "editor-tab" + juce::String(tab) + "@2x").existsAsFile());
    }
}
} // namespace
