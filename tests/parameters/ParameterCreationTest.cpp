#include "parameters/ParameterCreation.h"
#include "parameters/ValueConversions.h"
#include "support/BadHostValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

TEST(ParameterCreation, SwitchShowsOnOffAndReadsOnlyItsOwnTexts)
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

    for (const char* text : {"On", "on", "ON", " on ", "1"})
        EXPECT_EQ(host.getValueForText(text), 1.0f) << text;
    for (const char* text : {"Off", "off", "0"})
        EXPECT_EQ(host.getValueForText(text), 0.0f) << text;
    // Any other text leaves the switch as it is, on or off.
    for (const bool on : {true, false})
    {
        *parameter = on;
        for (const char* text : {"true", "yes", "", "onward", "2"})
            EXPECT_EQ(host.getValueForText(text), on ? 1.0f : 0.0f) << text;
    }
}

TEST(ParameterCreation, ChoiceShowsItsTextAndReadsOnlyItsNames)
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
    // Its names in any case; any other text leaves it at the entry it is at (x2).
    for (const auto& c :
         {Case{"x4", 2}, Case{"x8", 3}, Case{"X4", 2}, Case{" x1 ", 0}, Case{"x3", 1}, Case{"", 1}, Case{"3", 1}})
        EXPECT_EQ(juce::roundToInt(parameter->convertFrom0to1(host.getValueForText(c.text))), c.index) << c.text;
}

// Where a bad value must leave a parameter: NaN at its default (a switch off), the rest clamped to the
// end of the range it points past.
float expectedNormalised(const test::BadHostValue& bad, const juce::AudioProcessorParameter& parameter)
{
    if (std::isnan(bad.normalised))
        return parameter.isBoolean() ? 0.0f : parameter.getDefaultValue();
    return bad.normalised > 0.5f ? 1.0f : 0.0f;
}

// The ways a value enters a parameter: the bare setValue (which tells no listener), setValue with the
// listeners told (as the plug-in wrappers and the editor do), and a restored session, whose tree holds
// the value in the parameter's own units.
struct EntryPoint
{
    const char* name;
    bool tellsListeners;
    std::function<void(juce::AudioProcessorValueTreeState&, juce::RangedAudioParameter&, float)> enter;
};

const EntryPoint entryPoints[] = {
    {"setValue", false, [](auto&, auto& parameter, float value) { parameter.setValue(value); }},
    {"setValueNotifyingHost", true,
     [](auto&, auto& parameter, float value) { parameter.setValueNotifyingHost(value); }},
    {"session restore", true,
     [](auto& state, auto& parameter, float value)
     {
         auto tree = state.copyState();
         const auto denormalised = std::isfinite(value) ? parameter.convertFrom0to1(value) : value;
         tree.getChildWithProperty("id", parameter.paramID).setProperty("value", denormalised, nullptr);
         state.replaceState(tree);
     }},
};

// Values in a parameter's own units, equal but for the rounding of a trip through its normalised
// range (4000 Hz comes back as 3999.998).
void expectSameValue(float actual, float expected, const juce::String& where)
{
    EXPECT_NEAR(actual, expected, 1.0e-5f * std::max(1.0f, std::abs(expected))) << where;
}

// Starts every parameter away from where a bad value should leave it, then hands it the bad value
// and checks what the engine reads (the parameter's own value), what its listeners and the session
// read (the parameter state) and what the host reads back.
void expectEveryBadValueLandsInRange(test::TestProcessor& processor)
{
    auto& state = processor.state;
    for (auto* hostParameter : processor.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&>(*hostParameter);
        const auto& id = parameter.paramID;
        for (const auto& entry : entryPoints)
            for (const auto& bad : test::badHostValues)
            {
                const auto expected = expectedNormalised(bad, parameter);
                parameter.setValueNotifyingHost(expected > 0.5f ? 0.25f : 0.75f);
                entry.enter(state, parameter, bad.normalised);

                const auto where = id + " given " + bad.name + " by " + entry.name;
                const auto expectedValue = parameter.convertFrom0to1(expected);
                EXPECT_FLOAT_EQ(parameter.getValue(), expected) << where;
                if (auto* slider = dynamic_cast<juce::AudioParameterFloat*>(&parameter))
                {
                    expectSameValue(slider->get(), expectedValue, where);
                }
                else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter))
                {
                    EXPECT_EQ(choice->getIndex(), juce::roundToInt(expectedValue)) << where;
                }
                else if (auto* onOff = dynamic_cast<juce::AudioParameterBool*>(&parameter))
                {
                    EXPECT_EQ(onOff->get(), expected > 0.5f) << where;
                }

                if (entry.tellsListeners)
                {
                    expectSameValue(state.getRawParameterValue(id)->load(), expectedValue, where);
                    const auto saved = state.copyState().getChildWithProperty("id", id).getProperty("value");
                    expectSameValue(static_cast<float>(saved), expectedValue, where);
                }
            }
    }
}

// One parameter of each kind, with defaults away from the ends of their ranges (a switch that is on).
TEST(ParameterCreation, BadHostValuesLeaveEveryKindOfParameterInItsRange)
{
    SliderDescriptor<float> frequency;
    frequency.id = "frequency";
    frequency.range = makeFrequencyRange(20.0f, 22000.0f);
    frequency.defaultValue = 1000.0f;
    frequency.displayParameters = sHzDisplayParams;

    SliderDescriptor<float> gain;
    gain.id = "gain";
    gain.range = {-24.0f, 24.0f, 0.01f, 1.0f};
    gain.defaultValue = -6.0f;

    BooleanDescriptor onOff;
    onOff.id = "onOff";
    onOff.defaultValue = true;

    ComboBoxDescriptor choice;
    choice.id = "choice";
    choice.choices = {"x1", "x2", "x4", "x8"};
    choice.defaultIndex = 1;

    Layout layout;
    layout.add(descriptorToParameter(frequency), descriptorToParameter(gain), descriptorToParameter(onOff),
               descriptorToParameter(choice));
    test::TestProcessor processor(std::move(layout));
    expectEveryBadValueLandsInRange(processor);
}

// Every parameter the plug-in has comes through the same creation, and so keeps every bad value out.
TEST(ParameterCreation, BadHostValuesLeaveEveryPluginParameterInItsRange)
{
    test::TestProcessor processor(test::makePluginParameterLayout());
    ASSERT_EQ(processor.getParameters().size(), 125);
    expectEveryBadValueLandsInRange(processor);
}
} // namespace
