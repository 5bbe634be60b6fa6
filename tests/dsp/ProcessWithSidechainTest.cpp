/*
 * Drives a probe subclass of ProcessWithSidechain with silence or noise to pin down what the base
 * does around its module: it skips and resets a resting module, crossfades switching, amount and
 * global mix linearly over test::moduleRampSteps samples, clamps a modulated amount, and gates
 * side-chain modulation. The probe adds whatever amount the base hands it to each sample, so on
 * silence the output reads back that value directly. The fixture is run for every combination of
 * test sample rate and block size. A typed suite then checks that four real modules allocate
 * nothing while being switched, modulated and rested.
 */
#include "dsp/ProcessWithSidechain.h"
#include "dsp/modules/Flutter.h"
#include "dsp/modules/Harm.h"
#include "dsp/modules/Saturator.h"
#include "dsp/modules/Wow.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

namespace
{
// A module whose output shows what the base handed it: it adds its amount to
// every sample, the settled one in the scalar variant and the per-sample one
// otherwise. On silence the output is therefore amount x crossfade.
class ProbeModule final : public ProcessWithSidechain
{
public:
    // The flag also goes to the base, but the probe keeps its own copy so that its scalar variant
    // can rebuild amount x global mix itself; the per-sample variant's amount block already
    // carries it.
    ProbeModule(bool amountAsMix, bool scaleByGlobalMix)
        : ProcessWithSidechain(amountAsMix, scaleByGlobalMix)
        , multipliesByGlobalMix(scaleByGlobalMix)
    {
    }

    // Counts reset() calls, which the base makes once for each block it skips, so a resting run of
    // k blocks adds k.
    int resets = 0;
    // These two counters show which of the two processing variants the base chose for each block
    // that was not skipped.
    int scalarBlocks = 0;
    int perSampleBlocks = 0;

private:
    void processInternal(juce::dsp::AudioBlock<double> block) override
    {
        const auto offset = multipliesByGlobalMix ? getAmount() * getGlobalMixInput() : getAmount();
        block.add(static_cast<double>(offset));
        ++scalarBlocks;
    }

    void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) override
    {
        // Indexes the amount block by the audio channel, so the base must hand over at least as
        // many amount channels as the audio has, even when the modulation given to it is mono or
        // empty.
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                block.getChannelPointer(channel)[i] += amountBlock.getChannelPointer(channel)[i];
        ++perSampleBlocks;
    }

    void reset() override { ++resets; }
    void setMixInternal(float, float) override {}
    void prepareInternal(const juce::dsp::ProcessSpec&) override {}

    const bool multipliesByGlobalMix;
};

// Parameters are (sample rate, block size).
class ProcessWithSidechainTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    // Length of every crossfade and parameter glide, in samples, for the current rate.
    int steps() const { return test::moduleRampSteps(sampleRate()); }
    juce::dsp::ProcessSpec spec() const { return test::stereoSpec(sampleRate(), blockSize()); }

    // Enabled, amount and global mix at rest, side-chain switch on but the
    // module's modulation inactive, so the gate is shut.
    void prepareSettled(ProbeModule& module, float amount, float globalMix = 1.0f)
    {
        test::prepareSettled(module, spec(), amount, globalMix);
        // The switch alone leaves the gate shut; a test opens it by also calling
        // setSidechainActive(true).
        module.setSidechainEnabled(true);
    }

    juce::AudioBuffer<double> runSilence(ProbeModule& module, int numSamples, float modulation = 0.0f,
                                         int modulationChannels = 2)
    {
        auto audio = test::makeSilence(numSamples);
        // Feeds the constant `modulation` on `modulationChannels` channels of the side-chain
        // block, in blocks of the fixture's size.
        test::runModule(module, audio, blockSize(), modulation, modulationChannels);
        return audio;
    }

    // Expects both channels to glide linearly from `from` to `to` over the ramp
    // (within the single-precision accumulation of its steps), and to hold `to`
    // after it.
    void expectLinearGlide(const juce::AudioBuffer<double>& out, double from, double to)
    {
        const auto n = steps();
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
        {
            const auto* x = out.getReadPointer(channel);
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(x[k], from + (to - from) * (k + 1) / n, 5e-4) << "sample " << k;
            for (int k = n; k < out.getNumSamples(); ++k)
                ASSERT_NEAR(x[k], to, 1e-6) << "sample " << k;
        }
    }
};

TEST_P(ProcessWithSidechainTest, RestingModuleIsSkippedAndLeavesTheBlockBitIdentical)
{
    struct Case
    {
        const char* name;
        bool multiplyByGlobalMix;
        std::function<void(ProbeModule&)> beforePrepare;
        std::function<void(ProbeModule&)> afterPrepare;
    };

    // Each case is a different way for the module to be at rest: amount 0 with the gate shut,
    // switched off at amount 1, and global mix 0 on a module built to scale by it.
    const Case cases[] = {
        {"amount 0, gate shut, switched on", false, [](ProbeModule& m) { m.setSidechainActive(false); },
         [](ProbeModule& m) { m.setEnabled(1.0f); }},
        {"amount 1, switched off", false,
         [](ProbeModule& m)
         {
             m.setMix(1.0f);
             m.setGlobalMix(1.0f);
         },
         [](ProbeModule& m) { m.setEnabled(0.0f); }},
        {"global mix 0 for a module multiplied by it", true,
         [](ProbeModule& m)
         {
             m.setMix(1.0f);
             m.setGlobalMix(0.0f);
         },
         [](ProbeModule& m) { m.setEnabled(1.0f); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProbeModule module(false, c.multiplyByGlobalMix);
        c.beforePrepare(module);
        module.prepare(spec());
        c.afterPrepare(module);

        auto audio = test::makeBuffer(test::makeNoise<double>(3 * blockSize() + 7, 3));
        const auto input = audio;
        // The modulation of 0.5 must change nothing, because in every case the gate is shut or the
        // module is off.
        test::runModule(module, audio, blockSize(), 0.5f);

        EXPECT_TRUE(test::isBitIdentical(audio, input));
        // One reset per block, the short tail included: with blocks of 64, the 199 samples make
        // four blocks.
        EXPECT_EQ(module.resets, (audio.getNumSamples() + blockSize() - 1) / blockSize());
        EXPECT_EQ(module.scalarBlocks + module.perSampleBlocks, 0);
    }
}

TEST_P(ProcessWithSidechainTest, SwitchingOnAndOffCrossfadesLinearlyThenRests)
{
    ProbeModule module(false, false);
    module.setSidechainActive(false);
    module.setMix(1.0f);
    module.setGlobalMix(1.0f);
    module.prepare(spec());

    // Right after preparation the crossfade stands at 0: the first block passes.
    module.setEnabled(1.0f);
    // Two ramps of samples, so both the glide and the hold at 1 after it are checked.
    expectLinearGlide(runSilence(module, 2 * steps()), 0.0, 1.0);
    EXPECT_EQ(module.resets, 0);

    module.setEnabled(0.0f);
    const auto fadeOut = runSilence(module, steps());
    expectLinearGlide(fadeOut, 1.0, 0.0);
    EXPECT_EQ(module.resets, 0) << "keeps running while the crossfade falls";

    auto afterwards = test::makeBuffer(test::makeSine<double>(440.0, sampleRate(), 3 * blockSize()));
    const auto input = afterwards;
    test::runModule(module, afterwards, blockSize());
    // Once the crossfade has reached 0, the module is skipped and a sine passes bit for bit.
    EXPECT_TRUE(test::isBitIdentical(afterwards, input));
    EXPECT_GT(module.resets, 0);
}

TEST_P(ProcessWithSidechainTest, ModulatedAmountIsClampedToTheUnitRange)
{
    struct Case
    {
        float modulation;
        double expected;
    };

    // With amount 0.8: 0.8 + 0.5 is clamped to 1, 0.8 - 1 is clamped to 0, and 0.8 + 0.1 stays at
    // 0.9.
    for (const auto c : {Case{0.5f, 1.0}, Case{-1.0f, 0.0}, Case{0.1f, 0.9}})
    {
        SCOPED_TRACE(c.modulation);
        ProbeModule module(false, false);
        prepareSettled(module, 0.8f);
        module.setSidechainActive(true);
        test::settle(module, 2 * steps(), blockSize(), c.modulation); // the gate opens over the ramp

        const auto out = runSilence(module, 3 * blockSize(), c.modulation);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_NEAR(out.getSample(channel, i), c.expected, 1e-6);
        EXPECT_GT(module.perSampleBlocks, 0);
    }
}

TEST_P(ProcessWithSidechainTest, ClosingTheGateFadesTheModulationOutThenRunsTheScalarVariant)
{
    ProbeModule module(false, false);
    prepareSettled(module, 0.5f);
    module.setSidechainActive(true);
    test::settle(module, 2 * steps(), blockSize(), 0.25f);

    module.setSidechainActive(false);
    // With the gate open the probe sees 0.5 + 0.25; closing the gate fades the 0.25 away over one
    // ramp.
    expectLinearGlide(runSilence(module, steps(), 0.25f), 0.75, 0.5);

    const auto scalarBefore = module.scalarBlocks;
    const auto perSampleBefore = module.perSampleBlocks;
    const auto out = runSilence(module, 2 * blockSize(), 0.25f);
    EXPECT_EQ(module.perSampleBlocks, perSampleBefore);
    // Once the gate is fully closed, each of the two blocks goes to the scalar variant.
    EXPECT_EQ(module.scalarBlocks, scalarBefore + 2);
    EXPECT_NEAR(out.getSample(1, out.getNumSamples() - 1), 0.5, 1e-7);
}

TEST_P(ProcessWithSidechainTest, SideChainSwitchAndModuleFlagMustBothHoldToOpenTheGate)
{
    // Only the pair (module modulation active, side-chain switch on) lets the 0.25 through.
    for (const auto& [active, enabled] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}})
    {
        ProbeModule module(false, false);
        prepareSettled(module, 0.5f);
        module.setSidechainActive(active);
        module.setSidechainEnabled(enabled);
        test::settle(module, 2 * steps(), blockSize(), 0.25f);

        const auto out = runSilence(module, blockSize(), 0.25f);
        EXPECT_NEAR(out.getSample(0, 0), active && enabled ? 0.75 : 0.5, 1e-6);
    }
}

TEST_P(ProcessWithSidechainTest, ModulationBlockIsScaledInPlaceByTheGate)
{
    ProbeModule module(false, false);
    prepareSettled(module, 0.5f);
    module.setSidechainActive(true); // gate starts opening: 1/N, 2/N, ...

    auto audio = test::makeSilence(blockSize());
    juce::AudioBuffer<float> sidechain(2, blockSize());
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill(sidechain.getWritePointer(channel), 0.5f, blockSize());

    juce::dsp::AudioBlock<double> block(audio);
    // The base writes the gated modulation back into `sidechain`: the gate rises by 1/N per
    // sample, so sample i holds 0.5 x (i + 1) / N.
    module.process(block, juce::dsp::AudioBlock<float>(sidechain));

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize(); ++i)
            ASSERT_NEAR(sidechain.getSample(channel, i), 0.5 * (i + 1) / steps(), 1e-6);
}

TEST_P(ProcessWithSidechainTest, AmountFollowsItsRampPerSampleThenSettles)
{
    ProbeModule module(false, false);
    prepareSettled(module, 0.5f);
    const auto scalarBefore = module.scalarBlocks;

    module.setMix(1.0f);
    // setMix(1) moves the amount from 0.5 to 1; the two extra blocks check that it holds there
    // afterwards.
    expectLinearGlide(runSilence(module, steps() + 2 * blockSize()), 0.5, 1.0);
    EXPECT_GT(module.perSampleBlocks, 0);

    const auto perSampleBefore = module.perSampleBlocks;
    runSilence(module, blockSize());
    // After the ramp has ended, blocks go to the scalar variant again.
    EXPECT_EQ(module.perSampleBlocks, perSampleBefore);
    EXPECT_GT(module.scalarBlocks, scalarBefore);
}

TEST_P(ProcessWithSidechainTest, GlobalMixScalesTheAmountOfModulesThatAskForIt)
{
    ProbeModule module(false, true);
    prepareSettled(module, 1.0f, 1.0f);

    module.setGlobalMix(0.5f);
    // The global-mix glide shows in the per-sample amount of a module that scales by it: 1 x 1
    // falls to 1 x 0.5.
    expectLinearGlide(runSilence(module, steps() + 2 * blockSize()), 1.0, 0.5);

    // At rest the scalar variant carries amount x global mix.
    const auto perSampleBefore = module.perSampleBlocks;
    const auto out = runSilence(module, blockSize());
    EXPECT_EQ(module.perSampleBlocks, perSampleBefore);
    EXPECT_NEAR(out.getSample(0, 0), 0.5, 1e-7);

    // Down to zero: glides there, then rests.
    module.setGlobalMix(0.0f);
    expectLinearGlide(runSilence(module, steps() + blockSize()), 0.5, 0.0);
    const auto resetsBefore = module.resets;
    runSilence(module, blockSize());
    // Once the global-mix glide has reached 0, the next block is skipped and resets the module.
    EXPECT_EQ(module.resets, resetsBefore + 1);
}

TEST_P(ProcessWithSidechainTest, GlobalMixZeroRestsOtherModulesOnlyUntilTheirInputFirstChanges)
{
    ProbeModule module(false, false);
    prepareSettled(module, 1.0f, 0.0f);
    EXPECT_EQ(module.scalarBlocks + module.perSampleBlocks, 0) << "skipped at global mix 0 since preparation";

    module.setGlobalMix(0.5f);
    // The two calls leave the target at 0, yet the input has changed since preparation, so the
    // next block runs instead of being skipped.
    module.setGlobalMix(0.0f);
    runSilence(module, blockSize());
    EXPECT_EQ(module.scalarBlocks, 1) << "its global-mix ramp never renders, so it never rests again";
}

TEST_P(ProcessWithSidechainTest, AmountAsMixBlendsTheProcessedSignalByTheAmount)
{
    ProbeModule module(true, false);
    prepareSettled(module, 0.5f);

    // (input + a) x a + input x (1 - a) on silence = a^2.
    const auto out = runSilence(module, 2 * blockSize());
    // At a = 0.5 the blend gives 0.5 x 0.5 = 0.25, at the start and at the end of the run alike.
    EXPECT_NEAR(out.getSample(0, 0), 0.25, 1e-7);
    EXPECT_NEAR(out.getSample(1, out.getNumSamples() - 1), 0.25, 1e-7);
}

TEST_P(ProcessWithSidechainTest, RepreparationPassesTheInputThenFadesBackIn)
{
    ProbeModule module(false, false);
    prepareSettled(module, 1.0f);

    // Preparing again puts the crossfade back at 0 and leaves the module switched off until
    // setEnabled is called again.
    module.prepare(spec());
    auto audio = test::makeBuffer(test::makeSine<double>(100.0, sampleRate(), blockSize()));
    const auto input = audio;
    test::runModule(module, audio, blockSize());
    EXPECT_TRUE(test::isBitIdentical(audio, input));

    module.setEnabled(1.0f);
    expectLinearGlide(runSilence(module, 2 * steps()), 0.0, 1.0);
}

TEST_P(ProcessWithSidechainTest, NarrowModulationBlocksModulateEveryChannelOrNone)
{
    ProbeModule module(false, false);
    prepareSettled(module, 0.5f);
    module.setSidechainActive(true);

    // One channel serves both; none leaves the amount unmodulated.
    test::settle(module, 2 * steps(), blockSize(), 0.25f);
    // With a one-channel block, both audio channels get 0.5 + 0.25; with no channels, both keep
    // the bare 0.5.
    const auto mono = runSilence(module, blockSize(), 0.25f, 1);
    const auto none = runSilence(module, blockSize(), 0.25f, 0);

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR(mono.getSample(channel, 0), 0.75, 1e-6);
        EXPECT_NEAR(none.getSample(channel, 0), 0.5, 1e-6);
    }
}

template<typename Module>
class ModuleFamilyTest : public ::testing::Test
{
};

using Modules = ::testing::Types<Saturator<double>, Harm, Wow, Flutter>;
// Four real modules that derive from the same base.
TYPED_TEST_SUITE(ModuleFamilyTest, Modules);

TYPED_TEST(ModuleFamilyTest, ProcessingAllocatesNothing)
{
    // Settled, modulated, switched off and resting, and back on.
    constexpr int blockSize = 512;
    TypeParam module;
    test::prepareSettled(module, test::stereoSpec(48000.0, blockSize), 0.6f);

    auto audio = test::makeBuffer(test::makeNoise<double>(blockSize, 12, 0.5));
    juce::AudioBuffer<float> sidechain(2, blockSize);
    // Zero modulation opens the gate without changing the amount, yet still takes the per-sample
    // path.
    sidechain.clear();
    juce::dsp::AudioBlock<double> block(audio);
    juce::dsp::AudioBlock<float> modulation(sidechain);

    // Counting starts here, after preparation and after the buffers are made, so only processing
    // is measured.
    test::AllocationCounter allocations;
    const auto run = [&](int blocks)
    {
        for (int i = 0; i < blocks; ++i)
            module.process(block, modulation);
    };

    // Settled, then modulated, then fading out and resting, then back on with a mix glide; the
    // same block is fed back through the module 28 times.
    run(4);
    module.setSidechainActive(true);
    module.setSidechainEnabled(true);
    run(8);
    module.setEnabled(0.0f);
    run(8);
    module.setEnabled(1.0f);
    module.setMix(0.3f);
    run(8);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(test::isCleanSignal(audio));
}

// Every test sample rate combined with every test block size.
INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, ProcessWithSidechainTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));
} // namespace
