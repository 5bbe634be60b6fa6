/*
 * Checks the embedded resources and the identifiers the drawing code relies on. Each font blob
 * loads from memory as a Lato typeface of the expected style. Property identifiers built from
 * equal text reach the same NamedValueSet entry. Each icon in the table is plain zero-terminated
 * text and parses with a matching view box, width and height. Its art lies within that box and
 * contains the colour the code replaces. The mid-bar configuration's icons are parsed and
 * recoloured the same way. Each table is walked with SCOPED_TRACE so that a failure names its row.
 */
#include "gui/ComponentProperties.h"
#include "gui/EmbeddedFonts.h"
#include "gui/VectorArt.h"
#include "parameters/Config.h"
#include "parameters/Icons.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
struct EmbeddedFace
{
    // A reference to the BinaryData pointer itself, so the table reads that very pointer.
    const char* const& data;
    int size;
    const char* expectedStyle;
};

TEST(EmbeddedFontsTest, EveryRoleLoadsAsATypefaceOfTheFamily)
{
    const EmbeddedFace faces[] = {
        {BinaryData::small_ttf, BinaryData::small_ttfSize, "Regular"},
        {BinaryData::medium_ttf, BinaryData::medium_ttfSize, "Medium"},
        {BinaryData::large_ttf, BinaryData::large_ttfSize, "Semibold"},
        {BinaryData::book_ttf, BinaryData::book_ttfSize, "Regular"},
        {BinaryData::light_ttf, BinaryData::light_ttfSize, "Light"},
        {BinaryData::thin_ttf, BinaryData::thin_ttfSize, "Thin"},
        {BinaryData::hairline_ttf, BinaryData::hairline_ttfSize, "Hairline"},
    };

    for (const auto& face : faces)
    {
        SCOPED_TRACE(face.expectedStyle);
        // ASSERT ends the whole test at the first face that fails to load, rather than only
        // skipping that face.
        ASSERT_NE(face.data, nullptr);
        auto typeface = juce::Typeface::createSystemTypefaceFor(face.data, static_cast<size_t>(face.size));
        ASSERT_NE(typeface, nullptr);
        EXPECT_TRUE(typeface->getName().startsWith("Lato"));
        EXPECT_EQ(typeface->getStyle(), face.expectedStyle);
    }
}

TEST(ComponentPropertiesTest, IdentifiersOfEqualTextFindTheSameProperty)
{
    juce::NamedValueSet properties;
    // The identifier is built at run time from two pieces. Because juce::Identifier compares by
    // text, it still has to match the quorin constant.
    properties.set(juce::Identifier(juce::String("shouldBe") + "Highlighted"), false);
    properties.set(afw::parameters::TabManager::sSelectedTab, true);

    // Each default is the opposite of the stored value, so a lookup that missed the entry would
    // flip the result.
    EXPECT_FALSE(static_cast<bool>(properties.getWithDefault(quorin::sShouldBeHighlightedIdentifier, true)));
    EXPECT_TRUE(static_cast<bool>(properties.getWithDefault(quorin::sSelectedTab, false)));
}

//==============================================================================
// Every icon: its view box, and the colour that the code recolours (transparent when the code
// draws the art as it is).
struct Icon
{
    const char* name;
    // As in EmbeddedFace, a reference to the BinaryData pointer.
    const char* const& text;
    int size;
    float viewBoxWidth, viewBoxHeight;
    juce::Colour recoloured;
};

const juce::Colour moduleArt{0xFF231F20};

// Twenty icons. The module icons share one art colour, and the interface icons each have their
// own.
const Icon icons[] = {
    {"close", BinaryData::close_svg, BinaryData::close_svgSize, 6.119f, 6.282f, juce::Colour(0xFFFDE182)},
    {"toolbox", BinaryData::toolbox_svg, BinaryData::toolbox_svgSize, 48.0f, 48.0f, juce::Colours::black},
    {"on", BinaryData::on_svg, BinaryData::on_svgSize, 7.0f, 7.0f, juce::Colours::black},
    {"off", BinaryData::off_svg, BinaryData::off_svgSize, 7.0f, 7.0f, juce::Colours::black},
    {"switch_on", BinaryData::switch_on_svg, BinaryData::switch_on_svgSize, 20.486f, 9.41f, juce::Colour(0xFFDFC15E)},
    {"switch_off", BinaryData::switch_off_svg, BinaryData::switch_off_svgSize, 23.301f, 9.41f,
     juce::Colour(0xFFE5E5E5)},
    {"switch_seperator", BinaryData::switch_seperator_svg, BinaryData::switch_seperator_svgSize, 1.0f, 9.0f,
     juce::Colour(0xFF707070).withMultipliedAlpha(0.394f)},
    {"sync", BinaryData::sync_svg, BinaryData::sync_svgSize, 12.0f, 10.938f, juce::Colour(0xFFFE3366)},
    {"sidechain", BinaryData::sidechain_svg, BinaryData::sidechain_svgSize, 14.0f, 14.0f, moduleArt},
    {"doubler", BinaryData::doubler_svg, BinaryData::doubler_svgSize, 16.0f, 12.0f, moduleArt},
    {"detune", BinaryData::detune_svg, BinaryData::detune_svgSize, 16.0f, 12.0f, moduleArt},
    {"wow", BinaryData::wow_svg, BinaryData::wow_svgSize, 16.0f, 12.0f, moduleArt},
    {"shake", BinaryData::shake_svg, BinaryData::shake_svgSize, 16.0f, 12.0f, moduleArt},
    {"hiss", BinaryData::hiss_svg, BinaryData::hiss_svgSize, 16.0f, 12.0f, moduleArt},
    {"squeal", BinaryData::squeal_svg, BinaryData::squeal_svgSize, 16.0f, 12.0f, moduleArt},
    {"harm", BinaryData::harm_svg, BinaryData::harm_svgSize, 16.0f, 12.0f, moduleArt},
    {"magnet", BinaryData::magnet_svg, BinaryData::magnet_svgSize, 16.0f, 12.0f, moduleArt},
    {"resonator", BinaryData::resonator_svg, BinaryData::resonator_svgSize, 16.0f, 12.0f, moduleArt},
    {"phaser", BinaryData::phaser_svg, BinaryData::phaser_svgSize, 16.0f, 12.0f, moduleArt},
    {"oversampling", BinaryData::oversampling_svg, BinaryData::oversampling_svgSize, 16.0f, 12.0f, moduleArt},
};

TEST(EmbeddedIconsTest, EveryIconParsesWithItsViewBoxAndTheColourItIsRecolouredFrom)
{
    for (const auto& icon : icons)
    {
        SCOPED_TRACE(icon.name);
        ASSERT_NE(icon.text, nullptr);
        // A length equal to the stated size means the text has no zero byte before its end.
        EXPECT_EQ(std::strlen(icon.text), static_cast<size_t>(icon.size)); // zero-terminated plain text

        const auto svg = quorin::vector_art::parse(icon.text);
        ASSERT_NE(svg, nullptr);
        EXPECT_EQ(svg->getStringAttribute("viewBox"),
                  "0 0 " + juce::String(icon.viewBoxWidth) + " " + juce::String(icon.viewBoxHeight));
        // Width and height equal to the view box, so the drawing is in view-box units.
        EXPECT_FLOAT_EQ(static_cast<float>(svg->getDoubleAttribute("width")), icon.viewBoxWidth);
        EXPECT_FLOAT_EQ(static_cast<float>(svg->getDoubleAttribute("height")), icon.viewBoxHeight);

        auto drawable = quorin::vector_art::makeDrawable(*svg);
        ASSERT_NE(drawable, nullptr);

        // The art stays inside its view box and fills most of it.
        const auto bounds = drawable->getDrawableBounds();
        const juce::Rectangle<float> viewBox{icon.viewBoxWidth, icon.viewBoxHeight};
        EXPECT_TRUE(viewBox.expanded(0.01f).contains(bounds)) << bounds.toString();
        // The art must cover more than a quarter of the view-box area. For 16 by 12 art that is
        // 192 × 0.25 = 48 square units.
        EXPECT_GT(bounds.getWidth() * bounds.getHeight(), 0.5f * viewBox.getWidth() * viewBox.getHeight() * 0.5f);

        // replaceColour returns true only if some part of the drawing used that colour.
        EXPECT_TRUE(drawable->replaceColour(icon.recoloured, juce::Colours::red));
    }
}

TEST(EmbeddedIconsTest, ModuleSwitchesAndChoicesPointAtTheEmbeddedArt)
{
    using namespace quorin::ConfigurationDescriptor;
    std::vector<std::pair<juce::String, const char*>> iconsInUse;

    for (const auto& button : midBar.booleans)
        if (button.icon != nullptr)
            iconsInUse.emplace_back(button.id, button.icon);
    for (const auto& choice : midBar.comboBoxes)
        if (choice.icon != nullptr)
            iconsInUse.emplace_back(choice.id, choice.icon);

    // Only entries that carry an icon are counted, from the mid-bar booleans and combo boxes
    // together.
    EXPECT_EQ(iconsInUse.size(), 13u);

    for (const auto& [id, text] : iconsInUse)
    {
        SCOPED_TRACE(id.toStdString());
        auto drawable = quorin::vector_art::makeDrawable(text);
        ASSERT_NE(drawable, nullptr);
        EXPECT_TRUE(drawable->replaceColour(moduleArt, juce::Colours::red));
    }

    // Pointer equality: the icons table refers to the embedded array itself, not a copy of it.
    EXPECT_EQ(quorin::icons::wow_svg, BinaryData::wow_svg);
}
} // namespace
