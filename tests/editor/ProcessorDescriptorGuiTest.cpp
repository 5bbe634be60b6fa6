/*
 * Tests that ProcessorDescriptorGui turns a parameter group's records into knobs, switch buttons,
 * on/off buttons, choice boxes and toggles, each bound to its parameter and added under a given
 * parent. One fixture builds the full mid bar from the plugin's own layout and checks counts,
 * child order, names, component properties, the icon managers with their children, and the
 * parameter bindings. The other tests fill a small TestGroup record by record and build a
 * TestProcessor whose layout comes from that same group. Each then checks one rule: defaults,
 * greyout, kinds of switch, stray knob switches, values kept in the NonAudioParameters child, and
 * id suffixes.
 */
#include "editor/ProcessorDescriptorGui.h"
#include "gui/ComponentProperties.h"
#include "parameters/Icons.h"
#include "support/ComponentFlags.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using afw::parameters::BooleanDescriptor;
using afw::parameters::ComboBoxDescriptor;
using afw::parameters::ProcessorDescriptor;
using afw::parameters::SliderDescriptor;
using afw::parameters::ValueDescriptor;
using test::flag;

// A parameter group of the test's own, filled record by record.
struct TestGroup : ProcessorDescriptor
{
    // Appends a record with only id and label set and returns it, so the caller can set further
    // fields before the gui is built.
    SliderDescriptor<float>& slider(const char* id, const char* label)
    {
        sliders.emplace_back();
        sliders.back().id = id;
        sliders.back().label = label;
        return sliders.back();
    }

    BooleanDescriptor& boolean(const char* id, const char* label)
    {
        booleans.emplace_back();
        booleans.back().id = id;
        booleans.back().label = label;
        return booleans.back();
    }
};

// The processor's parameters come from the group itself, so every id the gui looks up exists; the
// flag passed is true only when no suffix is given.
template<typename Group>
std::unique_ptr<test::TestProcessor> processorFor(const Group& group, const juce::String& layoutSuffix = {})
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    group.addToParameterLayout(layout, layoutSuffix.isEmpty());
    return std::make_unique<test::TestProcessor>(std::move(layout));
}

// Returns the button-type property as an int, or -1 when the component has none, so an absent
// property and a stored 0 stay distinct.
int buttonType(const juce::Component& c)
{
    return c.getProperties().contains(quorin::sButtonTypeIdentifier)
               ? static_cast<int>(c.getProperties()[quorin::sButtonTypeIdentifier])
               : -1;
}

template<typename Type>
bool is(const juce::Component* c)
{
    return dynamic_cast<const Type*>(c) != nullptr;
}

//==============================================================================
class MidBarGuiTest : public ::testing::Test
{
protected:
    using Gui = quorin::ProcessorDescriptorGui<quorin::ConfigurationDescriptor::MidBar>;

    // Declaration order matters: processor, parent and gestures are built before the gui and
    // destroyed after it, so the gui's teardown still finds them alive.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    juce::Component parent;
    quorin::HeldGestures gestures;
    // An empty suffix binds the gui to the plain ids of the plugin layout.
    std::unique_ptr<Gui> gui = std::make_unique<Gui>(quorin::ConfigurationDescriptor::midBar, processor.state, gestures,
                                                     &parent, juce::String());
};

TEST_F(MidBarGuiTest, EightKnobsFourCellsElevenSwitchesAndTheOversamplingChoice)
{
    EXPECT_EQ(gui->descriptor, &quorin::ConfigurationDescriptor::midBar);
    ASSERT_EQ(gui->sliders.size(), 8);
    ASSERT_EQ(gui->buttons.size(), 4);
    ASSERT_EQ(gui->bypassButtons.size(), 11);
    ASSERT_EQ(gui->tabButtonManagers.size(), 13);
    // There are fewer attachments than buttons, because a module cell's parameter is driven by its
    // on/off button, not by the cell.
    EXPECT_EQ(gui->buttonAttachments.size(), 12);
    EXPECT_EQ(gui->sliderAttachments.size(), 8);
    ASSERT_EQ(gui->comboBoxes.size(), 1);
    EXPECT_EQ(gui->comboBoxAttachments.size(), 1);
    EXPECT_TRUE(gui->toggles.isEmpty());
    EXPECT_TRUE(gui->booleanManagers.isEmpty());
    EXPECT_TRUE(gui->valueManagers.isEmpty());

    // The parent holds the knobs, the four cells and the choice box, in that order, and nothing else.
    std::vector<juce::Component*> shown(gui->sliders.begin(), gui->sliders.end());
    shown.insert(shown.end(), gui->buttons.begin(), gui->buttons.end());
    shown.push_back(gui->comboBoxes[0]);
    EXPECT_EQ(gui->components, shown);
    // Thirteen children are the eight knobs, four cells and one choice box; the on/off buttons sit
    // inside their modules, not in the parent.
    ASSERT_EQ(parent.getNumChildComponents(), 13);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(parent.getChildComponent(i), shown[static_cast<size_t>(i)]);
        EXPECT_TRUE(shown[static_cast<size_t>(i)]->isVisible());
    }

    const char* knobCaptions[] = {"WOW", "SHAKE", "HISS", "SQUEAL", "HARM", "MAGNET", "RESONATOR", "PHASER"};
    for (int knob = 0; knob < 8; ++knob)
    {
        auto& slider = *gui->sliders[knob];
        EXPECT_TRUE(is<quorin::QuorinSlider>(&slider));
        EXPECT_EQ(slider.getName(), knobCaptions[knob]);
        // Mid bar knobs are left at empty bounds, unlike tab knobs, which get a fixed size.
        EXPECT_EQ(slider.getBounds(), juce::Rectangle<int>()); // the owner lays it out
        // Only knobs 6 and 7, RESONATOR and PHASER, carry the sub-panel flag.
        EXPECT_EQ(flag(slider, quorin::sSubPanelIdentifier), knob >= 6) << knob;
        EXPECT_EQ(slider.getTextValueSuffix(), " %");
    }

    // Cells: the doubler a plain toggling switch, the other three module buttons.
    auto& cells = gui->buttons;
    EXPECT_TRUE(is<quorin::SwitchButton>(cells[0]));
    EXPECT_TRUE(cells[0]->getClickingTogglesState());
    EXPECT_EQ(buttonType(*cells[0]), -1);
    EXPECT_EQ(cells[0]->getButtonText(), "DOUBLER");
    // Entry 0 was checked above and the loop starts at 1; the third cell has an empty caption.
    const char* cellTexts[] = {"DOUBLER", "DETUNE", "", "SIDECHAIN"};
    for (int cell = 1; cell < 4; ++cell)
    {
        EXPECT_EQ(cells[cell]->getButtonText(), cellTexts[cell]);
        EXPECT_EQ(cells[cell]->getName(), cellTexts[cell]);
        EXPECT_EQ(buttonType(*cells[cell]), 0);
        EXPECT_TRUE(flag(*cells[cell], quorin::sSubPanelIdentifier));
        EXPECT_TRUE(cells[cell]->getClickingTogglesState());
    }

    // On/off buttons: the detune cell's is momentary, every other one a drawable loudspeaker.
    auto& switches = gui->bypassButtons;
    EXPECT_TRUE((is<afw::gui::MomentaryButton<juce::TextButton>>(switches[0])));
    const char* switchNames[] = {"",
                                 "",
                                 "SIDECHAIN",
                                 "Wow Bypass",
                                 "Shake Bypass",
                                 "Hiss Bypass",
                                 "Squeal Bypass",
                                 "Harm Bypass",
                                 "Magnet Bypass",
                                 "Resonator Bypass",
                                 "Phase Bypass"};
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttonType(*switches[i]), 1);
        EXPECT_TRUE(switches[i]->getClickingTogglesState());
        // Index 0 is the momentary detune switch, so only the others are checked as named drawable
        // buttons.
        if (i > 0)
        {
            EXPECT_TRUE(is<juce::DrawableButton>(switches[i]));
            EXPECT_EQ(switches[i]->getName(), switchNames[i]);
        }
    }
}

TEST_F(MidBarGuiTest, EachCellCarriesItsFurnitureInTheManagersOrder)
{
    auto& managers = gui->tabButtonManagers;
    using Drawable = juce::Drawable;
    using Link = juce::DrawableButton;

    // Managers in record order: the four cells, the eight knobs, the choice box.
    std::vector<juce::Component*> modules(gui->buttons.begin(), gui->buttons.end());
    modules.insert(modules.end(), gui->sliders.begin(), gui->sliders.end());
    modules.push_back(gui->comboBoxes[0]);
    // Thirteen managers are 4 cells + 8 knobs + 1 choice box, and findTabButtonManager must map
    // each module back to its own.
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_EQ(managers[i]->getModule(), modules[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(gui->findTabButtonManager(*modules[static_cast<size_t>(i)]), managers[i]);
    }

    // The manager's children follow any the module has of its own: link, two icons, switch.
    auto expectChildren =
        [](juce::Component& module, juce::Component* link, juce::Component* onOff, int ownChildren = 0)
    {
        // Expected children are an optional link, two null slots for the icons and an optional
        // switch; detune, for example, expects link, icon, icon, switch. The icons are checked
        // only by type, as the test holds no pointer to them.
        std::vector<juce::Component*> expected;
        if (link != nullptr)
            expected.push_back(link);
        const auto firstIcon = expected.size();
        expected.resize(expected.size() + 2, nullptr);
        if (onOff != nullptr)
            expected.push_back(onOff);

        // The module's own children come first, so the expected entries start at index
        // ownChildren.
        ASSERT_EQ(module.getNumChildComponents(), ownChildren + static_cast<int>(expected.size())) << module.getName();
        for (size_t i = 0; i < expected.size(); ++i)
        {
            auto* child = module.getChildComponent(ownChildren + static_cast<int>(i));
            if (i == firstIcon || i == firstIcon + 1)
                EXPECT_TRUE(is<Drawable>(child)) << module.getName() << " " << i;
            else
                EXPECT_EQ(child, expected[i]) << module.getName() << " " << i;
        }
    };

    // Doubler: its two icons only.
    EXPECT_EQ(managers[0]->getSidechainButton(), nullptr);
    EXPECT_EQ(managers[0]->getBypassButton(), nullptr);
    expectChildren(*gui->buttons[0], nullptr, nullptr);

    // Detune: link, icons, its momentary switch (always shown, never muting).
    ASSERT_NE(managers[1]->getSidechainButton(), nullptr);
    EXPECT_TRUE(is<Link>(managers[1]->getSidechainButton()));
    expectChildren(*gui->buttons[1], managers[1]->getSidechainButton(), gui->bypassButtons[0]);
    EXPECT_TRUE(gui->bypassButtons[0]->isVisible());
    EXPECT_FALSE(flag(*gui->buttons[1], quorin::sMutedIdentifier));

    // Side-chain detune and side-chain: icons and switch, no link.
    for (int cell : {2, 3})
    {
        EXPECT_EQ(managers[cell]->getSidechainButton(), nullptr);
        expectChildren(*gui->buttons[cell], nullptr, gui->bypassButtons[cell - 1]);
    }

    // Knobs: a link on all but the magnet, then icons and switch.
    for (int knob = 0; knob < 8; ++knob)
    {
        auto& manager = *managers[4 + knob];
        EXPECT_TRUE(manager.mHideIconOnHover);
        EXPECT_EQ(manager.getBypassButton(), gui->bypassButtons[3 + knob]);
        // Only knob 5, MAGNET, has no link.
        EXPECT_EQ(manager.getSidechainButton() == nullptr, knob == 5) << knob;
        expectChildren(*gui->sliders[knob], manager.getSidechainButton(), gui->bypassButtons[3 + knob]);
    }

    // The choice box: its icons, after the box's own text.
    expectChildren(*gui->comboBoxes[0], nullptr, nullptr, 1);
}

TEST_F(MidBarGuiTest, SwitchesAndChoiceFollowTheirParameters)
{
    // Sets a normalised value as a host would, which reaches the gui through its attachments.
    auto set = [this](const char* id, float value) { processor.state.getParameter(id)->setValueNotifyingHost(value); };

    // A module's switch carries its parameter and mutes its knob; the knob follows its amount.
    set("WowBypass", 0.0f);
    // The on/off parameter reads 1 for on: at 0 the switch is off and its knob is flagged muted.
    EXPECT_FALSE(gui->bypassButtons[3]->getToggleState());
    EXPECT_TRUE(flag(*gui->sliders[0], quorin::sMutedIdentifier));
    gui->bypassButtons[3]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(processor.state.getParameter("WowBypass")->getValue(), 1.0f);
    EXPECT_FALSE(flag(*gui->sliders[0], quorin::sMutedIdentifier));
    set("wow", 0.75f);
    EXPECT_DOUBLE_EQ(gui->sliders[0]->getValue(), 0.75);

    // A module button switches nothing; its on/off button does.
    gui->buttons[3]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(processor.state.getParameter("sidechain")->getValue(), 1.0f);
    gui->bypassButtons[2]->setToggleState(false, juce::sendNotificationSync);
    EXPECT_EQ(processor.state.getParameter("sidechain")->getValue(), 0.0f);
    EXPECT_TRUE(flag(*gui->buttons[3], quorin::sMutedIdentifier));

    // The doubler is its own switch.
    gui->buttons[0]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(processor.state.getParameter("doubler")->getValue(), 1.0f);

    // Choice item k + 1 is choice k.
    set("oversampling", 1.0f);
    // Normalised 1.0 is the last of four choices, index 3, shown as item id 4.
    EXPECT_EQ(gui->comboBoxes[0]->getSelectedId(), 4);
    gui->comboBoxes[0]->setSelectedId(2, juce::sendNotificationSync);
    // Item id 2 is choice index 1, which over four choices normalises to 1 / 3.
    EXPECT_EQ(processor.state.getParameter("oversampling")->getValue(), 1.0f / 3.0f);
}

TEST_F(MidBarGuiTest, TheChoiceMenuHasItsHeaderThenASeparatorBeforeEachChoice)
{
    auto& box = *gui->comboBoxes[0];
    EXPECT_EQ(box.getName(), "oversampling");

    juce::StringArray entries;
    // Flattens the popup menu into tokens: bracketed headers, a dash per separator, and text=id
    // for items.
    for (juce::PopupMenu::MenuItemIterator item(*box.getRootMenu()); item.next();)
    {
        const auto& entry = item.getItem();
        entries.add(entry.isSectionHeader ? "[" + entry.text + "]"
                    : entry.isSeparator   ? juce::String("-")
                                          : entry.text + "=" + juce::String(entry.itemID));
    }
    EXPECT_EQ(entries.joinIntoString(" "), "[oversampling] - x1=1 - x2=2 - x4=3 - x8=4");
}

TEST_F(MidBarGuiTest, TearDownLeavesTheParentEmptyAndTheParametersFree)
{
    // Destroying the gui must take every component it added out of the parent.
    gui.reset();
    EXPECT_EQ(parent.getNumChildComponents(), 0);

    // Nothing is left listening.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(0.5f);
    // No expectation follows; the test passes if these changes and the messages they queue run
    // without reaching any destroyed control.
    test::deliverPendingMessages();
}

//==============================================================================
TEST(DescriptorGuiTest, AGroupWithNothingMakesNothingButTheNonAudioChild)
{
    TestGroup group;
    test::TestProcessor processor{juce::AudioProcessorValueTreeState::ParameterLayout{}};
    juce::Component parent;
    quorin::HeldGestures gestures;
    ASSERT_FALSE(processor.state.state.getChildWithName("NonAudioParameters").isValid());
    {
        // An empty group adds no components, yet the NonAudioParameters child appears.
        quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor.state, gestures, &parent, {});
        EXPECT_TRUE(gui.components.empty());
        EXPECT_EQ(parent.getNumChildComponents(), 0);
    }
    {
        // A second gui on the same state must reuse that child rather than add another.
        quorin::ProcessorDescriptorGui<TestGroup> again(group, processor.state, gestures, &parent, {});
    }

    // Made once, empty, and kept.
    int children = 0;
    for (const auto& child : processor.state.state)
        children += child.hasType("NonAudioParameters") ? 1 : 0;
    EXPECT_EQ(children, 1);
    // With no values in the group, the child holds no properties.
    EXPECT_EQ(processor.state.state.getChildWithName("NonAudioParameters").getNumProperties(), 0);
}

TEST(DescriptorGuiTest, KnobsTakeTheirRecordsCaptionUnitAndGreyout)
{
    TestGroup group;
    auto& tab = group.slider("drive", "drive");
    tab.subPanel = true; // means nothing on a tab knob
    tab.greyout = true;
    tab.greyoutValue = 0.25f;
    tab.displayParameters.suffix = "%";
    auto& big = group.slider("amount", "AMOUNT");
    big.midBarSlider = true;
    group.slider("plain", "plain"); // trailing fields at their defaults

    // The layout comes from the same group, so "drive", "amount" and "plain" all exist as
    // parameters.
    auto processor = processorFor(group);
    juce::Component parent;
    quorin::HeldGestures gestures;
    quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor->state, gestures, &parent, {});

    ASSERT_EQ(gui.sliders.size(), 3);
    auto& drive = *gui.sliders[0];
    EXPECT_TRUE(is<quorin::QuorinTabSlider>(&drive));
    // A knob without midBarSlider is a tab knob: fixed at 71 x 51 and rotary.
    EXPECT_EQ(drive.getBounds(), juce::Rectangle<int>(0, 0, 71, 51));
    // subPanel is ignored on a tab knob, so the property is absent rather than false.
    EXPECT_FALSE(drive.getProperties().contains(quorin::sSubPanelIdentifier));
    EXPECT_TRUE(flag(drive, quorin::sSliderGreyoutIdentifier));
    EXPECT_EQ(static_cast<double>(drive.getProperties()[quorin::sSliderGreyoutValueIdentifier]), 0.25);
    // The suffix is shown after a space; with no suffix the text is a lone space, as the plain
    // knob shows.
    EXPECT_EQ(drive.getTextValueSuffix(), " %");
    EXPECT_EQ(drive.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);

    EXPECT_TRUE(is<quorin::QuorinSlider>(gui.sliders[1]));
    EXPECT_FALSE(gui.sliders[1]->getProperties().contains(quorin::sSubPanelIdentifier));
    EXPECT_EQ(gui.sliders[1]->getName(), "AMOUNT");

    auto& plain = *gui.sliders[2];
    EXPECT_EQ(plain.getTextValueSuffix(), " ");
    // The greyout properties are always set: false and -1 when the record keeps its defaults.
    EXPECT_TRUE(plain.getProperties().contains(quorin::sSliderGreyoutIdentifier));
    EXPECT_FALSE(flag(plain, quorin::sSliderGreyoutIdentifier));
    EXPECT_EQ(static_cast<double>(plain.getProperties()[quorin::sSliderGreyoutValueIdentifier]), -1.0);

    // Bound both ways.
    processor->state.getParameter("plain")->setValueNotifyingHost(0.4f);
    EXPECT_NEAR(plain.getValue(), 0.4, 1.0e-4);
    drive.setValue(0.6, juce::sendNotificationSync);
    EXPECT_NEAR(processor->state.getParameter("drive")->getValue(), 0.6f, 1.0e-4f);
}

TEST(DescriptorGuiTest, EachKindOfSwitchGetsItsButtonsAndManager)
{
    TestGroup group;
    group.slider("level", "level").midBarSlider = true;

    auto& plain = group.boolean("plain", "plain"); // no icon: no manager, even with a link asked for
    plain.sidechainButton = true;
    auto& withIcon = group.boolean("iconic", "ICONIC");
    withIcon.icon = quorin::icons::doubler_svg;
    withIcon.sidechainButton = true;
    auto& momentary = group.boolean("held", "held"); // an icon, but no manager for a momentary switch
    momentary.momentary = true;
    momentary.icon = quorin::icons::detune_svg;
    momentary.subPanel = true;
    auto& cell = group.boolean("cell", "CELL");
    cell.bypass = true;
    cell.icon = quorin::icons::magnet_svg;
    auto& onKnob = group.boolean("levelOn", "Level On");
    onKnob.bypass = true;
    onKnob.position = 0;
    onKnob.subPanel = true; // means nothing on a knob's switch
    onKnob.icon = quorin::icons::wow_svg;

    auto processor = processorFor(group);
    juce::Component parent;
    quorin::HeldGestures gestures;
    quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor->state, gestures, &parent, {});

    // The buttons are plain, iconic, held and the cell module; the on/off buttons are the cell's
    // switch and the knob's; the managers are for iconic, the cell and the knob. The knob's switch
    // stays out of components, so 1 knob + 4 buttons = 5.
    ASSERT_EQ(gui.buttons.size(), 4);
    ASSERT_EQ(gui.bypassButtons.size(), 2);
    ASSERT_EQ(gui.tabButtonManagers.size(), 3);
    // One attachment per boolean record, the cell's bound to its switch rather than its module.
    EXPECT_EQ(gui.buttonAttachments.size(), 5);
    EXPECT_EQ(gui.components.size(), 5u);

    auto& plainButton = *gui.buttons[0];
    EXPECT_TRUE(is<quorin::SwitchButton>(&plainButton));
    EXPECT_TRUE(plainButton.getClickingTogglesState());
    EXPECT_EQ(plainButton.getNumChildComponents(), 0);
    EXPECT_EQ(buttonType(plainButton), -1);

    auto& iconic = *gui.buttons[1];
    EXPECT_EQ(gui.tabButtonManagers[0]->getModule(), &iconic);
    EXPECT_NE(gui.tabButtonManagers[0]->getSidechainButton(), nullptr);
    // The manager adds a link and two icons and no switch, so three children.
    EXPECT_EQ(iconic.getNumChildComponents(), 3);

    auto& held = *gui.buttons[2];
    EXPECT_TRUE((is<afw::gui::MomentaryButton<juce::TextButton>>(&held)));
    EXPECT_FALSE(held.getClickingTogglesState());
    EXPECT_EQ(held.getNumChildComponents(), 0);
    EXPECT_TRUE(flag(held, quorin::sSubPanelIdentifier));
    EXPECT_EQ(gui.findTabButtonManager(held), nullptr);

    // The module cell: only its switch moves the parameter.
    auto& module = *gui.buttons[3];
    auto& cellSwitch = *gui.bypassButtons[0];
    EXPECT_EQ(module.getButtonText(), "CELL");
    EXPECT_EQ(cellSwitch.getName(), "CELL");
    module.setToggleState(true, juce::sendNotificationSync);
    // Toggling the module leaves the parameter at 0; only the switch writes it.
    EXPECT_EQ(processor->state.getParameter("cell")->getValue(), 0.0f);
    cellSwitch.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(processor->state.getParameter("cell")->getValue(), 1.0f);
    EXPECT_FALSE(flag(module, quorin::sMutedIdentifier));

    // The knob's switch: a child of the knob only, no "SubPanel".
    auto& knobSwitch = *gui.bypassButtons[1];
    EXPECT_EQ(knobSwitch.getParentComponent(), gui.sliders[0]);
    EXPECT_FALSE(knobSwitch.getProperties().contains(quorin::sSubPanelIdentifier));
    EXPECT_EQ(knobSwitch.getName(), "Level On");
    EXPECT_EQ(std::count(gui.components.begin(), gui.components.end(), &knobSwitch), 0);
    EXPECT_TRUE(gui.findTabButtonManager(*gui.sliders[0])->mHideIconOnHover);

    // The momentary switch is on only while held; a shift-press latches it.
    auto& heldComponent = static_cast<juce::Component&>(held);
    // A left press turns the parameter on, and releasing turns it off again.
    heldComponent.mouseDown(test::makeMouseEvent(held, {5.0f, 5.0f}, {juce::ModifierKeys::leftButtonModifier}));
    EXPECT_EQ(processor->state.getParameter("held")->getValue(), 1.0f);
    heldComponent.mouseUp(test::makeMouseEvent(held, {5.0f, 5.0f}));
    EXPECT_EQ(processor->state.getParameter("held")->getValue(), 0.0f);
}

TEST(DescriptorGuiTest, AKnobSwitchNamingAKnobThatIsNotThereIsLeftOut)
{
    TestGroup group;
    group.slider("level", "level");
    auto& stray = group.boolean("strayOn", "Stray On");
    stray.bypass = true;
    // Position 3 names a fourth knob, which this one-knob group does not have.
    stray.position = 3;

    auto processor = processorFor(group);
    juce::Component parent;
    quorin::HeldGestures gestures;
    quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor->state, gestures, &parent, {});
    EXPECT_TRUE(gui.bypassButtons.isEmpty());
    EXPECT_TRUE(gui.tabButtonManagers.isEmpty());
    EXPECT_TRUE(gui.buttonAttachments.isEmpty());
    // Only the knob reaches the parent; the stray switch makes no button, manager or attachment.
    EXPECT_EQ(parent.getNumChildComponents(), 1);
}

TEST(DescriptorGuiTest, ValuesTheHostDoesNotAutomateLiveInTheNonAudioChild)
{
    TestGroup group;
    // Each value record gives an id, a label and a default.
    group.boolValues.push_back({"showGrid", "grid", true});
    group.boolValues.push_back({"compact", "compact", true});
    group.intValues.push_back({"zoom", "zoom", 3});

    test::TestProcessor processor{juce::AudioProcessorValueTreeState::ParameterLayout{}};
    // A stored value stays; an absent one gets its default.
    processor.state.state.getOrCreateChildWithName("NonAudioParameters", nullptr)
        .setProperty("compact", false, nullptr);
    juce::Component parent;
    quorin::HeldGestures gestures;
    quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor.state, gestures, &parent, {});
    auto values = processor.state.state.getChildWithName("NonAudioParameters");

    ASSERT_EQ(gui.toggles.size(), 2);
    EXPECT_EQ(gui.booleanManagers.size(), 2);
    EXPECT_EQ(gui.valueManagers.size(), 1);
    // Only the two bool values get a component; the int value has a manager but no control.
    EXPECT_EQ(gui.components.size(), 2u);
    EXPECT_EQ(values["showGrid"], juce::var(true));
    EXPECT_EQ(values["compact"], juce::var(false));
    EXPECT_EQ(values["zoom"], juce::var(3));

    EXPECT_TRUE(gui.toggles[0]->getToggleState());
    EXPECT_FALSE(gui.toggles[1]->getToggleState());
    EXPECT_EQ(gui.toggles[0]->getButtonText(), "grid");
    // The toggles are the parent's only children, in record order.
    EXPECT_EQ(parent.getChildComponent(1), gui.toggles[1]);

    // A click stores the toggle's state.
    gui.toggles[1]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(values["compact"], juce::var(true));
}

TEST(DescriptorGuiTest, AnIdSuffixBindsEveryControlToTheSuffixedIdsAndChangesNoText)
{
    TestGroup group;
    group.slider("gain", "gain");
    group.boolean("on", "ON");
    ComboBoxDescriptor choice;
    choice.id = "mode";
    choice.name = "mode";
    choice.choices = {"a", "b"};
    group.comboBoxes.push_back(choice);
    group.boolValues.push_back({"flag", "flag", false});

    auto processor = processorFor(group, "0"); // the layout's ids end in "0"
    ASSERT_NE(processor->state.getParameter("gain0"), nullptr);
    juce::Component parent;
    quorin::HeldGestures gestures;
    // The same suffix given to the gui makes it look up gain0, on0, mode0 and flag0.
    quorin::ProcessorDescriptorGui<TestGroup> gui(group, processor->state, gestures, &parent, "0");

    processor->state.getParameter("gain0")->setValueNotifyingHost(0.3f);
    processor->state.getParameter("on0")->setValueNotifyingHost(1.0f);
    processor->state.getParameter("mode0")->setValueNotifyingHost(1.0f);
    EXPECT_NEAR(gui.sliders[0]->getValue(), 0.3, 1.0e-4);
    EXPECT_TRUE(gui.buttons[0]->getToggleState());
    // Normalised 1.0 over two choices is index 1, item id 2.
    EXPECT_EQ(gui.comboBoxes[0]->getSelectedId(), 2);
    EXPECT_TRUE(processor->state.state.getChildWithName("NonAudioParameters").hasProperty("flag0"));

    // Names and captions keep the records' text without the suffix, and the group's own ids stay
    // as they were.
    EXPECT_EQ(gui.sliders[0]->getName(), "gain");
    EXPECT_EQ(gui.buttons[0]->getButtonText(), "ON");
    EXPECT_EQ(gui.comboBoxes[0]->getName(), "mode");
    EXPECT_EQ(group.sliders[0].id, "gain");
}
} // namespace
