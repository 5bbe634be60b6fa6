#include "parameters/Config.h"
#include "parameters/Icons.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <set>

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

// Expected records, written out from the parameter tables of each group. Every row is checked both
// against the group's record at that position and against the host parameter made from it.

struct SliderRow
{
    const char* id;
    const char* label;
    const char* name;
    float start, end, interval, skew;
    float defaultValue;
    const char* defaultText; // what the host shows at the default
    const char* suffix;      // unit the editor writes after the text
    bool greyout;
    float greyoutValue;
    bool midBarSlider;
    bool subPanel;
};

struct SwitchRow
{
    const char* id;
    const char* label;
    const char* name;
    bool defaultValue;
    bool momentary;
    bool bypass;
    bool subPanel;
    bool sidechainButton;
    int position;
    const char* icon;
};

struct ChoiceRow
{
    const char* id;
    const char* name;
    std::vector<const char*> choices;
    int defaultIndex;
    const char* header;
    bool showIcon;
    const char* icon;
};

struct GroupRows
{
    const char* groupName;
    const ProcessorDescriptor& group;
    std::vector<SliderRow> sliders;
    std::vector<SwitchRow> switches;
    std::vector<ChoiceRow> choices;
};

constexpr float fine = 0.0001f;  // interval of the normalised ranges
constexpr float logRange = 0.0f; // the logarithmic frequency ranges have no interval
constexpr bool on = true;
constexpr bool off = false;

// A percent slider of a tab, built with greyout at 0 unless stated.
SliderRow percent(const char* id, const char* label, const char* name, float start, float defaultValue,
                  const char* defaultText, bool greyout = on)
{
    return {id,  label, name, start, 1.0f, fine, 1.0f, defaultValue, defaultText, "%", greyout, greyout ? 0.0f : -1.0f,
            off, off};
}

SliderRow midBarAmount(const char* id, const char* label, const char* name, bool subPanel)
{
    return {id, label, name, 0.0f, 1.0f, fine, 1.0f, 0.0f, "0.0", "%", off, -1.0f, on, subPanel};
}

SliderRow slider(const char* id, const char* label, const char* name, float start, float end, float interval,
                 float skew, float defaultValue, const char* defaultText, const char* suffix, bool greyout = off,
                 float greyoutValue = -1.0f)
{
    return {id,           label,       name,   start,   end,          interval, skew,
            defaultValue, defaultText, suffix, greyout, greyoutValue, off,      off};
}

SwitchRow plainSwitch(const char* id, const char* label, const char* name)
{
    return {id, label, name, off, off, off, off, off, -1, nullptr};
}

SwitchRow moduleEnable(const char* id, const char* label, const char* name, int position, bool sidechainButton,
                       const char* icon)
{
    return {id, label, name, on, off, on, off, sidechainButton, position, icon};
}

using namespace quorin::icons;

const std::vector<GroupRows>& expectedGroups()
{
    static const std::vector<GroupRows> groups{
        {"MainTab",
         mainTab,
         {
             slider("input", "input", "Input Gain", -48.0f, 48.0f, 0.01f, 1.0f, 0.0f, "0", "db", on, 0.0f),
             percent("mix", "mix", "Mix", 0.0f, 0.5f, "50.0"),
             slider("output", "output", "Output", -48.0f, 12.0f, 0.01f, 1.0f, -6.0f, "-6.0", "db", on, 0.0f),
             percent("color", "color", "Color", -1.0f, 0.0f, "0.0"),
             {"saturation", "saturation", "Saturation", 0.0f, 1.0f, 0.001f, 1.0f, 0.5f, "50.0", "%", on, 0.0f, off,
              off},
             percent("pull", "pull", "Global Pull", 0.0f, 0.5f, "50.0"),
             percent("speed", "speed", "Speed", -1.0f, 0.0f, "0.0"),
         },
         {},
         {}},
        {"MidBar",
         midBar,
         {
             midBarAmount("wow", "WOW", "Wow", off),
             midBarAmount("shake", "SHAKE", "Shake", off),
             midBarAmount("hiss", "HISS", "Hiss", off),
             midBarAmount("squeal", "SQUEAL", "Squeal", off),
             midBarAmount("harm", "HARM", "Harm", off),
             midBarAmount("magnet", "MAGNET", "Magnet", off),
             midBarAmount("resonator", "RESONATOR", "Resonator", on),
             midBarAmount("phase", "PHASER", "Phaser", on),
         },
         {
             {"doubler", "DOUBLER", "Doubler", off, off, off, off, off, -1, doubler_svg},
             {"detune", "DETUNE", "Detune", off, on, on, on, on, -1, detune_svg},
             {"sidechainDetune", "", "Side-chain Detune", on, off, on, on, off, -1, sidechain_svg},
             {"sidechain", "SIDECHAIN", "Side-chain", on, off, on, on, off, -1, sidechain_svg},
             moduleEnable("WowBypass", "Wow Bypass", "Wow - Bypass", 0, on, wow_svg),
             moduleEnable("ShakeBypass", "Shake Bypass", "Shake - Bypass", 1, on, shake_svg),
             moduleEnable("HissBypass", "Hiss Bypass", "Hiss - Bypass", 2, on, hiss_svg),
             moduleEnable("SquealBypass", "Squeal Bypass", "Squeal - Bypass", 3, on, squeal_svg),
             moduleEnable("HarmBypass", "Harm Bypass", "Harm - Bypass", 4, on, harm_svg),
             moduleEnable("MagnetBypass", "Magnet Bypass", "Magnet - Bypass", 5, off, magnet_svg),
             moduleEnable("ResonatorBypass", "Resonator Bypass", "Resonator - Bypass", 6, on, resonator_svg),
             moduleEnable("PhaseBypass", "Phase Bypass", "Phase - Bypass", 7, on, phaser_svg),
         },
         {
             {"oversampling", "oversampling", {"x1", "x2", "x4", "x8"}, 0, "oversampling", on, oversampling_svg},
         }},
        {"Sidechain",
         sidechain,
         {
             percent("phaseSC", "phaser", "Sidechain - Phaser", -1.0f, 0.0f, "0.0"),
             percent("resSC", "resonator", "Sidechain - Resonator", -1.0f, 0.0f, "0.0"),
             percent("satSC", "saturation", "Sidechain - Saturation", -1.0f, 0.0f, "0.0"),
             percent("harmSC", "harm", "Sidechain - Harm", -1.0f, 0.0f, "0.0"),
             percent("wowSC", "wow", "Sidechain - Wow", -1.0f, 0.0f, "0.0"),
             percent("flutterSC", "shake", "Sidechain - Shake", -1.0f, 0.0f, "0.0"),
             percent("hissSC", "hiss", "Sidechain - Hiss", -1.0f, 0.0f, "0.0"),
             percent("squealSC", "squeal", "Sidechain - Squeal", -1.0f, 0.0f, "0.0"),
             slider("hpfSC", "hp", "Sidechain - HPF", 20.0f, 22000.0f, logRange, 1.0f, 20.0f, "20", "hz"),
             slider("lpfSC", "lp", "Sidechain - LPF", 20.0f, 22000.0f, logRange, 1.0f, 22000.0f, "22000", "hz"),
             slider("gainSC", "gain", "Sidechain - Gain", -24.0f, 24.0f, 0.01f, 1.0f, 0.0f, "0", "db", on, 0.0f),
             slider("attackSC", "attack", "Sidechain - Attack", 0.0f, 3000.0f, 0.01f, 0.3f, 10.0f, "10 ms", ""),
             slider("releaseSC", "release", "Sidechain - Release", 0.0f, 3000.0f, 0.01f, 0.3f, 300.0f, "300 ms", ""),
             // The "off" text of these two belongs to -1, outside the range; the text keeps a trailing space.
             slider("attackSCSync", "attack", "Sidechain - Attack Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d ", ""),
             slider("releaseSCSync", "release", "Sidechain - Release Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d ",
                    ""),
         },
         {
             plainSwitch("sidechainAttackSyncSwitch", "sync", "Sidechain - Attack Sync Switch"),
             plainSwitch("sidechainReleaseSyncSwitch", "sync", "Sidechain - Release Sync Switch"),
         },
         {}},
        {"Detune",
         detune,
         {
             slider("downtime", "stop", "Detune - Slow-down time", 1.0f, 6000.0f, 1.0f, 0.4f, 2000.0f, "2.00 s", ""),
             slider("downimeSync", "stop", "Detune - Stop time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d", ""),
             slider("uptime", "recover", "Detune - Speed-up time", 1.0f, 6000.0f, 1.0f, 0.4f, 2000.0f, "2.00 s", ""),
             slider("uptimeSync", "recover", "Detune - Recover time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d", ""),
             slider("uptime2", "rewind", "Detune - Rewind time", 1.0f, 6000.0f, 1.0f, 0.4f, 2000.0f, "2.00 s ", ""),
             slider("uptime2Sync", "rewind", "Detune - Rewind time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d ", ""),
             percent("vibratoRange", "vibrato", "Detune - Vibrato range", 0.0f, 0.3f, "30.0"),
             percent("vibratoSpeed", "speed", "Detune - Vibrato speed", 0.0f, 0.3f, "30.0"),
         },
         {
             plainSwitch("detuneStopSync", "sync", "Detune - Stop Sync Switch"),
             plainSwitch("detuneRecoverSync", "sync", "Detune - Recover Sync Switch"),
             plainSwitch("detuneRewindSync", "sync", "Detune - Rewind Sync Switch"),
             plainSwitch("freeze", "freeze", "Detune - Freeze"),
             plainSwitch("tapeStop", "tape stop", "Detune - Tape Stop"),
         },
         {}},
        {"SidechainDetune",
         sidechain_detune,
         {
             slider("scbias", "bias", "SC Detune - Bias", -48.0f, 48.0f, 0.01f, 1.0f, 0.0f, "0", "db", on, 0.0f),
             slider("screlease2", "release", "SC Detune - Release", 20.0f, 5000.0f, 0.01f, 0.7f, 50.0f, "50 ms", ""),
             slider("schpf", "hp", "SC Detune - HPF", 20.0f, 22000.0f, logRange, 1.0f, 20.0f, "20", "hz"),
             slider("sclpf", "lp", "SC Detune - LPF", 20.0f, 22000.0f, logRange, 1.0f, 22000.0f, "22000", "hz"),
             slider("scdowntime", "stop", "SC Detune - Slow-down time", 1.0f, 6000.0f, 1.0f, 0.4f, 6000.0f, "6.00 s",
                    ""),
             slider("scuptime", "recover", "SC Detune - Speed-up time", 1.0f, 6000.0f, 1.0f, 0.4f, 6000.0f, "6.00 s",
                    ""),
             slider("screwindtime", "rewind", "SC Detune - Rewind time", 1.0f, 6000.0f, 1.0f, 0.4f, 4500.0f, "4.50 s ",
                    ""),
             slider("scdownimeSync", "stop", "SC Detune - Stop time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d", ""),
             slider("scuptimeSync", "recover", "SC Detune - Recover time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d",
                    ""),
             slider("scuptime2Sync", "rewind", "SC Detune - Rewind time Sync", 0.0f, 21.0f, 1.0f, 1.0f, 8.0f, "1/16 d ",
                    ""),
         },
         {
             plainSwitch("sidechainStopSync", "sync", "SC Detune - Stop Sync Switch"),
             plainSwitch("sidechainRecoverSync", "sync", "SC Detune - Recover Sync Switch"),
             plainSwitch("sidechainRewindSync", "sync", "SC Detune - Rewind Sync Switch"),
         },
         {}},
        {"Phaser",
         phaser,
         {
             percent("phaserFreq", "freq", "Phaser - Center Frequency", 0.0f, 0.0f, "0.0"),
             percent("phaserFeedback", "feedback", "Phaser - Feedback", -1.0f, 0.0f, "0.0"),
             percent("phaserRes", "attraction", "Phaser - Peak Attraction", 0.0f, 0.0f, "0.0"),
             slider("phaserRate", "lfo rate", "Phaser - LFO Rate", 0.2f, 5.0f, 0.01f, 1.0f, 1.0f, "1.0", "hz"),
             percent("phaserDepth", "lfo depth", "Phaser - LFO Depth", 0.0f, 0.1f, "10.0"),
             percent("phaserWidth", "width", "Phaser - Width", 0.0f, 0.0f, "0.0"),
         },
         {},
         {}},
        {"Resonator",
         resonator,
         {
             percent("resoRes1", "res", "Resonator - Resonance 1", 0.0f, 0.5f, "50.0", off),
             slider("resoGain1", "gain", "Resonator - Gain 1", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
             percent("resoRes2", "res", "Resonator - Resonance 2", 0.0f, 0.5f, "50.0", off),
             slider("resoGain2", "gain", "Resonator - Gain 2", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
             percent("resoRes3", "res", "Resonator - Resonance 3", 0.0f, 0.5f, "50.0", off),
             slider("resoGain3", "gain", "Resonator - Gain 3", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
             percent("resoRes4", "res", "Resonator - Resonance 4", 0.0f, 0.5f, "50.0", off),
             slider("resoGain4", "gain", "Resonator - Gain 4", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
             percent("resoRes5", "res", "Resonator - Resonance 5", 0.0f, 0.5f, "50.0", off),
             slider("resoGain5", "gain", "Resonator - Gain 5", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
             percent("resoRes6", "res", "Resonator - Resonance 6", 0.0f, 0.5f, "50.0", off),
             slider("resoGain6", "gain", "Resonator - Gain 6", -48.0f, 0.0f, 0.1f, 1.0f, 0.0f, "0 db", "", on, -48.0f),
         },
         {},
         {}},
    };
    return groups;
}

juce::AudioProcessorValueTreeState::ParameterLayout makeGroupsLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    addAllGroupsToParameterLayout(layout);
    return layout;
}

TEST(ParameterGroups, ListSizesMatchTheirCompileTimeCounts)
{
    const auto check = [](const auto& group, size_t sliders, size_t switches, size_t choices)
    {
        using Group = std::decay_t<decltype(group)>;
        EXPECT_EQ(group.sliders.size(), sliders);
        EXPECT_EQ(group.booleans.size(), switches);
        EXPECT_EQ(group.comboBoxes.size(), choices);
        EXPECT_EQ(static_cast<size_t>(Group::numSliders), sliders);
        EXPECT_EQ(static_cast<size_t>(Group::numBooleans), switches);
        EXPECT_EQ(static_cast<size_t>(Group::numComboBoxes), choices);
        EXPECT_TRUE(group.boolValues.empty());
        EXPECT_TRUE(group.intValues.empty());
    };

    check(mainTab, 7, 0, 0);
    check(midBar, 8, 12, 1);
    check(sidechain, 15, 2, 0);
    check(detune, 8, 5, 0);
    check(sidechain_detune, 10, 3, 0);
    check(phaser, 6, 0, 0);
    check(resonator, 12, 0, 0);
}

TEST(ParameterGroups, RecordsMatchTheirTables)
{
    for (const auto& expected : expectedGroups())
    {
        const auto& group = expected.group;
        ASSERT_EQ(group.sliders.size(), expected.sliders.size()) << expected.groupName;
        ASSERT_EQ(group.booleans.size(), expected.switches.size()) << expected.groupName;
        ASSERT_EQ(group.comboBoxes.size(), expected.choices.size()) << expected.groupName;

        for (size_t i = 0; i < expected.sliders.size(); ++i)
        {
            const auto& row = expected.sliders[i];
            const auto& record = group.sliders[i];
            SCOPED_TRACE(juce::String(expected.groupName) + " slider " + juce::String(i) + " " + row.id);

            EXPECT_EQ(record.id, juce::String(row.id));
            EXPECT_EQ(record.label, juce::String(row.label));
            EXPECT_EQ(record.name, juce::String(row.name));
            EXPECT_EQ(record.displayParameters.suffix, juce::String(row.suffix));
            EXPECT_EQ(record.greyout, row.greyout);
            EXPECT_EQ(record.greyoutValue, row.greyoutValue);
            EXPECT_EQ(record.midBarSlider, row.midBarSlider);
            EXPECT_EQ(record.subPanel, row.subPanel);
        }

        for (size_t i = 0; i < expected.switches.size(); ++i)
        {
            const auto& row = expected.switches[i];
            const auto& record = group.booleans[i];
            SCOPED_TRACE(juce::String(expected.groupName) + " switch " + juce::String(i) + " " + row.id);

            EXPECT_EQ(record.id, juce::String(row.id));
            EXPECT_EQ(record.label, juce::String(row.label));
            EXPECT_EQ(record.name, juce::String(row.name));
            EXPECT_EQ(record.defaultValue, row.defaultValue);
            EXPECT_EQ(record.momentary, row.momentary);
            EXPECT_EQ(record.bypass, row.bypass);
            EXPECT_EQ(record.subPanel, row.subPanel);
            EXPECT_EQ(record.sidechainButton, row.sidechainButton);
            EXPECT_EQ(record.position, row.position);
            EXPECT_EQ(record.icon, row.icon);
        }

        for (size_t i = 0; i < expected.choices.size(); ++i)
        {
            const auto& row = expected.choices[i];
            const auto& record = group.comboBoxes[i];
            SCOPED_TRACE(juce::String(expected.groupName) + " choice " + juce::String(i) + " " + row.id);

            EXPECT_EQ(record.id, juce::String(row.id));
            EXPECT_EQ(record.name, juce::String(row.name));
            EXPECT_EQ(record.choices, juce::StringArray(row.choices.data(), static_cast<int>(row.choices.size())));
            EXPECT_EQ(record.defaultIndex, row.defaultIndex);
            EXPECT_EQ(record.header, juce::String(row.header));
            EXPECT_EQ(record.showIcon, row.showIcon);
            EXPECT_EQ(record.icon, row.icon);
        }
    }
}

TEST(ParameterGroups, HostParametersMatchTheTablesInHostOrder)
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

    for (const auto& expected : expectedGroups())
    {
        for (const auto& row : expected.sliders)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + row.id);
            auto* host = next();
            auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(host);
            ASSERT_NE(parameter, nullptr);

            const auto& range = parameter->getNormalisableRange();
            EXPECT_EQ(parameter->getParameterID(), juce::String(row.id));
            EXPECT_EQ(parameter->getName(1000), juce::String(row.name));
            EXPECT_EQ(parameter->getLabel(), "");
            EXPECT_FLOAT_EQ(range.start, row.start);
            EXPECT_FLOAT_EQ(range.end, row.end);
            EXPECT_FLOAT_EQ(range.interval, row.interval);
            EXPECT_FLOAT_EQ(range.skew, row.skew);
            EXPECT_FALSE(range.symmetricSkew);
            EXPECT_FLOAT_EQ(parameter->get(), row.defaultValue);
            EXPECT_NEAR(host->convertFrom0to1(host->getDefaultValue()), row.defaultValue,
                        1.0e-4f * std::max(1.0f, std::abs(row.defaultValue)));
            EXPECT_EQ(parameter->getCurrentValueAsText(), juce::String(row.defaultText));
        }

        for (const auto& row : expected.switches)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + row.id);
            auto* host = next();
            auto* parameter = dynamic_cast<juce::AudioParameterBool*>(host);
            ASSERT_NE(parameter, nullptr);

            EXPECT_EQ(parameter->getParameterID(), juce::String(row.id));
            EXPECT_EQ(parameter->getName(1000), juce::String(row.name));
            EXPECT_EQ(parameter->get(), row.defaultValue);
            EXPECT_EQ(host->getDefaultValue(), row.defaultValue ? 1.0f : 0.0f);
            EXPECT_EQ(parameter->getCurrentValueAsText(), row.defaultValue ? "On" : "Off");
        }

        for (const auto& row : expected.choices)
        {
            SCOPED_TRACE("host parameter " + juce::String(hostIndex) + " " + row.id);
            auto* parameter = dynamic_cast<juce::AudioParameterChoice*>(next());
            ASSERT_NE(parameter, nullptr);

            EXPECT_EQ(parameter->getParameterID(), juce::String(row.id));
            EXPECT_EQ(parameter->getName(1000), juce::String(row.name));
            EXPECT_EQ(parameter->choices, juce::StringArray(row.choices.data(), static_cast<int>(row.choices.size())));
            EXPECT_EQ(parameter->getIndex(), row.defaultIndex);
            EXPECT_EQ(parameter->getCurrentValueAsText(), row.choices[static_cast<size_t>(row.defaultIndex)]);
        }
    }

    EXPECT_EQ(hostIndex, 89);
    EXPECT_EQ(parameters.size(), 89);
}

TEST(ParameterGroups, IdsAreUniqueAcrossGroups)
{
    std::set<juce::String> ids;
    size_t count = 0;

    for (const auto& expected : expectedGroups())
    {
        const auto& group = expected.group;
        for (const auto& record : group.sliders)
            ids.insert(record.id);
        for (const auto& record : group.booleans)
            ids.insert(record.id);
        for (const auto& record : group.comboBoxes)
            ids.insert(record.id);
        count += group.sliders.size() + group.booleans.size() + group.comboBoxes.size();
    }

    EXPECT_EQ(count, 89u);
    EXPECT_EQ(ids.size(), count);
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
    const std::vector<const ProcessorDescriptor*> groups{&mainTab,          &midBar, &sidechain, &detune,
                                                         &sidechain_detune, &phaser, &resonator};
    std::vector<int> before;
    for (const auto* group : groups)
        before.push_back(group->instanceCounter.load());

    auto layout = makeGroupsLayout();

    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(groups[i]->instanceCounter.load(), before[i] + 1) << i;
}
} // namespace
