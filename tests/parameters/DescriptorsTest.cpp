/*
 * These tests fix the default field values of the slider, switch, choice and value descriptor
 * records, and they check how those records behave when a vector of them grows and when one of
 * them is moved. A default slider covers 0 to 1 with a skew of 1. Its display text always keeps
 * one decimal, whatever length is asked for: 0.25 asked with length 8 gives "0.2", and 0.5 asked
 * with length 0 gives "0.5".
 */
#include "parameters/Descriptors.h"

#include <gtest/gtest.h>

namespace
{
using namespace afw::parameters;

TEST(Descriptors, DefaultSliderIsAPlainNormalisedTabKnob)
{
    const SliderDescriptor<float> slider;

    EXPECT_TRUE(slider.id.isEmpty());
    EXPECT_TRUE(slider.label.isEmpty());
    EXPECT_TRUE(slider.name.isEmpty());
    EXPECT_EQ(slider.range.start, 0.0f);
    EXPECT_EQ(slider.range.end, 1.0f);
    EXPECT_FLOAT_EQ(slider.range.interval, 0.0001f);
    EXPECT_EQ(slider.range.skew, 1.0f);
    EXPECT_EQ(slider.defaultValue, 0.0f);
    EXPECT_EQ(slider.displayParameters.valueToText(0.25f, 8), "0.2");
    EXPECT_EQ(slider.displayParameters.textToValue("0.25"), 0.25f);
    EXPECT_TRUE(slider.displayParameters.suffix.isEmpty());
    EXPECT_FALSE(slider.greyout);
    // The default greyout value of -1 lies outside the default 0 to 1 range.
    EXPECT_EQ(slider.greyoutValue, -1.0f);
    EXPECT_FALSE(slider.midBarSlider);
    EXPECT_FALSE(slider.subPanel);
}

TEST(Descriptors, DefaultSwitchIsAnOffToggleWithoutIcon)
{
    const BooleanDescriptor button;

    EXPECT_FALSE(button.defaultValue);
    EXPECT_FALSE(button.momentary);
    EXPECT_EQ(button.icon, nullptr);
    EXPECT_FALSE(button.bypass);
    EXPECT_FALSE(button.subPanel);
    EXPECT_FALSE(button.sidechainButton);
    // A position of -1 is the default for a switch that has not been given a slot.
    EXPECT_EQ(button.position, -1);
}

TEST(Descriptors, DefaultChoiceHasNoChoices)
{
    const ComboBoxDescriptor choice;

    EXPECT_TRUE(choice.choices.isEmpty());
    EXPECT_EQ(choice.defaultIndex, 0);
    EXPECT_TRUE(choice.header.isEmpty());
    EXPECT_FALSE(choice.showIcon);
    EXPECT_EQ(choice.icon, nullptr);

    const ValueDescriptor<int> value;
    EXPECT_EQ(value.defaultValue, 0);
    // A var-valued descriptor starts out void, not as zero or an empty string.
    EXPECT_TRUE(ValueDescriptor<juce::var>().defaultValue.isVoid());
}

TEST(Descriptors, GrowingAListAppendsDefaultRecords)
{
    std::vector<SliderDescriptor<float>> sliders(1);
    sliders[0].id = "first";
    // Resizing value-initialises the new elements, so they take the member defaults, and the
    // existing element keeps its id.
    sliders.resize(3);

    EXPECT_EQ(sliders[0].id, "first");
    EXPECT_TRUE(sliders[2].id.isEmpty());
    EXPECT_EQ(sliders[2].greyoutValue, -1.0f);
}

TEST(Descriptors, MovingARecordEmptiesItsTexts)
{
    SliderDescriptor<float> slider;
    slider.id = "mix";
    slider.label = "mix";
    slider.name = "Mix";
    slider.range = {-1.0f, 1.0f, 0.01f, 1.0f};
    slider.defaultValue = 0.5f;

    // The moved-from record is expected to have empty strings afterwards, so code that reuses it
    // cannot see the old id, label or name.
    const auto moved = std::move(slider);

    EXPECT_TRUE(slider.id.isEmpty());
    EXPECT_TRUE(slider.label.isEmpty());
    EXPECT_TRUE(slider.name.isEmpty());
    EXPECT_EQ(moved.id, "mix");
    EXPECT_EQ(moved.name, "Mix");
    EXPECT_EQ(moved.range.start, -1.0f);
    EXPECT_EQ(moved.defaultValue, 0.5f);
    // The display conversion functions move along with the record and still format values.
    EXPECT_EQ(moved.displayParameters.valueToText(0.5f, 0), "0.5");

    BooleanDescriptor button;
    button.id = "doubler";
    button.label = "DOUBLER";
    button.name = "Doubler";
    const auto movedButton = std::move(button);
    EXPECT_TRUE(button.id.isEmpty());
    EXPECT_TRUE(button.label.isEmpty());
    EXPECT_TRUE(button.name.isEmpty());
    EXPECT_EQ(movedButton.id, "doubler");

    ComboBoxDescriptor choice;
    choice.id = "oversampling";
    choice.name = "oversampling";
    const auto movedChoice = std::move(choice);
    EXPECT_TRUE(choice.id.isEmpty());
    EXPECT_TRUE(choice.name.isEmpty());
    EXPECT_EQ(movedChoice.name, "oversampling");
}
} // namespace
