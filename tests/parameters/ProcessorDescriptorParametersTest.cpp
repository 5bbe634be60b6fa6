/*
 * Checks ProcessorDescriptorParameters, the per-group block that finds a group's parameters in the
 * state by id, keeps one change flag per listed position and one ramp per slider and switch. The
 * typed tests run every group of the plug-in layout through the same checks. The other tests use
 * the mid-bar group: they set parameters with setValueNotifyingHost, then read flags with
 * takeChange and ramps with getNextBlock. A ramp glides to a new value over 882 steps at 44.1 kHz
 * or 960 at 48 kHz, and picks up a change only when a block is rendered. The last tests cover
 * lists longer than the stated sizes, and the listeners and non-audio values tied to a block's
 * lifetime.
 */
#include "parameters/ProcessorDescriptorParameters.h"

#include "parameters/Config.h"
#include "support/AllocationCounter.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace groups = quorin::ConfigurationDescriptor;
using afw::parameters::ProcessorDescriptorParameters;

// Two channels. The default block size of 2048 lets one render cover a whole glide at both sample
// rates tested.
juce::dsp::ProcessSpec makeSpec(double sampleRate, int maximumBlockSize = 2048)
{
    return {sampleRate, static_cast<juce::uint32>(maximumBlockSize), 2};
}

// Goes through the normalised range and tells listeners, as host automation does; id must name a
// parameter of the state.
void setParameter(juce::AudioProcessorValueTreeState& state, const juce::String& id, float denormalisedValue)
{
    auto* parameter = state.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(denormalisedValue));
}

// Copies channel 0 of the next block into a vector so whole blocks can be compared.
std::vector<float> render(afw::dsp::LinearSmoothedBuffer<float>& ramp, int numSamples)
{
    const auto block = ramp.getNextBlock(numSamples);
    const auto* samples = block.getChannelPointer(0);
    return {samples, samples + numSamples};
}

using afw::parameters::ChoicePosition;
using afw::parameters::SliderPosition;
using afw::parameters::SwitchPosition;

// Takes every change, list by list; names the positions that had changed ("slider 2", "switch 0").
template<typename Block>
std::vector<std::string> takeChanges(Block& block)
{
    std::vector<std::string> changed;
    // position wraps an index in its list's own position type, so takeChange reads the flag of
    // that list.
    const auto takeList = [&](const std::string& list, size_t count, auto position)
    {
        // takeChange also clears the flag, so a second call right after finds nothing.
        for (size_t i = 0; i < count; ++i)
            if (block.takeChange(position(i)))
                changed.push_back(list + " " + std::to_string(i));
    };
    // Lists are read slider, switch, choice, which fixes the order of names in the result.
    takeList("slider", Block::numSliders, [](size_t i) { return SliderPosition{i}; });
    takeList("switch", Block::numBooleans, [](size_t i) { return SwitchPosition{i}; });
    takeList("choice", Block::numComboBoxes, [](size_t i) { return ChoicePosition{i}; });
    return changed;
}

using Changes = std::vector<std::string>;

// The global object and expected counts of each group.
template<typename Group>
struct GroupFacts;

// Ties a group type to its global object and expected list lengths: f sliders, b switches and c
// choices.
#define GROUP_FACTS(Type, object, f, b, c)                                                                             \
    template<>                                                                                                         \
    struct GroupFacts<groups::Type>                                                                                    \
    {                                                                                                                  \
        static const groups::Type& group() { return groups::object; }                                                  \
        static constexpr size_t sliders = f, booleans = b, comboBoxes = c;                                             \
    };

// For example MidBar has 8 sliders, 12 switches and 1 choice, so its block has 21 flags.
GROUP_FACTS(MidBar, midBar, 8, 12, 1)
GROUP_FACTS(MainTab, mainTab, 7, 0, 0)
GROUP_FACTS(Sidechain, sidechain, 15, 2, 0)
GROUP_FACTS(Detune, detune, 8, 5, 0)
GROUP_FACTS(SidechainDetune, sidechain_detune, 10, 3, 0)
GROUP_FACTS(Phaser, phaser, 6, 0, 0)
GROUP_FACTS(Resonator, resonator, 12, 0, 0)
#undef GROUP_FACTS

template<typename Group>
class ProcessorDescriptorParametersGroupTest : public testing::Test
{
protected:
    using Facts = GroupFacts<Group>;
    using Block = ProcessorDescriptorParameters<Group>;

    // The processor is declared first, so its state exists before the block below is built.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    // nullptr and {} mean no extra listener and no suffix on the ids.
    Block block{Facts::group(), processor.state, nullptr, {}};
};

using AllGroups = testing::Types<groups::MidBar, groups::MainTab, groups::Sidechain, groups::Detune,
                                 groups::SidechainDetune, groups::Phaser, groups::Resonator>;
// Each test of this suite runs once for every group in AllGroups.
TYPED_TEST_SUITE(ProcessorDescriptorParametersGroupTest, AllGroups);

class ProcessorDescriptorParametersTest : public testing::Test
{
protected:
    test::TestProcessor processor{test::makePluginParameterLayout()};
    // The same kind of block, fixed to the mid-bar group for the tests that name its parameters.
    ProcessorDescriptorParameters<groups::MidBar> midBar{groups::midBar, processor.state, nullptr, {}};
};
} // namespace

TYPED_TEST(ProcessorDescriptorParametersGroupTest, FlagCountsMatchTheGroupLists)
{
    using GroupFacts = typename TestFixture::Facts;
    using GroupBlock = typename TestFixture::Block;
    const auto& group = GroupFacts::group();

    // Checked at compile time: one flag per slider, switch and choice.
    static_assert(GroupBlock::numChangeFlags == GroupFacts::sliders + GroupFacts::booleans + GroupFacts::comboBoxes);
    EXPECT_EQ(group.sliders.size(), GroupFacts::sliders);
    EXPECT_EQ(group.booleans.size(), GroupFacts::booleans);
    EXPECT_EQ(group.comboBoxes.size(), GroupFacts::comboBoxes);

    // Choices get no ramp; only sliders and switches do.
    EXPECT_EQ(this->block.floatRamps.size(), GroupFacts::sliders);
    EXPECT_EQ(this->block.boolRamps.size(), GroupFacts::booleans);
}

TYPED_TEST(ProcessorDescriptorParametersGroupTest, FindsEveryParameterOfTheGroup)
{
    const auto& group = TestFixture::Facts::group();
    const auto& view = this->block;

    // Parameters are found by their unsuffixed ids, in list order.
    ASSERT_EQ(view.floatParameters.size(), group.sliders.size());
    for (size_t i = 0; i < group.sliders.size(); ++i)
    {
        ASSERT_NE(view.floatParameters[i], nullptr) << group.sliders[i].id;
        EXPECT_EQ(view.floatParameters[i]->getParameterID(), group.sliders[i].id);
    }

    ASSERT_EQ(view.boolParameters.size(), group.booleans.size());
    for (size_t j = 0; j < group.booleans.size(); ++j)
    {
        ASSERT_NE(view.boolParameters[j], nullptr) << group.booleans[j].id;
        EXPECT_EQ(view.boolParameters[j]->getParameterID(), group.booleans[j].id);
    }

    ASSERT_EQ(view.choiceParameters.size(), group.comboBoxes.size());
    for (size_t k = 0; k < group.comboBoxes.size(); ++k)
    {
        ASSERT_NE(view.choiceParameters[k], nullptr) << group.comboBoxes[k].id;
        EXPECT_EQ(view.choiceParameters[k]->getParameterID(), group.comboBoxes[k].id);
    }
}

// Construction raises every flag, so a first read sees every value; takeChanges clears them, so
// the second call finds none.
TYPED_TEST(ProcessorDescriptorParametersGroupTest, EveryFlagIsRaisedOnceAfterConstruction)
{
    using GroupBlock = typename TestFixture::Block;
    EXPECT_EQ(takeChanges(this->block).size(), GroupBlock::numChangeFlags);
    EXPECT_TRUE(takeChanges(this->block).empty());
}

// Sliders start at the parameter's raw value. Switches start at their default as 0 or 1, since
// nothing has changed them in the new layout.
TYPED_TEST(ProcessorDescriptorParametersGroupTest, RampsStartAtTheParameterValues)
{
    const auto& group = TestFixture::Facts::group();
    auto& state = this->processor.state;
    this->block.prepare(makeSpec(44100.0, 8));

    const auto rawValueOf = [&state](const juce::String& id) { return state.getRawParameterValue(id)->load(); };

    for (size_t i = 0; i < group.sliders.size(); ++i)
        EXPECT_EQ(render(this->block.floatRamps[i], 8), std::vector<float>(8, rawValueOf(group.sliders[i].id)))
            << group.sliders[i].id;

    for (size_t j = 0; j < group.booleans.size(); ++j)
        EXPECT_EQ(render(this->block.boolRamps[j], 8),
                  std::vector<float>(8, group.booleans[j].defaultValue ? 1.0f : 0.0f))
            << group.booleans[j].id;
}

// Each case names its list and index in MidBar; for example "phase" at 0.7 raises only slider 7
// and "PhaseBypass" only switch 11.
TEST_F(ProcessorDescriptorParametersTest, ChangesRaiseTheFlagOfTheirListPosition)
{
    // Clears the flags raised by construction so each case sees only its own.
    takeChanges(midBar);

    struct Case
    {
        const char* id;
        float value;
        const char* change;
    };
    const Case cases[] = {
        {"wow", 0.3f, "slider 0"},    {"phase", 0.7f, "slider 7"},        {"doubler", 1.0f, "switch 0"},
        {"detune", 1.0f, "switch 1"}, {"sidechain", 0.0f, "switch 3"},    {"PhaseBypass", 0.0f, "switch 11"},
        {"shake", 0.4f, "slider 1"},  {"oversampling", 2.0f, "choice 0"},
    };

    for (const auto& c : cases)
    {
        setParameter(processor.state, c.id, c.value);
        EXPECT_EQ(takeChanges(midBar), Changes{c.change}) << c.id;
    }
}

// Slider 1 ("shake") and switch 1 ("detune") share a position but not a flag.
TEST_F(ProcessorDescriptorParametersTest, SliderAndSwitchAtOnePositionKeepTheirOwnFlags)
{
    // Clears the flags raised by construction before the two changes.
    takeChanges(midBar);

    setParameter(processor.state, "detune", 1.0f);
    EXPECT_FALSE(midBar.takeChange(SliderPosition{1}));
    EXPECT_TRUE(midBar.takeChange(SwitchPosition{1}));

    setParameter(processor.state, "shake", 0.5f);
    EXPECT_FALSE(midBar.takeChange(SwitchPosition{1}));
    EXPECT_TRUE(midBar.takeChange(SliderPosition{1}));
}

// Changing the choice to index 3 raises only choice 0, and after a full block no ramp is
// smoothing, so a choice feeds no ramp.
TEST_F(ProcessorDescriptorParametersTest, ChoiceChangeTouchesNoRamp)
{
    midBar.prepare(makeSpec(48000.0, 64));
    takeChanges(midBar);

    setParameter(processor.state, "oversampling", 3.0f);
    EXPECT_EQ(takeChanges(midBar), Changes{"choice 0"});
    EXPECT_EQ(midBar.choiceParameters[0]->getIndex(), 3);

    for (auto* ramps : {&midBar.floatRamps, &midBar.boolRamps})
        for (auto& ramp : *ramps)
        {
            ramp.getNextBlock(64);
            EXPECT_FALSE(ramp.smoother.isSmoothing());
        }
}

// Notifying again with the value the ramp already targets raises the flag but does not restart the
// glide. The next sample is one more step of the first glide from 0 to 0.5.
TEST_F(ProcessorDescriptorParametersTest, SameValueRaisesTheFlagButLeavesTheRampAlone)
{
    midBar.prepare(makeSpec(44100.0, 512));
    setParameter(processor.state, "hiss", 0.5f);
    midBar.floatRamps[2].getNextBlock(100);
    // Value after 100 of the 882 steps.
    const auto reference = midBar.floatRamps[2].smoother.getCurrentValue();
    takeChanges(midBar);

    // The host sets the parameter again to the value it already holds: a direct notification.
    midBar.parameterChanged("hiss", 0.5f);
    EXPECT_EQ(takeChanges(midBar), Changes{"slider 2"});

    const auto samples = render(midBar.floatRamps[2], 1);
    // At 44.1 kHz a glide from 0 to 0.5 moves 0.5/882 per sample.
    const float step = 0.5f / 882.0f;
    EXPECT_FLOAT_EQ(samples[0], reference + step);
}

// A value set before prepare is where the ramp starts, so the whole first block holds it.
TEST_F(ProcessorDescriptorParametersTest, ValueSetBeforePrepareTakesEffectWithoutAGlide)
{
    setParameter(processor.state, "shake", 0.8f);
    midBar.prepare(makeSpec(44100.0, 16));

    EXPECT_EQ(render(midBar.floatRamps[1], 16), std::vector<float>(16, midBar.floatParameters[1]->get()));
}

// Steps are 20 ms of samples: 44100 × 0.02 = 882 and 48000 × 0.02 = 960. Sample steps − 2 is still
// below 1, and sample steps − 1 reaches it.
TEST_F(ProcessorDescriptorParametersTest, ChangeGlidesOverTwentyMilliseconds)
{
    struct Case
    {
        double sampleRate;
        int steps;
    };
    for (const auto c : {Case{44100.0, 882}, Case{48000.0, 960}})
    {
        SCOPED_TRACE(c.sampleRate);
        midBar.prepare(makeSpec(c.sampleRate));
        setParameter(processor.state, "wow", 0.0f);
        // Lets wow settle at 0 before the glide under test.
        midBar.floatRamps[0].getNextBlock(2048);

        setParameter(processor.state, "wow", 1.0f);
        const auto samples = render(midBar.floatRamps[0], 2048);

        EXPECT_LT(samples[static_cast<size_t>(c.steps) - 2], 1.0f);
        EXPECT_EQ(samples[static_cast<size_t>(c.steps) - 1], 1.0f);
        EXPECT_EQ(samples[2047], 1.0f);

        // A switch glides between 0 and 1 the same way.
        setParameter(processor.state, "doubler", 1.0f);
        const auto switchSamples = render(midBar.boolRamps[0], 2048);
        // The first switch sample is one step of a glide from 0 to 1, that is 1/steps.
        EXPECT_FLOAT_EQ(switchSamples[0], 1.0f / static_cast<float>(c.steps));
        EXPECT_EQ(switchSamples[static_cast<size_t>(c.steps) - 1], 1.0f);
        // Turns the switch off again and finishes that glide, so the next rate's case also starts
        // from off.
        setParameter(processor.state, "doubler", 0.0f);
        midBar.boolRamps[0].getNextBlock(2048);
    }
}

// Half a glide (441 steps) brings harm to about 0.5. A new target of 0 starts a full 882-step
// glide from there, with steps of reached/882, so 0 is hit only at the last sample.
TEST_F(ProcessorDescriptorParametersTest, SecondChangeMidGlideRestartsAFullGlide)
{
    midBar.prepare(makeSpec(44100.0));
    setParameter(processor.state, "harm", 1.0f);
    const auto reached = render(midBar.floatRamps[4], 441).back();

    setParameter(processor.state, "harm", 0.0f);
    const auto samples = render(midBar.floatRamps[4], 882);
    EXPECT_FLOAT_EQ(samples[0], reached - reached / 882.0f);
    EXPECT_GT(samples[880], 0.0f);
    EXPECT_EQ(samples[881], 0.0f);
}

// A change made on another thread raises the flag at once. The ramp's target stays 0 until a block
// is rendered, then becomes the parameter value, so the first sample is 0.6/960 at 48 kHz.
TEST_F(ProcessorDescriptorParametersTest, ChangeFromAnotherThreadIsPickedUpAtTheNextBlock)
{
    midBar.prepare(makeSpec(48000.0, 64));
    takeChanges(midBar);

    std::thread automation([this] { setParameter(processor.state, "squeal", 0.6f); });
    automation.join();

    EXPECT_EQ(takeChanges(midBar), Changes{"slider 3"});
    EXPECT_EQ(midBar.floatRamps[3].smoother.getTargetValue(), 0.0f); // not yet: only the audio side applies it
    const auto samples = render(midBar.floatRamps[3], 64);
    EXPECT_EQ(midBar.floatRamps[3].smoother.getTargetValue(), midBar.floatParameters[3]->get());
    EXPECT_FLOAT_EQ(samples[0], 0.6f / 960.0f);
}

// A parameter of another group, a differently cased id and an unknown id raise no flag and start
// no glide.
TEST_F(ProcessorDescriptorParametersTest, ForeignIdsChangeNothing)
{
    midBar.prepare(makeSpec(44100.0, 32));
    takeChanges(midBar);

    setParameter(processor.state, "input", 12.0f); // a main-tab parameter
    midBar.parameterChanged("WOW", 1.0f);          // ids are case-sensitive
    midBar.parameterChanged("unknown", 1.0f);

    EXPECT_TRUE(takeChanges(midBar).empty());
    for (auto& ramp : midBar.floatRamps)
    {
        ramp.getNextBlock(32);
        EXPECT_FALSE(ramp.smoother.isSmoothing());
    }
}

// Each block has its own flags and ramps: taking a flag from one leaves the other's raised, and
// each glide runs at its own prepared rate, 882 or 960 steps.
TEST_F(ProcessorDescriptorParametersTest, TwoBlocksOnOneGroupReactIndependently)
{
    ProcessorDescriptorParameters<groups::Phaser> first(groups::phaser, processor.state, nullptr, {});
    ProcessorDescriptorParameters<groups::Phaser> second(groups::phaser, processor.state, nullptr, {});
    first.prepare(makeSpec(44100.0, 64));
    second.prepare(makeSpec(48000.0, 64));
    takeChanges(first);
    takeChanges(second);

    const auto& id = groups::phaser.sliders[2].id;
    const auto& range = groups::phaser.sliders[2].range;
    setParameter(processor.state, id, range.end);

    EXPECT_EQ(takeChanges(first), Changes{"slider 2"});
    const auto firstStart = render(first.floatRamps[2], 64)[0];

    // The second block's flag is still raised, and its ramp runs at its own rate.
    EXPECT_EQ(takeChanges(second), Changes{"slider 2"});
    const auto secondStart = render(second.floatRamps[2], 64)[0];
    const auto from = groups::phaser.sliders[2].defaultValue;
    EXPECT_FLOAT_EQ(firstStart, from + (range.end - from) / 882.0f);
    EXPECT_FLOAT_EQ(secondStart, from + (range.end - from) / 960.0f);
}

TEST_F(ProcessorDescriptorParametersTest, AudioSideWorkAndNotificationsAllocateNothing)
{
    midBar.prepare(makeSpec(44100.0, 512));

    // The ids are made before the counter, so their strings are not counted.
    const juce::String oversampling("oversampling"), phase("phase");

    // Counts allocations made while it exists, up to the count() call below.
    test::AllocationCounter allocations;
    midBar.parameterChanged(oversampling, 1.0f);
    midBar.parameterChanged(phase, 0.25f);
    using Block = decltype(midBar);
    bool anyChange = false;
    for (size_t i = 0; i < Block::numSliders; ++i)
        anyChange = midBar.takeChange(SliderPosition{i}) || anyChange;
    for (size_t i = 0; i < Block::numBooleans; ++i)
        anyChange = midBar.takeChange(SwitchPosition{i}) || anyChange;
    anyChange = midBar.takeChange(ChoicePosition{0}) || anyChange;
    const float value = midBar.floatParameters[7]->get();
    midBar.floatRamps[7].getNextBlock(512);
    EXPECT_EQ(allocations.count(), 0u);

    // True because parameterChanged raised the flags for oversampling and phase.
    EXPECT_TRUE(anyChange);
    EXPECT_GE(value, 0.0f);
}

// Building the fixture's block alone has created the child under the root.
TEST_F(ProcessorDescriptorParametersTest, CreatesTheNonAudioChild)
{
    EXPECT_TRUE(processor.state.state.getChildWithName("NonAudioParameters").isValid());
}

namespace
{
// A parameter group whose lists disagree with its stated sizes, and which declares one
// non-automatable value.
struct MismatchedGroup : afw::parameters::ProcessorDescriptor
{
    // The stated sizes are below the lists filled in: 1 slider and 1 switch against 3 and 2, and 0
    // choices against 1.
    static constexpr int numSliders = 1;
    static constexpr int numBooleans = 1;
    static constexpr int numComboBoxes = 0;

    MismatchedGroup()
    {
        sliders.resize(3);
        booleans.resize(2);
        comboBoxes.resize(1);
        const char* sliderIds[] = {"a", "b", "c"};
        for (size_t i = 0; i < sliders.size(); ++i)
            sliders[i].id = sliderIds[i];
        booleans[0].id = "on";
        booleans[1].id = "off";
        comboBoxes[0].id = "choice";
        comboBoxes[0].choices = {"one", "two"};
        // The group's one non-automatable value: an int named "counter" with default 7.
        intValues.push_back({"counter", "Counter", 7});
    }
};

class CountingListener : public juce::AudioProcessorValueTreeState::Listener
{
public:
    void parameterChanged(const juce::String&, float) override { ++calls; }
    // Atomic, so the count can be read while notifications arrive from another thread.
    std::atomic<int> calls{0};
};
} // namespace

// Flags exist only for the stated sizes, 1 + 1 + 0 = 2. Setting b, c, off or choice raises none,
// yet the slider pointers and ramps still cover all 3 records.
TEST(ProcessorDescriptorParametersGuard, RecordsBeyondTheStatedSizesGetNoFlag)
{
    const MismatchedGroup group;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    group.addToParameterLayout(layout, true);
    test::TestProcessor processor(std::move(layout));

    ProcessorDescriptorParameters<MismatchedGroup> block(group, processor.state, nullptr, {});
    static_assert(decltype(block)::numChangeFlags == 2);
    takeChanges(block);

    // Records past the stated sizes still have their pointers and ramps, but no flag.
    for (const char* id : {"b", "c", "off", "choice"})
    {
        setParameter(processor.state, id, 1.0f);
        EXPECT_TRUE(takeChanges(block).empty()) << id;
    }
    EXPECT_EQ(block.floatRamps.size(), 3u);
    EXPECT_NE(block.floatParameters[2], nullptr);

    setParameter(processor.state, "a", 0.5f);
    EXPECT_EQ(takeChanges(block), Changes{"slider 0"});
    setParameter(processor.state, "on", 1.0f);
    EXPECT_EQ(takeChanges(block), Changes{"switch 0"});
}

// With the suffix "0" the block looks up "a0", registers the extra listener beside its own, and
// writes the group's non-audio value as "counter0".
TEST(ProcessorDescriptorParametersLifetime, SuffixNonAudioValuesAndExtraListener)
{
    const MismatchedGroup group;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    group.addToParameterLayout(layout, false); // ids get the instance number "0"
    test::TestProcessor processor(std::move(layout));

    // The test holds the same child that the block writes its values into.
    auto nonAudio = processor.state.state.getOrCreateChildWithName("NonAudioParameters", nullptr);
    CountingListener extra;
    {
        // The block lives only in this scope, so the checks after it see the state once it is
        // destroyed.
        ProcessorDescriptorParameters<MismatchedGroup> block(group, processor.state, &extra, "0");
        EXPECT_EQ(block.floatParameters[0]->getParameterID(), "a0");
        takeChanges(block);

        setParameter(processor.state, "a0", 0.25f);
        EXPECT_EQ(takeChanges(block), Changes{"slider 0"});
        EXPECT_EQ(extra.calls.load(), 1);

        // The non-automatable value got its default, under the suffixed name, and a manager.
        EXPECT_EQ(static_cast<int>(nonAudio["counter0"]), 7);
        ASSERT_EQ(block.nonAudioParameters.size(), 1);
        EXPECT_EQ(block.nonAudioParameters[0]->id, "counter0");
    }

    // Both listeners are gone with the block.
    setParameter(processor.state, "a0", 0.75f);
    // Still 1: the extra listener heard the first change but not this one, made after the block
    // was destroyed.
    EXPECT_EQ(extra.calls.load(), 1);

    // An existing value is kept by the next block.
    nonAudio.setProperty("counter0", 3, nullptr);
    // A new block with the same suffix keeps the stored 3 instead of writing the default 7.
    ProcessorDescriptorParameters<MismatchedGroup> again(group, processor.state, nullptr, "0");
    EXPECT_EQ(static_cast<int>(nonAudio["counter0"]), 3);
}
