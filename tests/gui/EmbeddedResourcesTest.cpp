#include "gui/ComponentProperties.h"
#include "gui/EmbeddedFonts.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct EmbeddedFace
{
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
    properties.set(juce::Identifier(juce::String("shouldBe") + "Highlighted"), false);
    properties.set(afw::parameters::TabManager::sSelectedTab, true);

    EXPECT_FALSE(static_cast<bool>(properties.getWithDefault(quorin::sShouldBeHighlightedIdentifier, true)));
    EXPECT_TRUE(static_cast<bool>(properties.getWithDefault(quorin::sSelectedTab, false)));
}
} // namespace
