#include "dsp/Vornalt.h"
#include "support/AllocationCounter.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The engine on a parameter state with the plug-in's full layout.
class EngineFixture : public ::testing::Test
{
protected:
    explicit EngineFixture(
        juce::AudioProcessorValueTreeState::ParameterLayout layout = test::makePluginParameterLayout())
        : processor(std::move(layout), "quorinVornaltParameters")
    {
    }

    void set(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    // Prepares and runs half a second of silence: a new engine fades its gains
    // in from silence, and a new rate or block size restarts the latency delay.
    void prepare(double rate, int block)
    {
        blockSize = block;
        engine.initialize({rate, static_cast<juce::uint32>(block), 2});
        work.setSize(2, block);
        run(std::vector<double>((size_t)rate / 2, 0.0));
    }

    // Runs `input` through the engine (both channels) and returns channel 0.
    std::vector<double> run(const std::vector<double>& input)
    {
        std::vector<double> output;
        for (size_t start = 0; start < input.size(); start += (size_t)blockSize)
        {
            const auto length = std::min((size_t)blockSize, input.size() - start);
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(input.data() + start, length, work.getWritePointer(channel));
            auto block = juce::dsp::AudioBlock<double>(work).getSubBlock(0, length);
            const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
            engine.process(block, noSidechain);
            output.insert(output.end(), work.getReadPointer(0), work.getReadPointer(0) + length);
        }
        return output;
    }

    test::TestProcessor processor;
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
    int blockSize = 0;
};

// The plug-in's parameters as JUCE's own classes, which keep whatever value they are handed, NaN
// included, as the plug-in's parameters did before they guarded themselves: the way to put a NaN into
// the engine's filters.
juce::AudioProcessorValueTreeState::ParameterLayout makeUnguardedPluginLayout()
{
    test::TestProcessor guarded(test::makePluginParameterLayout());
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (auto* parameter : guarded.getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        const juce::ParameterID id{ranged.paramID, 0};
        const auto defaultValue = ranged.convertFrom0to1(ranged.getDefaultValue());
        if (const auto* slider = dynamic_cast<juce::AudioParameterFloat*>(parameter))
            layout.add(std::make_unique<juce::AudioParameterFloat>(id, ranged.name, slider->range, defaultValue));
        else if (const auto* choice = dynamic_cast<juce::AudioParameterChoice*>(parameter))
            layout.add(std::make_unique<juce::AudioParameterChoice>(id, ranged.name, choice->choices,
                                                                    juce::roundToInt(defaultValue)));
        else
            layout.add(std::make_unique<juce::AudioParameterBool>(id, ranged.name, defaultValue >= 0.5f));
    }
    return layout;
}

class EngineOnUnguardedParameters : public EngineFixture
{
protected:
    EngineOnUnguardedParameters()
        : EngineFixture(makeUnguardedPluginLayout())
    {
    }
};

double x16Latency()
{
    juce::dsp::Oversampling<double> x16(2, 4, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true,
                                        false);
    x16.initProcessing(0);
    return x16.getLatencyInSamples();
}
} // namespace

TEST_F(EngineFixture, ReportsTheTruncatedLatencyOfTheX16Oversampler)
{
    const auto expected = static_cast<int>(x16Latency());
    EXPECT_EQ(engine.latencySamples, expected);
    for (const auto rate : {44100.0, 96000.0})
        for (const auto block : {1, 480, 2048})
        {
            prepare(rate, block);
            EXPECT_EQ(engine.latencySamples, expected);
        }
}

TEST_F(EngineFixture, IsBitExactBehindItsLatencyAtMixZeroAndX1)
{
    set("mix", 0.0f);
    set("input", 24.0f);
    set("output", -48.0f);
    for (const auto rate : {44100.0, 48000.0})
        for (const auto block : {64, 333})
        {
            prepare(rate, block);
            const auto input = test::makeNoise(8192, 5, 0.8);
            const auto output = run(input);
            const auto latency = (size_t)engine.latencySamples;
            for (size_t i = 0; i < latency; ++i)
                ASSERT_EQ(output[i], 0.0);
            for (size_t i = 0; i + latency < input.size(); ++i)
                ASSERT_EQ(output[i + latency], input[i]) << rate << "/" << block << " sample " << i;
        }
}

TEST_F(EngineFixture, KeepsEveryFactorAlignedWithinOneSample)
{
    set("mix", 0.0f);
    for (const auto factor : {0.0f, 1.0f, 2.0f, 3.0f})
    {
        set("oversampling", factor);
        prepare(48000.0, 256);
        // The oversampled stage is dry at mix 0, so what comes out is the
        // oversampler's own path plus the compensation delay.
        const auto output = run(test::makeImpulse(1024, 100));
        const auto peakAt = std::distance(output.begin(), std::max_element(output.begin(), output.end()));
        EXPECT_NEAR((double)peakAt - 100.0, (double)engine.latencySamples, 1.0) << "factor " << factor;
    }
}

TEST_F(EngineFixture, RampsTheGainsOver20Milliseconds)
{
    set("mix", 1.0f);
    set("output", 0.0f);
    set("saturation", 0.0f);
    set("color", 0.0f);
    prepare(48000.0, 4096);

    set("input", 12.0f);
    const auto output = run(std::vector<double>(4096, 0.01));
    const auto latency = (size_t)engine.latencySamples;
    const auto target = 0.01 * std::pow(10.0, 12.0 / 20.0);
    // 960 steps at 48 kHz: still moving just before, settled at the end.
    EXPECT_LT(output[latency + 900], target * 0.999);
    EXPECT_NEAR(output[latency + 1000], target, target * 1e-3);
}

TEST_F(EngineFixture, FadesSaturationBackInAfterAFactorChange)
{
    set("mix", 1.0f);
    set("saturation", 1.0f);
    prepare(48000.0, 480);
    const auto sine = test::makeSine(200.0, 48000.0, 48000, 0.9);
    run(sine);
    const auto settled = run(sine);

    set("oversampling", 1.0f);
    const auto after = run(sine);
    // Block of the change: dry. Over the next 0.05 s (2400 samples) the wet
    // share rises; after that it is back to where it was.
    const auto latency = (size_t)engine.latencySamples;
    const auto differenceFromSettled = [&](size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += std::abs(after[i] - settled[i]);
        return sum / double(to - from);
    };
    EXPECT_GT(differenceFromSettled(latency + 480, latency + 960),
              differenceFromSettled(latency + 4800, latency + 6000));
    EXPECT_TRUE(test::isCleanSignal(after.data(), (int)after.size()));
}

// A preparation starts the stages from rest, on and off fades included, while the settings taken
// before stay in force: a module switched on before it is heard after it, though none of its
// parameters moved in between.
TEST_F(EngineFixture, PreparingAgainKeepsEveryModuleThatWasOnHeard)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    set("mix", 1.0f);
    const auto sine = test::makeSine(330.0, rate, static_cast<int>(0.3 * rate), 0.5);
    // Behind the on/off fades and the gains' ramps.
    const auto settledFrom = static_cast<size_t>(0.15 * rate);

    struct Module
    {
        const char* amount;
        const char* onSwitch;
    };
    for (const auto& module :
         {Module{"wow", "WowBypass"}, Module{"shake", "ShakeBypass"}, Module{"harm", "HarmBypass"},
          Module{"magnet", "MagnetBypass"}, Module{"resonator", "ResonatorBypass"}, Module{"phase", "PhaseBypass"}})
    {
        set(module.amount, 1.0f);
        set(module.onSwitch, 1.0f);
        prepare(rate, block);
        run(sine);
        prepare(rate, block);
        const auto on = run(sine);

        set(module.onSwitch, 0.0f);
        prepare(rate, block);
        const auto off = run(sine);

        auto largestDifference = 0.0;
        for (auto i = settledFrom; i < sine.size(); ++i)
            largestDifference = std::max(largestDifference, std::abs(on[i] - off[i]));
        EXPECT_GT(largestDifference, 0.01) << module.amount;
    }
}

TEST_F(EngineFixture, RunsEveryModuleAtFullAmountCleanlyAndWithoutAllocating)
{
    for (const auto* id : {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"})
        set(id, 1.0f);
    for (const auto* id : {"WowBypass", "ShakeBypass", "HissBypass", "SquealBypass", "HarmBypass", "MagnetBypass",
                           "ResonatorBypass", "PhaseBypass", "doubler", "detune", "sidechainDetune", "sidechain"})
        set(id, 1.0f);
    set("mix", 1.0f);

    for (const auto factor : {0.0f, 3.0f})
    {
        set("oversampling", factor);
        prepare(48000.0, 256);

        // A loud side-chain key drives every modulation and the side-chain detune.
        juce::AudioBuffer<float> key(2, 256);
        for (int i = 0; i < 256; ++i)
            key.setSample(0, i, (i / 32) % 2 == 0 ? 0.9f : -0.9f);
        key.copyFrom(1, 0, key, 0, 0, 256);
        const auto noise = test::makeNoise(256 * 200, 11, 0.7);

        std::size_t allocations = 0;
        for (int block = 0; block < 200; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n(noise.data() + block * 256, 256, work.getWritePointer(channel));
            auto mainBlock = juce::dsp::AudioBlock<double>(work);
            const auto keyBlock = juce::dsp::AudioBlock<const float>(key);
            {
                test::AllocationCounter counter;
                engine.process(mainBlock, keyBlock);
                if (block > 2)
                    allocations += counter.count();
            }
            ASSERT_TRUE(test::isCleanSignal(work)) << "factor " << factor << " block " << block;
            ASSERT_LT(work.getMagnitude(0, 256), 16.0f);
        }
        EXPECT_EQ(allocations, 0u) << "factor " << factor;
    }
}

TEST_F(EngineFixture, ReturningToAFactorStartsItsOversamplerClean)
{
    set("mix", 1.0f);
    set("saturation", 0.0f);
    prepare(48000.0, 256);

    // Loud audio through x2, then x1 for a while, then silence into x2 again:
    // anything that comes out of x2 now is stale filter history.
    set("oversampling", 1.0f);
    run(test::makeNoise(4096, 2, 0.9));
    set("oversampling", 0.0f);
    run(std::vector<double>(4096, 0.0));
    set("oversampling", 1.0f);
    const auto output = run(std::vector<double>(4096, 0.0));
    for (size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ(output[i], 0.0) << i;
}

// The Detune switch engaged while audio runs, after the first block: with a stop time of 2 s the tape
// slows linearly, so a 1 kHz tone falls to 750, 500 and 250 Hz after 0.5, 1 and 1.5 s.
TEST_F(EngineFixture, DetuneEngagedWhileRunningSlowsTheTape)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    set("mix", 1.0f);
    set("saturation", 0.0f);
    set("downtime", 2000.0f);
    prepare(rate, block);

    const auto tone = test::makeSine(1000.0, rate, static_cast<int>(2.0 * rate), 0.5);
    const std::vector<double> firstBlock(tone.begin(), tone.begin() + block);
    run(firstBlock);
    set("detune", 1.0f);
    const auto output = run(std::vector<double>(tone.begin() + block, tone.end()));

    // The tone's frequency over 40 ms centred `seconds` after the switch.
    const auto frequencyAt = [&](double seconds)
    {
        const auto window = static_cast<int>(0.04 * rate);
        const auto centre = static_cast<int>(seconds * rate) + engine.latencySamples;
        return test::zeroCrossingFrequency(output, centre - window / 2, window, rate);
    };

    EXPECT_NEAR(frequencyAt(0.5), 750.0, 30.0);
    EXPECT_NEAR(frequencyAt(1.0), 500.0, 30.0);
    EXPECT_NEAR(frequencyAt(1.5), 250.0, 30.0);
}

// A NaN that once reached a filter is gone after the next preparation, also at the same rate and
// block size. The mix and the colour, handed NaN for a block and then their values back, leave the
// Color filter holding NaN in its state until the engine is prepared. (NaN in other parameters reaches
// table lookups that are no place for it; the plug-in's own parameters never pass NaN on.)
TEST_F(EngineOnUnguardedParameters, PreparingAgainClearsANanLeftInAFilter)
{
    constexpr int block = 512;
    prepare(48000.0, block);
    const auto sine = test::makeSine(220.0, 48000.0, 4 * block, 0.5);
    const std::vector<double> oneBlock(sine.begin(), sine.begin() + block);

    for (const auto* id : {"mix", "color"})
    {
        auto* parameter = processor.state.getParameter(id);
        const auto value = parameter->getValue();
        parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
        run(oneBlock);
        parameter->setValueNotifyingHost(value);
        const auto unprepared = run(sine);
        EXPECT_FALSE(test::isCleanSignal(unprepared.data(), static_cast<int>(unprepared.size())))
            << id << ": the NaN is meant to stay in the filter until a preparation";

        engine.initialize({48000.0, static_cast<juce::uint32>(block), 2});
        const auto output = run(sine);
        EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size()))) << id;
    }
}
