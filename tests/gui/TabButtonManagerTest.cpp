/*
 * Tests the manager that decorates a module component with child icons, an optional link button
 * and the bypass button, lays them out, and updates their visibility from component properties.
 * DecoratedModule builds a module as the editor does and calls timerCallback directly through
 * tick, so each visibility rule is checked without waiting for a timer. Properties such as
 * hovered, selected tab, highlighted and draw digits are set by hand, then a tick or a bypass
 * toggle shows how the manager reacts; the muted flag follows the bypass state. The layout cases
 * check pixel positions for an 85 by 42 module and that small sizes produce no negative heights.
 */
#include "gui/TabButtonManager.h"
#include "gui/BypassButton.h"
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/MomentaryButton.h"
#include "gui/QuorinSlider.h"
#include "gui/SidechainButton.h"
#include "support/ComponentFlags.h"
#include "support/ComponentImages.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using test::flag;
using test::isColour;
using test::setProperty;
namespace colours = quorin::colours;

// A mid-bar module as the editor builds it: the module, its bypass button and its manager, which
// the owner destroys after the module and the bypass.
template<typename Module>
struct DecoratedModule
{
    // The bypass starts on, without notification, before the manager exists, so the manager starts
    // from an unmuted module. A module without a bypass passes null. Bounds are set last, and the
    // layout checks rely on that resize.
    DecoratedModule(const juce::String& name, bool withBypass, bool withSidechain, const char* icon)
    {
        module = std::make_unique<Module>();
        module->setName(name);
        if (withBypass)
        {
            bypass = quorin::BypassButton::createDrawableButton(name);
            bypass->setToggleState(true, juce::dontSendNotification); // the module runs
        }
        manager = std::make_unique<quorin::TabButtonManager>(bypass.get(), module.get(), icon, withSidechain);
        module->setBounds(0, 0, 85, 42);
    }

    // The module and the bypass go before the manager, so the manager must survive its components
    // being destroyed first.
    ~DecoratedModule()
    {
        module.reset();
        bypass.reset();
        manager.reset();
    }

    // Indexes follow the order the manager adds its pieces. With a link, 0 is the link, 1 and 2
    // are the active and muted icons, and the bypass comes last. Without a link the icons are 0
    // and 1.
    juce::Component& child(int index) { return *module->getChildComponent(index); }
    juce::Drawable& icon(int index) { return dynamic_cast<juce::Drawable&>(child(index)); }
    // Calls the timer's callback directly, so each check sees exactly one update.
    void tick() { manager->timerCallback(); }

    std::unique_ptr<Module> module;
    std::unique_ptr<juce::DrawableButton> bypass;
    std::unique_ptr<quorin::TabButtonManager> manager;
};

using KnobModule = DecoratedModule<quorin::QuorinSlider>;
using ButtonModule = DecoratedModule<juce::TextButton>;

TEST(TabButtonManagerTest, PiecesSitAtTheChildIndexesTheEditorLooksFor)
{
    KnobModule knob("WOW", true, true, BinaryData::wow_svg);
    // A knob with a bypass and a link has four children; a button module without a link has three,
    // with the bypass at index 2.
    ASSERT_EQ(knob.module->getNumChildComponents(), 4);
    EXPECT_NE(dynamic_cast<juce::DrawableButton*>(&knob.child(0)), nullptr);
    EXPECT_NE(dynamic_cast<juce::Drawable*>(&knob.child(1)), nullptr);
    EXPECT_NE(dynamic_cast<juce::Drawable*>(&knob.child(2)), nullptr);
    EXPECT_EQ(&knob.child(3), knob.bypass.get());

    ButtonModule doubler("DETUNE", true, false, BinaryData::detune_svg);
    ASSERT_EQ(doubler.module->getNumChildComponents(), 3);
    EXPECT_EQ(&doubler.child(2), doubler.bypass.get());
}

TEST(TabButtonManagerTest, IconsAreTheArtInTheActiveAndMutedColours)
{
    KnobModule knob("HISS", true, false, BinaryData::hiss_svg); // no link: the icons are children 0 and 1
    // The muted icon starts hidden, so it is made visible before it is painted.
    const auto active = test::paintToImage(knob.icon(0));
    knob.icon(1).setVisible(true);
    const auto muted = test::paintToImage(knob.icon(1));

    EXPECT_TRUE(isColour(test::mostOpaqueColourIn(active, active.getBounds()).withAlpha(1.0f), colours::slider_icon));
    EXPECT_TRUE(
        isColour(test::mostOpaqueColourIn(muted, muted.getBounds()).withAlpha(1.0f), colours::slider_disabled_icon));
}

TEST(TabButtonManagerTest, WhiteArtIsRecolouredInstead)
{
    static const char whiteArt[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="12"
        viewBox="0 0 16 12"><rect x="0" y="0" width="16" height="12" fill="#ffffff"/></svg>)";
    ButtonModule module("X", false, false, whiteArt);
    module.icon(0).setVisible(true);
    module.icon(1).setVisible(true);

    // Pure white art is recoloured into the active and muted colours rather than being drawn
    // white.
    EXPECT_TRUE(isColour(test::paintToImage(module.icon(0)).getPixelAt(5, 5), colours::slider_icon));
    EXPECT_TRUE(isColour(test::paintToImage(module.icon(1)).getPixelAt(5, 5), colours::slider_disabled_icon));
}

TEST(TabButtonManagerTest, SwitchingTheModuleOffMutesItUnlessItsTabIsShown)
{
    // With a link present, child 1 is the active icon and child 2 the muted one.
    KnobModule knob("SHAKE", true, true, BinaryData::shake_svg);
    EXPECT_FALSE(flag(*knob.module, quorin::sMutedIdentifier));
    EXPECT_TRUE(knob.icon(1).isVisible());
    EXPECT_FALSE(knob.icon(2).isVisible());

    // What a click, or an attachment following its parameter, does.
    knob.bypass->setToggleState(false, juce::sendNotification);
    EXPECT_TRUE(flag(*knob.module, quorin::sMutedIdentifier));
    EXPECT_FALSE(knob.icon(1).isVisible());
    EXPECT_TRUE(knob.icon(2).isVisible());

    // With the module's tab selected, a tick shows the active icon even though the module is off.
    setProperty(*knob.module, quorin::sSelectedTab, true);
    knob.tick();
    EXPECT_TRUE(knob.icon(1).isVisible());
    EXPECT_FALSE(knob.icon(2).isVisible());

    setProperty(*knob.module, quorin::sSelectedTab, false);
    // Turning the bypass back on clears the muted flag and shows the active icon at once, with no
    // tick needed.
    knob.bypass->setToggleState(true, juce::sendNotification);
    EXPECT_FALSE(flag(*knob.module, quorin::sMutedIdentifier));
    EXPECT_TRUE(knob.icon(1).isVisible());
}

TEST(TabButtonManagerTest, SmallButtonsShowWhileHoveredOrSelectedAndAHighlightedLinkStays)
{
    KnobModule knob("WOW", true, true, BinaryData::wow_svg);
    auto& link = dynamic_cast<juce::Button&>(knob.child(0));

    // With nothing hovered or selected, a tick hides both the bypass and the link.
    knob.tick();
    EXPECT_FALSE(knob.bypass->isVisible());
    EXPECT_FALSE(link.isVisible());

    // The pointer over one of the module's children counts.
    setProperty(*knob.bypass, quorin::sHoveredIdentifier, true);
    knob.tick();
    EXPECT_TRUE(knob.bypass->isVisible());
    EXPECT_TRUE(link.isVisible());

    setProperty(*knob.bypass, quorin::sHoveredIdentifier, false);
    setProperty(*knob.module, quorin::sSelectedTab, true);
    knob.tick();
    EXPECT_TRUE(knob.bypass->isVisible());
    EXPECT_TRUE(link.isVisible());

    setProperty(*knob.module, quorin::sSelectedTab, false);
    // A highlighted link is toggled on and stays visible on its own, while the bypass hides
    // because nothing is hovered or selected.
    setProperty(link, quorin::sHighlightedIdentifier, true);
    knob.tick();
    EXPECT_TRUE(link.getToggleState());
    EXPECT_TRUE(link.isVisible());
    EXPECT_FALSE(knob.bypass->isVisible());
}

TEST(TabButtonManagerTest, ALinkThatShouldNotBeHighlightedKeepsItsOwnState)
{
    ButtonModule detune("DETUNE", true, true, BinaryData::detune_svg);
    auto& link = dynamic_cast<juce::Button&>(detune.child(0));
    // With shouldBeHighlighted false, a tick leaves the link's toggle state to its own parameter
    // instead of deriving it from the highlighted property.
    setProperty(link, quorin::sShouldBeHighlightedIdentifier, false);
    setProperty(link, quorin::sHighlightedIdentifier, false);

    link.setToggleState(true, juce::dontSendNotification); // its own parameter says on
    detune.tick();
    EXPECT_TRUE(link.getToggleState());
    EXPECT_TRUE(link.isVisible());
}

TEST(TabButtonManagerTest, KnobIconGivesWayToDigitsAndTypingButAModuleButtonsNeverHidesForHover)
{
    KnobModule knob("HARM", true, true, BinaryData::harm_svg);
    // With this flag set, the knob hides both icons while it is hovered and while draw digits is
    // false, that is, while the user is typing.
    knob.manager->mHideIconOnHover = true;
    const auto anyIconVisible = [](auto& m) { return m.icon(1).isVisible() || m.icon(2).isVisible(); };

    setProperty(*knob.module, quorin::sHoveredIdentifier, true);
    knob.tick();
    EXPECT_FALSE(anyIconVisible(knob));

    setProperty(*knob.module, quorin::sHoveredIdentifier, false);
    knob.tick();
    EXPECT_TRUE(anyIconVisible(knob));

    setProperty(*knob.module, quorin::sDrawDigitsIdentifier, false);
    knob.tick();
    EXPECT_FALSE(anyIconVisible(knob));

    // Back in its muted colour once typing ends.
    knob.bypass->setToggleState(false, juce::sendNotification);
    setProperty(*knob.module, quorin::sDrawDigitsIdentifier, true);
    knob.tick();
    EXPECT_TRUE(knob.icon(2).isVisible());

    // A button module with no link keeps icon 0 visible while hovered.
    ButtonModule doubler("DOUBLER", false, false, BinaryData::doubler_svg);
    setProperty(*doubler.module, quorin::sHoveredIdentifier, true);
    doubler.tick();
    EXPECT_TRUE(doubler.icon(0).isVisible());
}

TEST(TabButtonManagerTest, MomentaryBypassIsAlwaysVisibleBesideTheIconAndNeverMutes)
{
    // Built by hand because DecoratedModule always uses a DrawableButton as the bypass.
    auto module = std::make_unique<juce::TextButton>();
    module->setName("DETUNE");
    auto momentary = std::make_unique<afw::gui::MomentaryButton<juce::TextButton>>();
    auto manager =
        std::make_unique<quorin::TabButtonManager>(momentary.get(), module.get(), BinaryData::detune_svg, true);
    // In momentary mode the bypass stays visible without any hover, and toggling it on and off
    // never sets the muted flag.
    manager->setBypassIsMomentary(true);
    module->setBounds(0, 0, 85, 42);
    manager->timerCallback();

    EXPECT_TRUE(momentary->isVisible());
    EXPECT_FALSE(flag(*module, quorin::sMutedIdentifier));
    momentary->setToggleState(true, juce::sendNotification);
    momentary->setToggleState(false, juce::sendNotification);
    EXPECT_FALSE(flag(*module, quorin::sMutedIdentifier));

    // The icon's size, starting 2 px inside its right edge and 2 px above it.
    const auto& iconDrawable = dynamic_cast<juce::Drawable&>(*module->getChildComponent(1));
    // The icon's bounds within the module are its art bounds mapped through its transform; the
    // bypass's position and height are checked against them.
    const auto icon = iconDrawable.getDrawableBounds().transformedBy(iconDrawable.getTransform());
    EXPECT_EQ(momentary->getX(), juce::roundToInt(icon.getRight() - 2.0f));
    EXPECT_EQ(momentary->getY(), juce::roundToInt(icon.getY() - 2.0f));
    EXPECT_EQ(momentary->getHeight(), juce::roundToInt(icon.getHeight()));

    // Same destruction order as DecoratedModule: the components first, then the manager.
    module.reset();
    momentary.reset();
    manager.reset();
}

//==============================================================================
TEST(TabButtonManagerLayoutTest, NamedKnobOfEightyFiveByFortyTwo)
{
    KnobModule knob("WOW", true, true, BinaryData::wow_svg);
    const auto artBounds = knob.icon(1).getDrawableBounds();
    // The icon is scaled to 12 px high, so it is 12 × aspect wide. Centred in the 73 px box, x = 6
    // + (73 − 12 × aspect) / 2, and y = 17 + (14 − 12) / 2 = 18.
    const auto aspect = artBounds.getWidth() / artBounds.getHeight();

    // Icon box (6, 17, 73, 14): the icon 12 px high, centred in it.
    const auto icon = artBounds.getTopLeft().transformedBy(knob.icon(1).getTransform());
    EXPECT_NEAR(icon.getY(), 18.0f, 0.01f);
    EXPECT_NEAR(icon.getX(), 6.0f + (73.0f - 12.0f * aspect) / 2.0f, 0.01f);
    // mat11 is the x scale. Multiplied by the art's height it gives 12 only when the icon is
    // scaled evenly in both directions.
    EXPECT_NEAR(knob.icon(1).getTransform().mat11 * artBounds.getHeight(), 12.0f, 0.01f);

    EXPECT_EQ(knob.bypass->getBounds(), juce::Rectangle<int>(4, 3, 8, 8));

    // The link is 7 px high, with its width taken from its ratio, centred in a 17 px column and
    // shifted one pixel left, at y 26.
    const auto linkWidth = static_cast<int>(7.0f / quorin::SidechainButton::heightToWidthRatio);
    EXPECT_EQ(knob.child(0).getBounds(), juce::Rectangle<int>((17 - linkWidth) / 2 - 1, 26, linkWidth, 7));
}

TEST(TabButtonManagerLayoutTest, ModuleButtonIconSitsTwoPixelsHigherAndAnUnnamedOneSpreads)
{
    ButtonModule named("DOUBLER", true, false, BinaryData::doubler_svg);
    ButtonModule unnamed("", true, false, BinaryData::doubler_svg);
    const auto artBounds = named.icon(0).getDrawableBounds();
    // Both modules use the same art, so their mapped origins compare directly. For the named
    // button, y = 20 + (15 − 12) / 2 − 2 = 19.5.
    const auto origin = [&](ButtonModule& m) { return artBounds.getTopLeft().transformedBy(m.icon(0).getTransform()); };

    // Named: icon box (6, 20, 73, 15), 12 px high, 2 px above centre.
    EXPECT_NEAR(origin(named).getY(), 20.0f + 1.5f - 2.0f, 0.01f);
    EXPECT_EQ(named.bypass->getBounds(), juce::Rectangle<int>(4, 3, 8, 8));

    // Unnamed: the box spreads over caption row and bottom strip, half a pixel further right, and
    // the bypass moves a pixel left.
    EXPECT_LT(origin(unnamed).getY(), origin(named).getY());
    EXPECT_NEAR(origin(unnamed).getX(), origin(named).getX() + 0.5f, 0.01f);
    // Without a name the bypass sits at x 3 instead of 4.
    EXPECT_EQ(unnamed.bypass->getBounds(), juce::Rectangle<int>(3, 3, 8, 8));
}

TEST(TabButtonManagerLayoutTest, ModulesTooSmallForTheirPiecesLayOutWithoutNegativeSizes)
{
    // An empty module, a tiny one, and one that is full width but only 12 px high.
    for (const auto size : {juce::Point<int>{0, 0}, juce::Point<int>{5, 3}, juce::Point<int>{85, 12}})
    {
        SCOPED_TRACE(size.toString());
        KnobModule knob("WOW", true, true, BinaryData::wow_svg);
        knob.module->setSize(size.x, size.y);
        // Whatever the size, every child's height must stay at zero or above.
        for (auto* child : knob.module->getChildren())
            EXPECT_GE(child->getHeight(), 0);
    }
}

TEST(TabButtonManagerTest, ManagerWithoutIconOrBypassDoesNothingButWatch)
{
    juce::ComboBox oversampling("oversampling");
    // With no bypass, no icon and no link, timerCallback and showIcon must run without adding
    // anything or touching absent pieces.
    quorin::TabButtonManager manager(nullptr, &oversampling, nullptr, false);
    oversampling.setBounds(0, 0, 85, 42);
    manager.timerCallback();
    manager.showIcon();
    EXPECT_EQ(oversampling.getNumChildComponents(), 1); // only the combo box's own label
}
} // namespace
