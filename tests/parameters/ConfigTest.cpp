#include "parameters/Config.h"
#include "plugin/PluginProcessor.h"
#include "support/ScopedLocale.h"
#include "support/TestProcessor.h"
#include "support/TypedValueTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <typeinfo>

namespace
{
using namespace quorin::ConfigurationDescriptor;
using afw::parameters::ProcessorDescriptor;

// What a static object of another file sees of the shared tables and groups while static
// initialisation is still running: they must already be complete, whatever the file order.
struct SeenDuringStaticInitialisation
{
    int numDivisionNames = afw::parameters::sync_divisions::names.size();
    size_t numDivisionFactors = afw::parameters::sync_divisions::factors.size();
    float lastDivision = afw::parameters::sync_divisions::sync_range.end;
    bool percentTextReady = static_cast<bool>(afw::parameters::sPercentageDisplayParams.valueToText);
    size_t numMidBarSliders = midBar.sliders.size();
    juce::String resonatorGainFloorText = resonator.sliders.size() > 1
                                              ? resonator.sliders[1].displayParameters.valueToText(-48.0f, 0)
                                              : juce::String();
    juce::String firstSidechainDivisionText = sidechain.sliders.size() > 13
                                                  ? sidechain.sliders[13].displayParameters.valueToText(21.0f, 0)
                                                  : juce::String();
};

const SeenDuringStaticInitialisation seenDuringStaticInitialisation;

TEST(ParameterGroups, CompleteForStaticObjectsOfAnyFile)
{
    const auto& seen = seenDuringStaticInitialisation;
    EXPECT_EQ(seen.numDivisionNames, 22);
    EXPECT_EQ(seen.numDivisionFactors, 22u);
    EXPECT_EQ(seen.lastDivision, 21.0f);
    EXPECT_TRUE(seen.percentTextReady);
    EXPECT_EQ(seen.numMidBarSliders, 8u);
    EXPECT_EQ(seen.resonatorGainFloorText, "off");
    EXPECT_EQ(seen.firstSidechainDivisionText, "4 bar ");
}

// The groups in the order their host parameters are made.
const std::vector<const ProcessorDescriptor*>& groupsInHostOrder()
{
    static const std::vector<const ProcessorDescriptor*> groups{&mainTab,          &midBar, &sidechain, &detune,
                                                                &sidechain_detune, &phaser, &resonator};
    return groups;
}

juce::AudioProcessorValueTreeState::ParameterLayout makeGroupsLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addAllGroupsToParameterLayout(layout);
    return layout;
}

juce::String idOf(const juce::AudioProcessorParameter* parameter)
{
    const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*>(parameter);
    return withId != nullptr ? withId->paramID : juce::String();
}

TEST(ParameterGroups, ListSizesMatchTheirCompileTimeCounts)
{
    const auto check = [](const auto& group)
    {
        using Group = std::decay_t<decltype(group)>;
        SCOPED_TRACE(typeid(Group).name());
        EXPECT_EQ(group.sliders.size(), static_cast<size_t>(Group::numSliders));
        EXPECT_EQ(group.booleans.size(), static_cast<size_t>(Group::numBooleans));
        EXPECT_EQ(group.comboBoxes.size(), static_cast<size_t>(Group::numComboBoxes));
        EXPECT_TRUE(group.boolValues.empty());
        EXPECT_TRUE(group.intValues.empty());
    };

    check(mainTab);
    check(midBar);
    check(sidechain);
    check(detune);
    check(sidechain_detune);
    check(phaser);
    check(resonator);
}

// Every record becomes one host parameter of its kind, with the record's id, name, range and
// default, group after group, each in the order sliders, switches, choices.
TEST(ParameterGroups, HostParametersAreMadeFromTheirRecordsInHostOrder)
{
    test::TestProcessor processor(makeGroupsLayout(), juce::Identifier(quorin::parameterRootId));
    const auto& parameters = processor.getParameters();
    int hostIndex = 0;
    const auto next = [&]() -> juce::RangedAudioParameter*
    {
        if (hostIndex >= parameters.size())
            return nullptr;
        return dynamic_cast<juce::RangedAudioParameter*>(parameters[hostIndex++]);
    };

    for (const auto* group : groupsInHostOrder())
    {
        for (const auto& record : group->sliders)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + record.id);
            auto* host = next();
            auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(host);
            ASSERT_NE(parameter, nullptr);

            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ(parameter->getParameterID(), record.id);
            EXPECT_EQ(parameter->getName(1000), record.name);
            EXPECT_EQ(range.start, record.range.start);
            EXPECT_EQ(range.end, record.range.end);
            EXPECT_EQ(range.interval, record.range.interval);
            EXPECT_EQ(range.skew, record.range.skew);
            EXPECT_EQ(range.symmetricSkew, record.range.symmetricSkew);
            EXPECT_FLOAT_EQ(parameter->get(), record.defaultValue);
        }

        for (const auto& record : group->booleans)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + record.id);
            auto* parameter = dynamic_cast<juce::AudioParameterBool*>(next());
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getParameterID(), record.id);
            EXPECT_EQ(parameter->getName(1000), record.name);
            EXPECT_EQ(parameter->get(), record.defaultValue);
        }

        for (const auto& record : group->comboBoxes)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + record.id);
            auto* parameter = dynamic_cast<juce::AudioParameterChoice*>(next());
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getParameterID(), record.id);
            EXPECT_EQ(parameter->getName(1000), record.name);
            EXPECT_EQ(parameter->choices, record.choices);
            EXPECT_EQ(parameter->getIndex(), record.defaultIndex);
        }
    }

    EXPECT_EQ(hostIndex, parameters.size());
}

// The plug-in's whole parameter set, the equaliser's and the values the host does not automate
// included: one id names one value, in the saved state and in preset files.
TEST(ParameterGroups, IdsAreUniqueAcrossThePlugin)
{
    Template01AudioProcessor processor;
    std::map<juce::String, int> uses;
    for (const auto* parameter : processor.getParameters())
        ++uses[idOf(parameter)];
    const auto nonAudio = processor.apvts.state.getChildWithName("NonAudioParameters");
    ASSERT_TRUE(nonAudio.isValid());
    for (int property = 0; property < nonAudio.getNumProperties(); ++property)
        ++uses[nonAudio.getPropertyName(property).toString()];

    EXPECT_EQ(uses.count(""), 0u);
    for (const auto& [id, count] : uses)
        EXPECT_EQ(count, 1) << id;
}

// What the host lists is what a session saves and restores: every host parameter once in the saved
// state, and nothing else saved as a parameter.
TEST(ParameterGroups, HostParametersAreTheSavedStatesParameters)
{
    Template01AudioProcessor processor;
    std::set<juce::String> hostIds;
    for (const auto* parameter : processor.getParameters())
        hostIds.insert(idOf(parameter));

    juce::MemoryBlock session;
    processor.getStateInformation(session);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(session.getData(), static_cast<int>(session.getSize()));
    ASSERT_NE(xml, nullptr);
    std::multiset<juce::String> savedIds;
    for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
        savedIds.insert(child->getStringAttribute("id"));

    EXPECT_EQ(savedIds, std::multiset<juce::String>(hostIds.begin(), hostIds.end()));
    EXPECT_EQ(static_cast<int>(hostIds.size()), processor.getParameters().size());
}

// A host that knows nothing of a parameter but its range starts it at its default and steps it on
// its grid: every default lies in its range, on the grid.
TEST(ParameterGroups, EveryDefaultLiesInItsRangeOnItsGrid)
{
    Template01AudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        ASSERT_NE(ranged, nullptr) << idOf(parameter);
        const auto& range = ranged->getNormalisableRange();
        const auto defaultValue = ranged->convertFrom0to1(ranged->getDefaultValue());

        EXPECT_GE(ranged->getDefaultValue(), 0.0f) << ranged->paramID;
        EXPECT_LE(ranged->getDefaultValue(), 1.0f) << ranged->paramID;
        EXPECT_GE(defaultValue, range.start) << ranged->paramID;
        EXPECT_LE(defaultValue, range.end) << ranged->paramID;
        EXPECT_NEAR(range.snapToLegalValue(defaultValue), defaultValue,
                    1.0e-4f * std::max(1.0f, std::abs(defaultValue)))
            << ranged->paramID;
    }
}

// The text a host shows for a value, typed back in, gives a value that shows the same text: a
// value written into a session's notes or read off a host's display comes back as it was shown.
void expectShownTextsReadBack()
{
    Template01AudioProcessor processor;
    for (auto* parameter : processor.getParameters())
    {
        std::vector<float> values{parameter->getDefaultValue()};
        for (int step = 0; step <= 8; ++step)
            values.push_back(static_cast<float>(step) / 8.0f);

        for (const auto value : values)
        {
            const auto shown = parameter->getText(value, 1024);
            const auto readBack = parameter->getValueForText(shown);
            EXPECT_EQ(parameter->getText(readBack, 1024), shown)
                << idOf(parameter) << " at " << value << " shows \"" << shown << "\"";
        }
    }
}

TEST(ParameterGroups, ShownTextsReadBackAsTheSameValue)
{
    expectShownTextsReadBack();
}

// A host may run in a locale that writes numbers with a decimal comma.
TEST(ParameterGroups, ShownTextsReadBackAsTheSameValueInALocaleWithADecimalComma)
{
    const test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.isSet()) << "scripts/setup.sh generates the locale de_DE.UTF-8";
    expectShownTextsReadBack();
}

// A text typed in a host sets the value it names; a text that is no value of the parameter leaves
// it where it was.
TEST(ParameterGroups, TypedTextsSetTheValueTheyNameOrLeaveItAsItWas)
{
    Template01AudioProcessor processor;
    for (const auto& row : test::typedValueTexts())
    {
        auto* parameter = processor.apvts.getParameter(row.id);
        ASSERT_NE(parameter, nullptr) << row.id;
        parameter->setValueNotifyingHost(0.3f);
        const auto before = parameter->getValue();

        const auto typed = parameter->getValueForText(row.typed);

        if (row.shownAfterwards != nullptr)
            EXPECT_EQ(parameter->getText(typed, 1024), row.shownAfterwards)
                << row.id << " typed \"" << row.typed << "\"";
        else
            EXPECT_EQ(typed, before) << row.id << " typed \"" << row.typed << "\"";
    }
}

TEST(ParameterGroups, SidechainDepthsSitAtTheirTargetPositions)
{
    namespace target = quorin::sidechain;
    const std::pair<target::Sliders, const char*> depths[] = {
        {target::phaser, "phaseSC"}, {target::resonator, "resSC"}, {target::saturation, "satSC"},
        {target::harm, "harmSC"},    {target::wow, "wowSC"},       {target::shake, "flutterSC"},
        {target::hiss, "hissSC"},    {target::squeal, "squealSC"},
    };

    for (const auto& [position, id] : depths)
        EXPECT_EQ(sidechain.sliders[static_cast<size_t>(position)].id, id);
}

TEST(ParameterGroups, OffTextsBelongToTheirOwnPositions)
{
    const auto textOf = [](const ProcessorDescriptor& group, size_t position, float value)
    { return group.sliders[position].displayParameters.valueToText(value, 0); };

    // The rewind time and division show "off" at their floor; stop and recover have no "off".
    EXPECT_EQ(textOf(detune, 4, 1.0f), "off");
    EXPECT_EQ(textOf(detune, 5, 0.0f), "off");
    EXPECT_EQ(textOf(detune, 0, 1.0f), "1 ms");
    EXPECT_EQ(textOf(detune, 1, 0.0f), "1/64 t");
    EXPECT_EQ(textOf(sidechain_detune, 6, 1.0f), "off");
    EXPECT_EQ(textOf(sidechain_detune, 9, 0.0f), "off");
    EXPECT_EQ(textOf(sidechain_detune, 4, 1.0f), "1 ms");
    EXPECT_EQ(textOf(sidechain_detune, 7, 0.0f), "1/64 t");

    // The side-chain divisions keep "off" for -1, which their range never reaches.
    EXPECT_EQ(textOf(sidechain, 13, 0.0f), "1/64 t ");
    EXPECT_EQ(textOf(sidechain, 13, -1.0f), "off");

    // A resonator gain at its floor is "off".
    EXPECT_EQ(textOf(resonator, 1, -48.0f), "off");
    EXPECT_EQ(textOf(resonator, 1, -12.5f), "-12.5 db");
}

TEST(ParameterGroups, LayoutCountsEveryCallOnEveryGroup)
{
    const auto& groups = groupsInHostOrder();
    std::vector<int> before;
    for (const auto* group : groups)
        before.push_back(group->instanceCounter.load());

    auto layout = makeGroupsLayout();

    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(groups[i]->instanceCounter.load(), before[i] + 1) << i;
}
} // namespace
