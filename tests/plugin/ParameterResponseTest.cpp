// Every host parameter, changed from the host while audio runs, must change what it controls within
// its ramp time. Two processors (twins) get the same settings, automation and input; after the first
// blocks one of them gets the change. Before the change the twins must stay bit-identical (so any
// later difference is the change's doing); after it, the outputs must differ within the row's time,
// or, for the two parameters that by design drive nothing, stay identical.
//
// Hiss and Squeal draw noise from generators seeded by the clock, so their sound differs between two
// instances: the twins run with their amounts and side-chain depths at 0, and the rows of these
// modules turn them up (or on) as their change.

#include "parameters/Config.h"
#include "parameters/NodeGraphDescriptor.h"
#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int changeBlock = 24; // a quarter of a second in
constexpr int blocksAfterChange = 36;
constexpr int totalBlocks = changeBlock + blocksAfterChange;
constexpr int totalSamples = totalBlocks * blockSize;

// Smallest peak difference that counts as a change of the sound (-60 dBFS).
constexpr float audibleDifference = 1.0e-3f;

// A parameter value in the parameter's own units (dB, ms, 0/1 for a switch, index for a choice).
struct Value
{
    const char* id;
    float value;
};

// Every module on and audible: the mid-bar amounts at 0.6 (hiss and squeal at 0, see above) with every enable,
// the Doubler, the side-chain and the side-chain detune on, every side-chain depth at 0.5, the phaser
// and colour moved off their neutral defaults, and every equaliser node boosting or cutting, so that
// its frequency, quality and pulls are heard.
std::vector<Value> everyModuleOn()
{
    std::vector<Value> values{{"mix", 1.0f},         {"color", 0.3f},          {"doubler", 1.0f},
                              {"phaserFreq", 0.3f},  {"phaserFeedback", 0.3f}, {"phaserRes", 0.3f},
                              {"phaserDepth", 0.3f}, {"phaserWidth", 0.3f}};
    for (const auto* id : {"hiss", "hissSC", "squeal", "squealSC"})
        values.push_back({id, 0.0f});
    for (const auto* id : {"wow", "shake", "harm", "magnet", "resonator", "phase"})
        values.push_back({id, 0.6f});
    for (const auto* id : {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC"})
        values.push_back({id, 0.5f});

    for (const auto* id : {"filterGain0", "filterGain2", "filterGain4"})
        values.push_back({id, 6.0f});
    for (const auto* id : {"filterGain1", "filterGain3", "filterGain5"})
        values.push_back({id, -6.0f});
    return values;
}

// The host's automation of one parameter at a block, the same for both twins.
struct AutomationPoint
{
    int block;
    Value value;
};

// The Detune transport cycling: the host engages and releases the switch every 10 blocks (107 ms),
// with times short enough that each cycle stops the tape, winds it back and rewinds it.
std::vector<AutomationPoint> detuneCycling()
{
    std::vector<AutomationPoint> points;
    for (int block = 2; block < totalBlocks; block += 10)
        points.push_back({block, {"detune", ((block - 2) / 10) % 2 == 0 ? 1.0f : 0.0f}});
    return points;
}

const std::vector<Value> shortDetuneTimes{{"downtime", 40.0f},   {"uptime", 30.0f},    {"uptime2", 60.0f},
                                          {"downimeSync", 1.0f}, {"uptimeSync", 1.0f}, {"uptime2Sync", 2.0f}};

// The side-chain key engages the side-chain detune in every gate (125 ms); these times let each gate
// stop the tape and wind it back, and each pause rewind it.
const std::vector<Value> shortSidechainDetuneTimes{{"scdowntime", 40.0f},   {"scuptime", 30.0f},
                                                   {"screwindtime", 60.0f}, {"scdownimeSync", 1.0f},
                                                   {"scuptimeSync", 1.0f},  {"scuptime2Sync", 2.0f}};

enum class Expect
{
    soundChanges,
    soundStays // parameters that by design drive nothing
};

// One row: the parameter, what is set before audio starts, the host automation both twins get, the
// normalised value the change sets (by default the far side of the range from where it stands) and
// the time within which the sound must change.
struct Row
{
    Row(juce::String parameterId, std::vector<Value> valuesBefore = {},
        std::vector<AutomationPoint> hostAutomation = {}, std::optional<float> normalisedChange = std::nullopt,
        int timeMs = 150, Expect expected = Expect::soundChanges, juce::String suffix = {})
        : id(std::move(parameterId))
        , before(std::move(valuesBefore))
        , automation(std::move(hostAutomation))
        , changeTo(normalisedChange)
        , withinMs(timeMs)
        , expect(expected)
        , nameSuffix(std::move(suffix))
    {
    }

    juce::String id;
    std::vector<Value> before;
    std::vector<AutomationPoint> automation;
    std::optional<float> changeTo;
    int withinMs;
    Expect expect;
    juce::String nameSuffix;
};

// The host parameter ids in host order, from the parameter groups and the equaliser nodes.
std::vector<juce::String> hostParameterIds()
{
    namespace groups = quorin::ConfigurationDescriptor;
    std::vector<juce::String> ids;
    const afw::parameters::ProcessorDescriptor* allGroups[] = {
        &groups::mainTab,          &groups::midBar, &groups::sidechain, &groups::detune,
        &groups::sidechain_detune, &groups::phaser, &groups::resonator};
    for (const auto* group : allGroups)
    {
        for (const auto& slider : group->sliders)
            ids.push_back(slider.id);
        for (const auto& boolean : group->booleans)
            ids.push_back(boolean.id);
        for (const auto& choice : group->comboBoxes)
            ids.push_back(choice.id);
    }
    for (const auto& node : quorin::node_graph::nodeGraphDescriptor.nodes)
        for (const auto* id :
             {&node.type.id, &node.frequency.id, &node.gain.id, &node.quality.id, &node.bypass.id, &node.pull.id})
            ids.push_back(*id);
    return ids;
}

std::vector<Row> allRows()
{
    std::map<juce::String, Row> special;
    const auto add = [&special](Row row) { special.insert_or_assign(row.id, std::move(row)); };

    // Hiss and Squeal: silent in the twins, so their rows start them.
    for (const auto& [amount, enable, depth] :
         {std::tuple{"hiss", "HissBypass", "hissSC"}, std::tuple{"squeal", "SquealBypass", "squealSC"}})
    {
        add({amount, {}, {}, 1.0f});
        add({enable, {{enable, 0.0f}, {amount, 0.6f}}, {}, 1.0f});
        add({depth, {}, {}, 1.0f, 300});
    }

    // Side-chain envelope times act from the next gate of the key on.
    for (const auto* id : {"attackSC", "releaseSC"})
        add({id, {}, {}, std::nullopt, 300});
    add({"attackSCSync", {{"sidechainAttackSyncSwitch", 1.0f}}, {}, std::nullopt, 300});
    add({"releaseSCSync", {{"sidechainReleaseSyncSwitch", 1.0f}}, {}, std::nullopt, 300});
    for (const auto* id : {"sidechainAttackSyncSwitch", "sidechainReleaseSyncSwitch"})
        add({id, {}, {}, std::nullopt, 300});

    // The side-chain filter frequencies are tab controls only: the envelope does not use them.
    for (const auto* id : {"hpfSC", "lpfSC"})
        add({id, {}, {}, std::nullopt, 300, Expect::soundStays});

    // The Detune stage's settings act while the host cycles the transport.
    const std::vector<const char*> detuneIds{"downtime",     "uptime",         "uptime2",           "vibratoRange",
                                             "vibratoSpeed", "detuneStopSync", "detuneRecoverSync", "detuneRewindSync",
                                             "freeze",       "tapeStop"};
    for (const auto* id : detuneIds)
        add({id, shortDetuneTimes, detuneCycling(), std::nullopt, 250});
    const std::pair<const char*, const char*> detuneDivisions[] = {
        {"downimeSync", "detuneStopSync"}, {"uptimeSync", "detuneRecoverSync"}, {"uptime2Sync", "detuneRewindSync"}};
    for (const auto& [division, syncSwitch] : detuneDivisions)
    {
        auto before = shortDetuneTimes;
        before.push_back({syncSwitch, 1.0f});
        add({division, before, detuneCycling(), 0.6f, 250});
    }

    // The side-chain detune's settings act while the key stops and releases its transport.
    for (const auto* id : {"scbias", "screlease2", "schpf", "sclpf", "scdowntime", "scuptime", "screwindtime",
                           "sidechainStopSync", "sidechainRecoverSync", "sidechainRewindSync"})
        add({id, shortSidechainDetuneTimes, {}, std::nullopt, 300});
    const std::pair<const char*, const char*> sidechainDivisions[] = {{"scdownimeSync", "sidechainStopSync"},
                                                                      {"scuptimeSync", "sidechainRecoverSync"},
                                                                      {"scuptime2Sync", "sidechainRewindSync"}};
    for (const auto& [division, syncSwitch] : sidechainDivisions)
    {
        auto before = shortSidechainDetuneTimes;
        before.push_back({syncSwitch, 1.0f});
        add({division, before, {}, 0.6f, 300});
    }

    std::vector<Row> rows;
    for (const auto& id : hostParameterIds())
    {
        const auto found = special.find(id);
        rows.push_back(found != special.end() ? found->second : Row{id});
    }

    // The mid-bar switches that the engine takes on change, also the other way round: the Detune
    // engaged from the start and released, the side-chain and its detune switched on.
    rows.push_back({"detune", {{"detune", 1.0f}}, {}, 0.0f, 150, Expect::soundChanges, "_released"});
    rows.push_back({"sidechain", {{"sidechain", 0.0f}}, {}, 1.0f, 150, Expect::soundChanges, "_switchedOn"});
    rows.push_back({"sidechainDetune",
                    []
                    {
                        auto before = shortSidechainDetuneTimes;
                        before.push_back({"sidechainDetune", 0.0f});
                        return before;
                    }(),
                    {},
                    1.0f,
                    300,
                    Expect::soundChanges,
                    "_switchedOn"});
    return rows;
}

const std::vector<Row>& rows()
{
    static const auto all = allRows();
    return all;
}

// The main input: noise and two tones, different on the two channels; the side-chain key: a loud
// 60 Hz square gated on and off four times a second.
struct Input
{
    std::vector<float> left = test::makeNoise<float>(totalSamples, 11, 0.2);
    std::vector<float> right = test::makeNoise<float>(totalSamples, 12, 0.2);
    std::vector<float> key = std::vector<float>(static_cast<size_t>(totalSamples));

    Input()
    {
        const auto low = test::makeSine<float>(220.0, sampleRate, totalSamples, 0.2);
        const auto high = test::makeSine<float>(3100.0, sampleRate, totalSamples, 0.1);
        for (size_t i = 0; i < key.size(); ++i)
        {
            left[i] += low[i] + high[i];
            right[i] += low[i] - high[i];
            const auto t = static_cast<double>(i) / sampleRate;
            const auto gateOpen = std::fmod(t * 4.0, 1.0) < 0.5;
            key[i] = gateOpen ? (std::fmod(t * 60.0, 1.0) < 0.5 ? 0.9f : -0.9f) : 0.0f;
        }
    }
};

const Input& input()
{
    static const Input signal;
    return signal;
}

// One processor as a host runs it: stereo main bus and stereo side-chain, 48 kHz, blocks of 512.
class Instance
{
public:
    Instance()
    {
        test::setMainAndSidechain(processor, 2, 2);
        processor.prepareToPlay(sampleRate, blockSize);
    }

    void set(const Value& value) { setNormalised(value.id, parameter(value.id).convertTo0to1(value.value)); }

    void setNormalised(const juce::String& id, float normalised) { parameter(id).setValueNotifyingHost(normalised); }

    float normalisedValue(const juce::String& id) { return parameter(id).getValue(); }

    // Processes block `index` of the input; returns the block's output.
    const juce::AudioBuffer<float>& process(int index)
    {
        const auto start = static_cast<size_t>(index * blockSize);
        const auto& signal = input();
        std::copy_n(signal.left.data() + start, blockSize, buffer.getWritePointer(0));
        std::copy_n(signal.right.data() + start, blockSize, buffer.getWritePointer(1));
        for (int channel = 2; channel < 4; ++channel)
            std::copy_n(signal.key.data() + start, blockSize, buffer.getWritePointer(channel));
        processor.processBlock(buffer, midi);
        return buffer;
    }

    Template01AudioProcessor processor;

private:
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* found = processor.apvts.getParameter(id);
        jassert(found != nullptr);
        return *found;
    }

    juce::AudioBuffer<float> buffer{4, blockSize};
    juce::MidiBuffer midi;
};

// The normalised value on the far side of the range from `current`; a switch flips.
float farSideOf(float current)
{
    return current < 0.5f ? 1.0f : 0.0f;
}

float peakDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            peak = std::max(peak, std::abs(a.getSample(channel, i) - b.getSample(channel, i)));
    return peak;
}

class ParameterResponse : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST(ParameterResponseTable, CoversEveryHostParameterInHostOrder)
{
    Template01AudioProcessor processor;
    const auto ids = hostParameterIds();
    ASSERT_EQ(ids.size(), 125u);
    ASSERT_EQ(processor.getParameters().size(), 125);
    for (size_t index = 0; index < ids.size(); ++index)
    {
        const auto* parameter =
            dynamic_cast<juce::AudioProcessorParameterWithID*>(processor.getParameters()[static_cast<int>(index)]);
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->paramID, ids[index]) << "host index " << index;
    }
}

TEST_P(ParameterResponse, ChangingItWhileAudioRunsChangesTheSoundWithinItsTime)
{
    const auto& row = rows()[GetParam()];
    Instance reference, changed;
    for (auto* twin : {&reference, &changed})
    {
        for (const auto& value : everyModuleOn())
            twin->set(value);
        for (const auto& value : row.before)
            twin->set(value);
    }

    const auto windowBlocks = static_cast<int>(std::ceil(row.withinMs * 0.001 * sampleRate / blockSize));
    ASSERT_LE(windowBlocks, blocksAfterChange);
    float largestDifference = 0.0f;

    for (int block = 0; block < changeBlock + windowBlocks; ++block)
    {
        for (const auto& point : row.automation)
            if (point.block == block)
            {
                reference.set(point.value);
                changed.set(point.value);
            }
        if (block == changeBlock)
            changed.setNormalised(row.id, row.changeTo.value_or(farSideOf(changed.normalisedValue(row.id))));

        const auto difference = peakDifference(reference.process(block), changed.process(block));
        if (block < changeBlock)
            ASSERT_EQ(difference, 0.0f) << "the twins part before the change, at block " << block;
        else
            largestDifference = std::max(largestDifference, difference);
    }

    if (row.expect == Expect::soundChanges)
        EXPECT_GT(largestDifference, audibleDifference)
            << row.id << " changed at " << changeBlock << " blocks; no change within " << row.withinMs << " ms";
    else
        EXPECT_EQ(largestDifference, 0.0f) << row.id << " should drive nothing";
}

INSTANTIATE_TEST_SUITE_P(EveryHostParameter, ParameterResponse, ::testing::Range<size_t>(0, rows().size()),
                         [](const testing::TestParamInfo<size_t>& parameterInfo)
                         {
                             const auto& row = rows()[parameterInfo.param];
                             auto name = (row.id + row.nameSuffix).toStdString();
                             for (auto& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
