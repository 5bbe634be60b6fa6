#include "parameters/ParameterCreation.h"
#include "parameters/ValueConversions.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using namespace afw::parameters;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

struct EmptyGroup : ProcessorDescriptor
{
};

// Filled out of position order on purpose: the lists, not the writing order, decide host order.
struct MixedGroup : ProcessorDescriptor
{
    MixedGroup()
    {
        comboBoxes.resize(1);
        booleans.resize(1);
        sliders.resize(2);

        comboBoxes[0].id = "choice";
        comboBoxes[0].choices = {"x1", "x2", "x4", "x8"};
        booleans[0].id = "switch";
        sliders[1].id = "second";
        sliders[0].id = "wow";
    }
};

std::vector<juce::String> idsOf(const juce::AudioProcessor& processor)
{
    std::vector<juce::String> ids;
    for (auto* parameter : processor.getParameters())
        ids.push_back(dynamic_cast<juce::RangedAudioParameter&>(*parameter).getParameterID());
    return ids;
}

std::vector<juce::String> idsAfterOneLayout(const ProcessorDescriptor& group, bool singleInstance)
{
    Layout layout;
    group.addToParameterLayout(layout, singleInstance);
    return idsOf(test::TestProcessor(std::move(layout)));
}

using Ids = std::vector<juce::String>;

TEST(ParameterCreation, EmptyGroupAddsNothingButCounts)
{
    EmptyGroup group;
    Layout layout;
    group.addToParameterLayout(layout, true);
    group.addToParameterLayout(layout, false);

    EXPECT_TRUE(idsOf(test::TestProcessor(std::move(layout))).empty());
    EXPECT_EQ(group.instanceCounter.load(), 2);
}

TEST(ParameterCreation, HostOrderIsSlidersThenSwitchesThenChoices)
{
    MixedGroup group;
    EXPECT_EQ(idsAfterOneLayout(group, true), (Ids{"wow", "second", "switch", "choice"}));
}

TEST(ParameterCreation, InstanceNumberSuffixesIdsOnlyWhenAsked)
{
    MixedGroup group;

    EXPECT_EQ(idsAfterOneLayout(group, false), (Ids{"wow0", "second0", "switch0", "choice0"}));
    EXPECT_EQ(idsAfterOneLayout(group, false), (Ids{"wow1", "second1", "switch1", "choice1"}));
    EXPECT_EQ(idsAfterOneLayout(group, true), (Ids{"wow", "second", "switch", "choice"}));
    EXPECT_EQ(group.instanceCounter.load(), 3);

    // The group's own records never carry a suffix.
    EXPECT_EQ(group.sliders[0].id, "wow");
}

TEST(ParameterCreation, ConcurrentLayoutsGetDistinctInstanceNumbers)
{
    MixedGroup group;
    constexpr int numThreads = 8;
    std::vector<Layout> layouts(numThreads);
    std::vector<std::thread> threads;

    for (auto& layout : layouts)
        threads.emplace_back([&group, &layout] { group.addToParameterLayout(layout, false); });
    for (auto& thread : threads)
        thread.join();

    std::set<juce::String> firstIds;
    for (auto& layout : layouts)
        firstIds.insert(idsOf(test::TestProcessor(std::move(layout))).front());

    EXPECT_EQ(firstIds.size(), static_cast<size_t>(numThreads));
    EXPECT_EQ(firstIds.count("wow0"), 1u);
    EXPECT_EQ(firstIds.count("wow7"), 1u);
    EXPECT_EQ(group.instanceCounter.load(), numThreads);
}

TEST(ParameterCreation, SliderKeepsRangeDefaultAndTexts)
{
    SliderDescriptor<float> slider;
    slider.id = "hpfSC";
    slider.label = "hp";
    slider.name = "Sidechain - HPF";
    slider.range = makeFrequencyRange(20.0f, 22000.0f);
    slider.defaultValue = 20.0f;
    slider.displayParameters = sHzDisplayParams;

    const auto parameter = descriptorToParameter(slider);
    const juce::AudioProcessorParameter& host = *parameter; // the host's view of the parameter

    EXPECT_EQ(parameter->getParameterID(), "hpfSC");
    EXPECT_EQ(parameter->getVersionHint(), 0);
    EXPECT_EQ(parameter->getName(100), "Sidechain - HPF");
    EXPECT_EQ(parameter->getLabel(), ""); // neither caption nor unit reach the host
    EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    EXPECT_TRUE(parameter->isAutomatable());
    EXPECT_FALSE(parameter->isMetaParameter());
    EXPECT_FALSE(parameter->isOrientationInverted());
    EXPECT_EQ(parameter->get(), 20.0f);

    // The custom logarithmic mapping travels with the range.
    EXPECT_NEAR(parameter->convertFrom0to1(0.5f), 663.3f, 0.05f);
    EXPECT_EQ(host.getText(parameter->convertTo0to1(440.0f), 16), "440");
    // A typed value is clamped to the range.
    EXPECT_FLOAT_EQ(host.getValueForText("50000"), 1.0f);
    EXPECT_FLOAT_EQ(host.getValueForText("5"), 0.0f);
}

TEST(ParameterCreation, NotANumberTextCannotReachAParameter)
{
    SliderDescriptor<float> slider;
    slider.id = "gain";
    slider.range = {-24.0f, 24.0f, 0.01f, 1.0f};

    const auto parameter = descriptorToParameter(slider);
    const juce::AudioProcessorParameter& host = *parameter; // the host's view of the parameter
    const auto value = host.getValueForText("nan");

    EXPECT_FALSE(std::isnan(value));
    EXPECT_FLOAT_EQ(parameter->convertFrom0to1(value), 0.0f);
}

TEST(ParameterCreation, SwitchShowsOnOffAndParsesOnlyOn)
{
    BooleanDescriptor record;
    record.id = "freeze";
    record.name = "Detune - Freeze";
    record.label = "freeze";
    record.defaultValue = true;

    const auto parameter = descriptorToParameter(record);
    const juce::AudioProcessorParameter& host = *parameter; // the host's view of the parameter

    EXPECT_EQ(parameter->getParameterID(), "freeze");
    EXPECT_EQ(parameter->getName(100), "Detune - Freeze");
    EXPECT_EQ(parameter->getLabel(), "");
    EXPECT_TRUE(parameter->get());
    EXPECT_EQ(host.getText(1.0f, 1), "On");
    EXPECT_EQ(host.getText(0.0f, 1), "Off");

    for (const char* text : {"On", "on", "ON"})
        EXPECT_EQ(host.getValueForText(text), 1.0f) << text;
    for (const char* text : {"1", "true", "yes", "Off", "", "onward"})
        EXPECT_EQ(host.getValueForText(text), 0.0f) << text;
}

TEST(ParameterCreation, ChoiceShowsItsTextAndParsesExactMatches)
{
    ComboBoxDescriptor record;
    record.id = "oversampling";
    record.name = "oversampling";
    record.choices = {"x1", "x2", "x4", "x8"};
    record.defaultIndex = 1;

    const auto parameter = descriptorToParameter(record);
    const juce::AudioProcessorParameter& host = *parameter; // the host's view of the parameter
    record.choices.clear();                                 // the parameter keeps its own copy

    EXPECT_EQ(parameter->getParameterID(), "oversampling");
    EXPECT_EQ(parameter->getName(100), "oversampling");
    EXPECT_EQ(parameter->getIndex(), 1);
    EXPECT_EQ(parameter->getCurrentValueAsText(), "x2");
    EXPECT_EQ(host.getText(parameter->convertTo0to1(3.0f), 8), "x8");

    struct Case
    {
        const char* text;
        int index;
    };
    for (const auto& c : {Case{"x4", 2}, Case{"x8", 3}, Case{"X4", 0}, Case{"x3", 0}, Case{"", 0}})
        EXPECT_EQ(juce::roundToInt(parameter->convertFrom0to1(host.getValueForText(c.text))), c.index) << c.text;
}
} // namespace
