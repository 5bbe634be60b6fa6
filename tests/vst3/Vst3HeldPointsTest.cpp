// A host's point after a block's last grid point is heard from the next grid point, in a later
// block; what the host does between the two blocks must not undo it or let it undo the host's next
// word. Driven through the built VST3 as hosts drive it: the parameter holds the point's value as
// soon as the block returns (a session saved then stores it, the host's Bypass as much as the
// plug-in's own parameters); a session or preset loaded next wins over it, and the controller shows
// the host what the session restored; a deactivation or a new set-up keeps it; an empty flush
// neither changes the output nor moves the sample a point is heard from.

#include "Vst3RawController.h"
#include "Vst3RawHost.h"
#include "Vst3SavedValues.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using host::savedValueIn;
using host::savedValueOf;
using host::Vst3RawController;
using host::Vst3RawHost;
using Changes = std::vector<Vst3RawHost::ParameterChange>;

constexpr double sampleRate = 48000.0;
constexpr int preparedSize = 512;

// A 220 Hz sine at -12 dBFS on both main channels; silence on the side-chain.
class SineInput
{
public:
    explicit SineInput(int maxLength)
        : buffer(4, maxLength)
    {
    }

    // The next `length` samples, with the output buffer beside them.
    void next(int length)
    {
        buffer.setSize(4, length, false, false, true);
        output.setSize(2, length, false, false, true);
        buffer.clear();
        for (int i = 0; i < length; ++i, ++position)
        {
            const auto value = 0.25f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                                   static_cast<double>(position) / sampleRate));
            buffer.setSample(0, i, value);
            buffer.setSample(1, i, value);
        }
    }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> output;
    long long position = 0;
};

bool play(Vst3RawHost& plugin, SineInput& input, int length, const Changes& changes)
{
    input.next(length);
    return plugin.process(length, input.buffer.getArrayOfWritePointers(), input.buffer.getArrayOfWritePointers() + 2,
                          input.output.getArrayOfWritePointers(), changes) == Steinberg::kResultTrue;
}

struct Values
{
    float mix;
    float saturation;
    bool bypassed;
};

// An instance with its controller connected, as a host runs it.
struct HostedInstance
{
    HostedInstance()
        : plugin(VORNALT_VST3_BUNDLE)
        , controller(plugin, VORNALT_VST3_BUNDLE)
    {
    }

    Steinberg::Vst::ParamID bypassId() const { return controller.bypassId().value_or(Steinberg::Vst::kNoParamId); }

    // A session or preset the host loads: the component restores it, then the controller takes it.
    bool load(const std::vector<char>& state)
    {
        if (plugin.restoreState(state) != Steinberg::kResultOk)
            return false;
        controller.loadComponentState(state);
        return true;
    }

    Vst3RawHost plugin;
    Vst3RawController controller;
};

// Whether a fresh instance that loads `state` shows the host its Bypass on.
bool restoresBypassed(const std::vector<char>& state)
{
    HostedInstance fresh;
    EXPECT_TRUE(fresh.load(state));
    return fresh.controller.shownValue(fresh.bypassId()) >= 0.5;
}

// The values a session saved now stores.
Values savedValues(Vst3RawHost& plugin)
{
    const auto state = plugin.saveState();
    return {savedValueIn(state, "mix"), savedValueIn(state, "saturation"), restoresBypassed(state)};
}

// What the host does between the block whose last samples hold the points and the next block.
struct HostSequence
{
    const char* name;
    // Whether the values are read before the next block, or after it.
    bool readBeforeNextBlock;
    // The values then expected: the host's last points, or the state it loaded.
    enum class Expected
    {
        lastPoints,
        loadedState,
        stateSavedBefore
    } expected;
    std::function<bool(HostedInstance&, const std::vector<char>& loaded, const std::vector<char>& savedBefore)> act;
};

bool flush(Vst3RawHost& plugin, const Changes& changes = {})
{
    SineInput none(1);
    none.next(0);
    return plugin.process(0, none.buffer.getArrayOfWritePointers(), none.buffer.getArrayOfWritePointers() + 2,
                          none.output.getArrayOfWritePointers(), changes) == Steinberg::kResultTrue;
}

const HostSequence hostSequences[]{
    {"a session saved as the block returns", true, HostSequence::Expected::lastPoints,
     [](auto&, const auto&, const auto&) { return true; }},
    {"the next block", false, HostSequence::Expected::lastPoints, [](auto&, const auto&, const auto&) { return true; }},
    {"a session loaded", false, HostSequence::Expected::loadedState,
     [](HostedInstance& host, const auto& loaded, const auto&) { return host.load(loaded); }},
    {"a session loaded, read before the next block", true, HostSequence::Expected::loadedState,
     [](HostedInstance& host, const auto& loaded, const auto&) { return host.load(loaded); }},
    {"processing stopped, a session loaded, processing started", false, HostSequence::Expected::loadedState,
     [](HostedInstance& host, const auto& loaded, const auto&)
     { return host.plugin.setProcessing(false) && host.load(loaded) && host.plugin.setProcessing(true); }},
    {"a revert to the session saved before", false, HostSequence::Expected::stateSavedBefore,
     [](HostedInstance& host, const auto&, const auto& savedBefore) { return host.load(savedBefore); }},
    {"a session loaded, then an empty flush", false, HostSequence::Expected::loadedState,
     [](HostedInstance& host, const auto& loaded, const auto&) { return host.load(loaded) && flush(host.plugin); }},
    {"an empty flush", false, HostSequence::Expected::lastPoints,
     [](HostedInstance& host, const auto&, const auto&) { return flush(host.plugin); }},
    {"a deactivation", false, HostSequence::Expected::lastPoints,
     [](HostedInstance& host, const auto&, const auto&) { return host.plugin.restart(); }},
    {"a deactivation, read while inactive", true, HostSequence::Expected::lastPoints,
     [](HostedInstance& host, const auto&, const auto&) { return host.plugin.restart(); }},
    {"a new set-up", false, HostSequence::Expected::lastPoints,
     [](HostedInstance& host, const auto&, const auto&) { return host.plugin.setUpAgain(44100.0, 256); }},
};
} // namespace

TEST(Vst3HeldPoints, TheHostsLastPointsAndTheStateItLoadsWinWhateverItDoesBetweenBlocks)
{
    const auto mix = Vst3RawHost::parameterIdOf("mix");
    const auto saturation = Vst3RawHost::parameterIdOf("saturation");
    // The host bypasses the plug-in with its last points; the sessions it loads are not bypassed.
    constexpr Values lastPoints{0.1f, 0.2f, true}, loadedState{0.9f, 0.9f, false}, savedBefore{0.3f, 0.4f, false};

    for (const auto blockLength : {500, 512, 31})
        for (const auto& sequence : hostSequences)
        {
            SCOPED_TRACE(std::string(sequence.name) + ", blocks of " + std::to_string(blockLength));
            HostedInstance host;
            auto& plugin = host.plugin;
            ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
            const auto bypass = host.bypassId();
            ASSERT_NE(bypass, Steinberg::Vst::kNoParamId);
            ASSERT_TRUE(plugin.prepare(sampleRate, preparedSize, true));
            // The transport plays: the host's points reach the plug-in through its blocks alone.
            plugin.setTransportPlaying(true);
            SineInput input(preparedSize);

            // The state to load, then the state saved just before the automated block.
            ASSERT_TRUE(
                play(plugin, input, blockLength, {{mix, 0, loadedState.mix}, {saturation, 0, loadedState.saturation}}));
            const auto loaded = plugin.saveState();
            ASSERT_TRUE(
                play(plugin, input, blockLength, {{mix, 0, savedBefore.mix}, {saturation, 0, savedBefore.saturation}}));
            for (int block = 0; block < 20; ++block)
                ASSERT_TRUE(play(plugin, input, blockLength, {}));
            const auto before = plugin.saveState();

            // Mix and Bypass at the block's last sample, Saturation two samples before it: all after
            // its last grid point wherever the block ends (blocks of 31 that start on the grid have
            // none after it). The host shows the Bypass it sends.
            ASSERT_TRUE(play(plugin, input, blockLength,
                             {{saturation, blockLength - 3, lastPoints.saturation},
                              {mix, blockLength - 1, lastPoints.mix},
                              {bypass, blockLength - 1, 1.0}}));
            host.controller.showValue(bypass, 1.0);
            ASSERT_TRUE(sequence.act(host, loaded, before));
            if (!sequence.readBeforeNextBlock)
            {
                ASSERT_TRUE(play(plugin, input, blockLength, {}));
            }

            const auto expected = sequence.expected == HostSequence::Expected::lastPoints    ? lastPoints
                                  : sequence.expected == HostSequence::Expected::loadedState ? loadedState
                                                                                             : savedBefore;
            const auto values = savedValues(plugin);
            EXPECT_NEAR(values.mix, expected.mix, 1.0e-4);
            EXPECT_NEAR(values.saturation, expected.saturation, 1.0e-4);
            EXPECT_EQ(values.bypassed, expected.bypassed) << "the saved session's Bypass";
            EXPECT_EQ(host.controller.shownValue(bypass) >= 0.5, expected.bypassed) << "the Bypass the host shows";

            // A few blocks on, nothing held before the sequence comes back.
            for (int block = 0; block < 4; ++block)
                ASSERT_TRUE(play(plugin, input, blockLength, {}));
            const auto settled = savedValues(plugin);
            EXPECT_NEAR(settled.mix, expected.mix, 1.0e-4);
            EXPECT_NEAR(settled.saturation, expected.saturation, 1.0e-4);
            EXPECT_EQ(settled.bypassed, expected.bypassed) << "the Bypass the instance plays";
        }
}

TEST(Vst3HeldPoints, EmptyFlushesBetweenBlocksChangeNeitherTheOutputNorWhenAPointIsHeard)
{
    // Blocks of 33; Mix changes at stream sample 6001, after the last grid point (5984) of the block
    // that holds it, so it is heard from grid point 6016, a block later. Saturation is on, so that
    // Mix is heard.
    const auto mix = Vst3RawHost::parameterIdOf("mix");
    const auto saturation = Vst3RawHost::parameterIdOf("saturation");
    constexpr int blockLength = 33;
    constexpr int pointSample = 6001;
    constexpr int length = 9009;
    // The output's step behind the engine: a change heard from input sample 6016 reaches the output
    // at sample 6048 at the earliest.
    constexpr size_t firstSampleHeard = 6016 + 32;

    struct Output
    {
        std::vector<float> left, right;
    };
    const auto run = [&](bool withPoint, bool flushes)
    {
        Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
        EXPECT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
        EXPECT_TRUE(plugin.prepare(sampleRate, preparedSize, true));
        SineInput input(blockLength);
        Output output;
        for (int start = 0; start < length; start += blockLength)
        {
            Changes changes;
            if (start == 0)
                changes.push_back({saturation, 0, 1.0});
            if (withPoint && pointSample >= start && pointSample < start + blockLength)
                changes.push_back({mix, pointSample - start, 1.0});
            EXPECT_TRUE(play(plugin, input, blockLength, changes));
            for (int i = 0; i < blockLength; ++i)
            {
                output.left.push_back(input.output.getSample(0, i));
                output.right.push_back(input.output.getSample(1, i));
            }
            if (flushes)
            {
                EXPECT_TRUE(flush(plugin));
            }
        }
        return output;
    };
    const auto firstDifference = [](const Output& a, const Output& b)
    {
        for (size_t i = 0; i < a.left.size(); ++i)
            if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
                return i;
        return a.left.size();
    };

    const auto unchanged = run(false, false);
    const auto plain = run(true, false);
    const auto flushed = run(true, true);
    EXPECT_EQ(firstDifference(plain, flushed), plain.left.size()) << "the flushes changed the output";
    const auto heardFrom = firstDifference(unchanged, flushed);
    EXPECT_GE(heardFrom, firstSampleHeard) << "the point was heard before its grid point";
    EXPECT_LT(heardFrom, firstSampleHeard + 200) << "the point was not heard";
}

TEST(Vst3HeldPoints, AFlushThatSetsAHeldParameterAnewWins)
{
    const auto mix = Vst3RawHost::parameterIdOf("mix");
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    ASSERT_TRUE(plugin.prepare(sampleRate, preparedSize, true));
    SineInput input(preparedSize);
    ASSERT_TRUE(play(plugin, input, 500, {{mix, 499, 0.1}}));
    ASSERT_TRUE(flush(plugin, {{mix, 0, 0.7}}));
    for (int block = 0; block < 3; ++block)
        ASSERT_TRUE(play(plugin, input, 500, {}));
    EXPECT_NEAR(savedValueOf(plugin, "mix"), 0.7f, 1.0e-4);
}
