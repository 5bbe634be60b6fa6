/*
 * Checks the six tab pages that the editor builds over the processor's parameter state, each built
 * on one fixture processor and laid out at 525 x 169 before every test. The tables below give, in
 * the order each page's builder keeps its components, what each control must be: bound id,
 * caption, suffix, greyout, box and, for switches, button type. `expectContents` first writes a
 * distinct value into every bound parameter and then reads it back through the controls, so a
 * control bound to the wrong parameter fails. The other tests cover colour marks, sync pairs that
 * swap visibility with their switch parameter, resonance knobs enabled by their band's gain,
 * relayout at odd sizes, and a painted snapshot.
 */
#include "editor/TabPanels.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/QuorinTabSlider.h"
#include "gui/SyncSwitch.h"
#include "plugin/PluginProcessor.h"
#include "support/ComponentImages.h"
#include "support/MouseEvents.h"
#include "support/PluginParameterLayout.h"
#include "support/TemporaryDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

namespace
{
using Box = juce::Rectangle<int>;

// One control of a page as it must come out: what it is, what it is bound to, where it sits at the
// design size (525 x 169) and how it is captioned and drawn.
struct Knob
{
    // Looked up in the processor's parameter tree by `parameter()`, so it must match the parameter
    // id exactly, spelling included, as it stands.
    const char* id;
    const char* caption;
    const char* suffix;
    // Compared with the control's greyout property; knobs without greyout carry -1.0 in
    // `greyoutValue`, and that is compared too.
    bool greyout;
    double greyoutValue;
    juce::Point<int> at; // top-left corner; every knob is 71 x 51
};

// A toggle button: its full bounds and the integer stored under the button type property must
// equal `box` and `buttonType`.
struct Switch
{
    const char* id;
    const char* caption;
    Box box;
    int buttonType;
};

using Control = std::variant<Knob, Switch>;

// Entry i is checked against component i of the page, so a reordering in either the table or the
// builder fails the test.
const std::vector<Control> mainTabControls = {
    Knob{"input", "input", " db", true, 0.0, {45, 19}},           Knob{"mix", "mix", " %", true, 0.0, {227, 19}},
    Knob{"output", "output", " db", true, 0.0, {409, 19}},        Knob{"color", "color", " %", true, 0.0, {45, 99}},
    Knob{"saturation", "saturation", " %", true, 0.0, {165, 99}}, Knob{"pull", "pull", " %", true, 0.0, {285, 99}},
    Knob{"speed", "speed", " %", true, 0.0, {405, 99}},
};

const std::vector<Control> phaserTabControls = {
    Knob{"phaserFreq", "freq", " %", true, 0.0, {45, 19}},
    Knob{"phaserFeedback", "feedback", " %", true, 0.0, {227, 19}},
    Knob{"phaserRes", "attraction", " %", true, 0.0, {409, 19}},
    Knob{"phaserRate", "lfo rate", " hz", false, -1.0, {45, 99}},
    Knob{"phaserDepth", "lfo depth", " %", true, 0.0, {227, 99}},
    Knob{"phaserWidth", "width", " %", true, 0.0, {409, 99}},
};

// Each free time knob and its Sync knob share one position, and the 12 x 10 sync switch sits on
// that position's top-left corner; only one knob of the pair is shown at a time.
const std::vector<Control> sidechainTabControls = {
    Knob{"phaseSC", "phaser", " %", true, 0.0, {226, 19}},
    Knob{"resSC", "resonator", " %", true, 0.0, {292, 19}},
    Knob{"satSC", "saturation", " %", true, 0.0, {388, 19}},
    Knob{"harmSC", "harm", " %", true, 0.0, {454, 19}},
    Knob{"wowSC", "wow", " %", true, 0.0, {196, 99}},
    Knob{"flutterSC", "shake", " %", true, 0.0, {262, 99}},
    Knob{"hissSC", "hiss", " %", true, 0.0, {358, 99}},
    Knob{"squealSC", "squeal", " %", true, 0.0, {424, 99}},
    Knob{"hpfSC", "hp", " hz", false, -1.0, {21, 99}},
    Knob{"lpfSC", "lp", " hz", false, -1.0, {108, 99}},
    Knob{"gainSC", "gain", " db", true, 0.0, {0, 19}},
    Knob{"attackSC", "attack", " ", false, -1.0, {73, 19}},
    Knob{"releaseSC", "release", " ", false, -1.0, {146, 19}},
    Knob{"attackSCSync", "attack", " ", false, -1.0, {73, 19}},
    Knob{"releaseSCSync", "release", " ", false, -1.0, {146, 19}},
    Switch{"sidechainAttackSyncSwitch", "sync", {73, 19, 12, 10}, 5},
    Switch{"sidechainReleaseSyncSwitch", "sync", {146, 19, 12, 10}, 5},
};

const std::vector<Control> detuneTabControls = {
    Knob{"downtime", "stop", " ", false, -1.0, {45, 19}},
    Knob{"downimeSync", "stop", " ", false, -1.0, {45, 19}},
    Knob{"uptime", "recover", " ", false, -1.0, {166, 19}},
    Knob{"uptimeSync", "recover", " ", false, -1.0, {166, 19}},
    Knob{"uptime2", "rewind", " ", false, -1.0, {287, 19}},
    Knob{"uptime2Sync", "rewind", " ", false, -1.0, {287, 19}},
    Knob{"vibratoRange", "vibrato", " %", true, 0.0, {408, 19}},
    Knob{"vibratoSpeed", "speed", " %", true, 0.0, {379, 99}},
    Switch{"detuneStopSync", "sync", {45, 19, 12, 10}, 5},
    Switch{"detuneRecoverSync", "sync", {166, 19, 12, 10}, 5},
    Switch{"detuneRewindSync", "sync", {287, 19, 12, 10}, 5},
    Switch{"freeze", "freeze", {75, 99, 71, 51}, 4},
    Switch{"tapeStop", "tape stop", {227, 99, 71, 51}, 4},
};

const std::vector<Control> sidechainDetuneTabControls = {
    Knob{"scbias", "bias", " db", true, 0.0, {25, 19}},
    Knob{"screlease2", "release", " ", false, -1.0, {153, 19}},
    Knob{"schpf", "hp", " hz", false, -1.0, {55, 99}},
    Knob{"sclpf", "lp", " hz", false, -1.0, {183, 99}},
    Knob{"scdowntime", "stop", " ", false, -1.0, {351, 19}},
    Knob{"scuptime", "recover", " ", false, -1.0, {288, 99}},
    Knob{"screwindtime", "rewind", " ", false, -1.0, {415, 99}},
    Knob{"scdownimeSync", "stop", " ", false, -1.0, {351, 19}},
    Knob{"scuptimeSync", "recover", " ", false, -1.0, {288, 99}},
    Knob{"scuptime2Sync", "rewind", " ", false, -1.0, {415, 99}},
    Switch{"sidechainStopSync", "sync", {351, 19, 12, 10}, 5},
    Switch{"sidechainRecoverSync", "sync", {288, 99, 12, 10}, 5},
    Switch{"sidechainRewindSync", "sync", {415, 99, 12, 10}, 5},
};

// Twelve knobs, res and gain for each of six bands: an even index is a band's res, an odd one its
// gain. Knob 5 traces to resoGain3 at (396, 19) with greyout at -48.0; knob 6 traces to resoRes4
// at (50, 99) without greyout.
const std::vector<Control> resonatorTabControls = []
{
    std::vector<Control> controls;
    const int xs[] = {20, 84, 176, 240, 332, 396, 50, 114, 206, 270, 362, 426};
    // Static, so the pointers that `toRawUTF8` hands to the table stay valid after the lambda
    // returns; with a local array they would point into freed strings.
    static const juce::StringArray ids{"resoRes1", "resoGain1", "resoRes2", "resoGain2", "resoRes3", "resoGain3",
                                       "resoRes4", "resoGain4", "resoRes5", "resoGain5", "resoRes6", "resoGain6"};
    for (int knob = 0; knob < 12; ++knob)
    {
        const bool gain = knob % 2 == 1;
        controls.push_back(Knob{ids[knob].toRawUTF8(),
                                gain ? "gain" : "res",
                                gain ? " " : " %",
                                gain,
                                gain ? -48.0 : -1.0,
                                {xs[knob], knob < 6 ? 19 : 99}});
    }
    return controls;
}();

// The six pages on the plug-in's own processor, laid out at the design size.
class TabPanelsTest : public ::testing::Test
{
protected:
    // The table positions are at the design size, so every page must be given it before any bounds
    // are compared.
    void SetUp() override
    {
        for (auto* page : pages())
            page->setSize(525, 169);
    }

    std::vector<juce::Component*> pages()
    {
        return {&main, &sidechain, &detune, &sidechainDetune, &phaser, &resonator};
    }

    // An unknown id records a failure that names it.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* found = processor.apvts.getParameter(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Takes a normalised value in 0..1, not the parameter's own units.
    void setParameter(const juce::String& id, float normalised) { parameter(id).setValueNotifyingHost(normalised); }

    void expectContents(const std::vector<juce::Component*>& components, const std::vector<Control>& expected)
    {
        // Checked first so that the loops below never index past either list.
        ASSERT_EQ(components.size(), expected.size());

        // A distinct value per control, so that a control bound to another control's parameter shows.
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // Knob i of n gets 0.05 + 0.9 * i / n, which is always within 0.05..0.95; with n = 7,
            // knob 3 gets about 0.436. Switches alternate, on for even i.
            if (const auto* knob = std::get_if<Knob>(&expected[i]))
                setParameter(knob->id, 0.05f + 0.9f * static_cast<float>(i) / static_cast<float>(expected.size()));
            else
                setParameter(std::get<Switch>(expected[i]).id, i % 2 == 0 ? 1.0f : 0.0f);
        }

        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            auto* control = components[i];
            const auto& properties = control->getProperties();

            if (const auto* knob = std::get_if<Knob>(&expected[i]))
            {
                SCOPED_TRACE(knob->id);
                // On a failed cast the ASSERT returns from `expectContents`, so the remaining
                // controls of this page go unchecked.
                auto* slider = dynamic_cast<quorin::QuorinTabSlider*>(control);
                ASSERT_NE(slider, nullptr);
                EXPECT_EQ(slider->getName(), knob->caption);
                EXPECT_EQ(slider->getTextValueSuffix(), knob->suffix);
                EXPECT_EQ(static_cast<bool>(properties[quorin::sSliderGreyoutIdentifier]), knob->greyout);
                EXPECT_EQ(static_cast<double>(properties[quorin::sSliderGreyoutValueIdentifier]), knob->greyoutValue);
                EXPECT_FALSE(properties.contains(quorin::sSubPanelIdentifier));
                EXPECT_EQ(slider->getBounds(), Box(knob->at.x, knob->at.y, 71, 51));

                auto& bound = parameter(knob->id);
                // Compared in the parameter's own units: the normalised value is converted back
                // through the parameter's range, to within 1e-3.
                EXPECT_NEAR(slider->getValue(), bound.convertFrom0to1(bound.getValue()), 1.0e-3);
            }
            else
            {
                const auto& expectedSwitch = std::get<Switch>(expected[i]);
                SCOPED_TRACE(expectedSwitch.id);
                auto* button = dynamic_cast<quorin::SwitchButton*>(control);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->getName(), expectedSwitch.caption);
                EXPECT_EQ(button->getButtonText(), expectedSwitch.caption);
                EXPECT_TRUE(button->getClickingTogglesState());
                EXPECT_EQ(static_cast<int>(properties[quorin::sButtonTypeIdentifier]), expectedSwitch.buttonType);
                EXPECT_EQ(button->getBounds(), expectedSwitch.box);
                // Matches the alternation written above: on for even i, off for odd.
                EXPECT_EQ(button->getToggleState(), i % 2 == 0);
            }

            // Every control must be a direct child of the same component as the first one, the
            // page itself.
            EXPECT_EQ(control->getParentComponent(), components.front()->getParentComponent());
        }
    }

    // What a page's builder made: its knobs and switches, each with its attachment, and nothing of
    // the other kinds it can make.
    struct Made
    {
        // Holds a reference to the builder's own list, so a `Made` must not outlive its page.
        const std::vector<juce::Component*>& components;
        int knobs, knobAttachments, switches, switchAttachments, others;
    };

    // A template because each page's builder is its own type; they only share these member names.
    // All seven other kinds of control and attachment are summed into `others`.
    template<typename Gui>
    static Made madeBy(const Gui& gui)
    {
        return {gui.components,
                gui.sliders.size(),
                gui.sliderAttachments.size(),
                gui.buttons.size(),
                gui.buttonAttachments.size(),
                gui.tabButtonManagers.size() + gui.bypassButtons.size() + gui.toggles.size() + gui.comboBoxes.size() +
                    gui.booleanManagers.size() + gui.valueManagers.size() + gui.comboBoxAttachments.size()};
    }

    test::TemporaryDataHome dataHome;
    Template01AudioProcessor processor;
    PresetManager presets{processor.apvts, "Vornalt 2", "Quorin Audio", "qvx"};
    quorin::HeldGestures gestures;
    MainTab main{processor.apvts, gestures};
    SidechainTab sidechain{processor.apvts, gestures, presets};
    DetuneTab detune{processor.apvts, gestures, presets};
    SidechainDetuneTab sidechainDetune{processor.apvts, gestures, presets};
    PhaserTab phaser{processor.apvts, gestures};
    ResonatorTab resonator{processor.apvts, gestures};
};

// The side-chain page, for one, must make 15 knobs and 2 switches, with one attachment each and
// nothing else.
TEST_F(TabPanelsTest, EveryPageHoldsItsControlsBoundCaptionedAndPlaced)
{
    struct Page
    {
        const char* name;
        Made made;
        const std::vector<Control>& controls;
    };
    const Page pages[] = {
        {"main", madeBy(main.mGui), mainTabControls},
        {"phaser", madeBy(phaser.mGui), phaserTabControls},
        {"side-chain", madeBy(sidechain.mGui), sidechainTabControls},
        {"detune", madeBy(detune.mGui), detuneTabControls},
        {"side-chain detune", madeBy(sidechainDetune.mGui), sidechainDetuneTabControls},
        {"resonator", madeBy(resonator.mGui), resonatorTabControls},
    };

    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.name);
        expectContents(page.made.components, page.controls);
        const auto knobs =
            static_cast<int>(std::count_if(page.controls.begin(), page.controls.end(),
                                           [](const Control& c) { return std::holds_alternative<Knob>(c); }));
        const auto switches = static_cast<int>(page.controls.size()) - knobs;
        EXPECT_EQ(page.made.knobs, knobs);
        EXPECT_EQ(page.made.knobAttachments, knobs);
        EXPECT_EQ(page.made.switches, switches);
        EXPECT_EQ(page.made.switchAttachments, switches);
        EXPECT_EQ(page.made.others, 0);
    }
}

TEST_F(TabPanelsTest, KnobsAreDrawnInTheirPagesColours)
{
    // Collects the indices, in the page's slider list, of the sliders whose alternative-colours
    // property is set.
    auto alternative = [](const auto& gui)
    {
        std::vector<int> marked;
        for (int knob = 0; knob < gui.sliders.size(); ++knob)
            if (gui.sliders[knob]->getProperties()[quorin::sAlternativeColorsIdentifier])
                marked.push_back(knob);
        return marked;
    };
    EXPECT_EQ(alternative(sidechain.mGui), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(alternative(detune.mGui), (std::vector<int>{6, 7}));
    EXPECT_EQ(alternative(sidechainDetune.mGui), (std::vector<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(alternative(main.mGui).empty());
    EXPECT_TRUE(alternative(phaser.mGui).empty());

    // Each resonator band in the colour of the equaliser node its comb follows.
    for (int knob = 0; knob < 12; ++knob)
        EXPECT_EQ(resonator.mGui.sliders[knob]->getProperties()[quorin::sNodeIdIdentifier],
                  juce::var(static_cast<double>(knob / 2)))
            << knob;
}

TEST_F(TabPanelsTest, SyncSwitchesShowOneKnobOfEachPairAndFollowTheirParameters)
{
    struct Pair
    {
        juce::Component& page;
        juce::Button& syncSwitch;
        const char* switchId;
        juce::Slider& free;
        juce::Slider& synced;
    };
    // Short names for the three builders, so that each pair fits on one row.
    const auto& s = sidechain.mGui;
    const auto& d = detune.mGui;
    const auto& c = sidechainDetune.mGui;
    const Pair pairs[] = {
        {sidechain, *s.buttons[0], "sidechainAttackSyncSwitch", *s.sliders[11], *s.sliders[13]},
        {sidechain, *s.buttons[1], "sidechainReleaseSyncSwitch", *s.sliders[12], *s.sliders[14]},
        {detune, *d.buttons[0], "detuneStopSync", *d.sliders[0], *d.sliders[1]},
        {detune, *d.buttons[1], "detuneRecoverSync", *d.sliders[2], *d.sliders[3]},
        {detune, *d.buttons[2], "detuneRewindSync", *d.sliders[4], *d.sliders[5]},
        {sidechainDetune, *c.buttons[0], "sidechainStopSync", *c.sliders[4], *c.sliders[7]},
        {sidechainDetune, *c.buttons[1], "sidechainRecoverSync", *c.sliders[5], *c.sliders[8]},
        {sidechainDetune, *c.buttons[2], "sidechainRewindSync", *c.sliders[6], *c.sliders[9]},
    };

    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.switchId);
        // Off by default: the free time shows; the switch lies in front of it, the metronome over
        // the pair's top-left corner.
        EXPECT_TRUE(pair.free.isVisible());
        EXPECT_FALSE(pair.synced.isVisible());
        EXPECT_EQ(pair.free.getBounds(), pair.synced.getBounds());
        // The switch must be the child right after the free knob, so that it is drawn in front of
        // it.
        EXPECT_EQ(pair.page.getIndexOfChildComponent(&pair.free) + 1,
                  pair.page.getIndexOfChildComponent(&pair.syncSwitch));

        // Automation or a preset flips the pair.
        setParameter(pair.switchId, 1.0f);
        EXPECT_TRUE(pair.synced.isVisible());
        EXPECT_FALSE(pair.free.isVisible());
        setParameter(pair.switchId, 0.0f);
        EXPECT_TRUE(pair.free.isVisible());
        EXPECT_FALSE(pair.synced.isVisible());
    }

    // A page built while a switch is on shows the synced knob from the start.
    setParameter("detuneRewindSync", 1.0f);
    // Only the rewind pair is switched on: its free knob (4) is hidden and its synced one (5)
    // shows, while the stop pair's free knob (0) is untouched.
    DetuneTab reopened(processor.apvts, gestures, presets);
    EXPECT_FALSE(reopened.mGui.sliders[4]->isVisible());
    EXPECT_TRUE(reopened.mGui.sliders[5]->isVisible());
    EXPECT_TRUE(reopened.mGui.sliders[0]->isVisible());
}

TEST_F(TabPanelsTest, AUsersClickOnASyncSwitchCarriesTheTimeAcrossAtTheHostTempo)
{
    // 750 matches a dotted quarter at 120 beats a minute counted in milliseconds: 500 per beat
    // times 1.5, so the synced knob must land on "1/4 d".
    processor.bpm = 120.0;
    auto& stopSync = *detune.mGui.buttons[0];
    auto& downtime = *detune.mGui.sliders[0];
    downtime.setValue(750.0, juce::sendNotificationSync);

    // Calling through Component reaches the button's own handlers by virtual dispatch, with no
    // real pointer on the screen.
    auto& asComponent = static_cast<juce::Component&>(stopSync);
    asComponent.mouseDown(test::clickOn(stopSync));
    asComponent.mouseUp(test::clickOn(stopSync));
    // Lets any asynchronous updates from the click run before the synced knob is read.
    test::deliverPendingMessages();

    EXPECT_TRUE(detune.mGui.sliders[1]->isVisible());
    EXPECT_EQ(detune.mGui.sliders[1]->getValue(), afw::parameters::sync_divisions::names.indexOf("1/4 d"));
}

TEST_F(TabPanelsTest, AResonanceKnobIsEnabledOnlyWhileItsBandsGainIsAboveOff)
{
    // Band 3 is index 2: its res knob is slider 4 and its gain slider 5, as for any band b at 2b
    // and 2b + 1.
    auto& gainOf3 = parameter("resoGain3");
    auto resonanceEnabled = [this]
    {
        std::vector<bool> enabled;
        for (int band = 0; band < 6; ++band)
            enabled.push_back(resonator.mGui.sliders[2 * band]->isEnabled());
        return enabled;
    };

    // Built on a state with band 3 off.
    gainOf3.setValueNotifyingHost(0.0f);
    // Built after the gain was set to the floor, so it checks the state at build time;
    // `resonanceEnabled` reads the fixture's page, built earlier, which must have followed the
    // change live.
    ResonatorTab page(processor.apvts, gestures);
    for (int band = 0; band < 6; ++band)
        EXPECT_EQ(page.mGui.sliders[2 * band]->isEnabled(), band != 2) << band;
    EXPECT_EQ(resonanceEnabled(), (std::vector<bool>{true, true, false, true, true, true}));

    // One step above the floor turns it on, the floor off again; from the host as from the knob.
    gainOf3.setValueNotifyingHost(gainOf3.convertTo0to1(-47.9f));
    EXPECT_TRUE(resonator.mGui.sliders[4]->isEnabled());
    // Setting the gain knob to -48 must write normalised 0 to the parameter, the same floor as
    // above.
    resonator.mGui.sliders[5]->setValue(-48.0, juce::sendNotificationSync);
    EXPECT_FALSE(resonator.mGui.sliders[4]->isEnabled());
    EXPECT_EQ(gainOf3.getValue(), 0.0f);

    // A resonance knob never decides anything; a disabled one still follows its parameter.
    resonator.mGui.sliders[4]->setValue(0.9, juce::sendNotificationSync);
    setParameter("resoRes3", 0.25f);
    EXPECT_NEAR(resonator.mGui.sliders[4]->getValue(), parameter("resoRes3").convertFrom0to1(0.25f), 1.0e-4);
    EXPECT_EQ(resonanceEnabled(), (std::vector<bool>{true, true, false, true, true, true}));
}

TEST_F(TabPanelsTest, LayoutsAreStableAndNeverGoNegative)
{
    for (auto* page : pages())
    {
        std::vector<Box> boxes;
        std::vector<juce::Component*> order;
        for (auto* child : page->getChildren())
        {
            boxes.push_back(child->getBounds());
            order.push_back(child);
        }

        // Laid out again at the same size: the same boxes in the same order.
        page->setSize(524, 169);
        page->setSize(525, 169);
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_EQ(page->getChildComponent(static_cast<int>(i)), order[i]);
            EXPECT_EQ(page->getChildComponent(static_cast<int>(i))->getBounds(), boxes[i]);
        }

        // Too low for its rows: both rows collapse onto y = 5; nothing gets a negative size.
        page->setSize(20, 8);
        for (auto* child : page->getChildren())
        {
            EXPECT_GE(child->getWidth(), 0);
            EXPECT_GE(child->getHeight(), 0);
            if (dynamic_cast<juce::Slider*>(child) != nullptr)
            {
                EXPECT_EQ(child->getBounds().getCentreY(), 5) << child->getName();
            }
        }
        // Restores the design size, so that the page is left as `SetUp` made it.
        page->setSize(525, 169);
    }
}

TEST_F(TabPanelsTest, PagesDrawTheirArtAndControls)
{
    // Clears any default look-and-feel left by an earlier test, so that the pages draw only with
    // the holder's.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    quorin::QuorinGeneralLookAndFeel lookAndFeel;
    juce::Component holder;
    holder.setLookAndFeel(&lookAndFeel);
    holder.setSize(525, 169 * 6);
    int row = 0;
    for (auto* page : pages())
    {
        holder.addAndMakeVisible(page);
        // The pages are stacked 169 pixels apart, so page n's top-left starts at y = 169 * n.
        page->setTopLeftPosition(0, 169 * row++);
    }
    // Passes the holder's look-and-feel down to the pages just added.
    holder.sendLookAndFeelChange();

    const auto image = test::paintToImage(holder);
    test::saveSnapshot(image, "tab-panels");

    // The main page has no art of its own; the others are opaque art.
    EXPECT_EQ(test::countDrawnPixels(image, {0, 0, 40, 15}), 0);
    // The top-left 40 x 15 of every page after the first must be fully drawn, all 600 pixels.
    for (int page = 1; page < 6; ++page)
        EXPECT_EQ(test::countDrawnPixels(image, {0, 169 * page, 40, 15}), 40 * 15) << page;

    // Detaches the fixture's pages and the local look-and-feel, so that neither is left pointing
    // at a local once the locals go.
    holder.removeAllChildren();
    holder.setLookAndFeel(nullptr);
}
} // namespace
