/*
 * Tests two equaliser banks that run back to back on one shared parameter state. The EqBankTest
 * fixture feeds buffers to EqBanksInSeries in 512-sample blocks and measures the gain at a probe
 * frequency. Bank A applies the nodes. Bank B takes out the share of a peak set by the global pull
 * times the node's pull, and leaves low- and high-pass nodes to bank A. Further cases check
 * bit-for-bit transparency, solo filtering, bypass fades, a cut moved between nodes, and that
 * neither bank allocates while running.
 */
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqBanksInSeries.h"
#include "dsp/eq/EqTestFilters.h"

#include "support/AllocationCounter.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace eq_test;

// Both banks on the plug-in's parameter state, as the engine runs them, with
// nothing between them: bank B meets each sample right after bank A.
class EqBankTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 44100.0;
    static constexpr int blockSize = 512;

    // Both banks read this one parameter state, so a single call changes what each of them sees.
    void set(const juce::String& id, float value) { banks.set(id, value); }

    void setNode(int node, sFilterTypesEnum type, float frequency, float quality, float gainDb)
    {
        banks.setNode(node, type, frequency, quality, gainDb);
    }

    void runA(juce::AudioBuffer<double>& buffer)
    {
        test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { banks.runA(block); });
    }

    void runB(juce::AudioBuffer<double>& buffer)
    {
        test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { banks.runB(block); });
    }

    // Gain in dB at `probe` through bank A, then (optionally) bank B.
    double gainDbAt(double probe, bool throughB = true)
    {
        return test::measureGainDb(
            [&](std::vector<double>& signal)
            {
                double* channels[] = {signal.data()};
                // The buffer wraps the probe vector's own memory, so the banks filter
                // measureGainDb's signal in place.
                juce::AudioBuffer<double> buffer(channels, 1, static_cast<int>(signal.size()));
                runA(buffer);
                // When bank B is skipped, its sample count jumps to bank A's. A later runB then
                // claims origins that match what bank A recorded, not samples it never followed.
                if (throughB)
                    runB(buffer);
                else
                    banks.followed = banks.recorded;
            },
            probe, sampleRate);
    }

    EqBanksInSeries banks{sampleRate, blockSize};
    NodeGraphParameters& nodesA = banks.nodesA;
    NodeGraphParameters& nodesB = banks.nodesB;
};

TEST_F(EqBankTest, SecondBankTakesOutThePulledShareOfAPeak)
{
    struct Case
    {
        float globalPull, nodePull;
        double heardDb;
    };
    // The heard gain is 12 dB times one minus the product of both pulls. For example, 0.5 × 1
    // leaves 12 × (1 − 0.5) = 6 dB, and either pull at 0 leaves the full 12 dB.
    const Case cases[] = {
        {0.0f, 1.0f, 12.0}, {0.5f, 1.0f, 6.0}, {1.0f, 1.0f, 0.0}, {1.0f, 0.5f, 6.0}, {1.0f, 0.0f, 12.0}};

    setNode(3, sFilterTypesEnum::peak, 1000.0f, 1.0f, 12.0f);
    for (const auto& c : cases)
    {
        set("pull", c.globalPull);
        set("pull3", c.nodePull);
        EXPECT_NEAR(gainDbAt(1000.0), c.heardDb, 0.05) << "pull " << c.globalPull << " x " << c.nodePull;
    }

    // At full pull both banks cancel across the spectrum.
    set("pull", 1.0f);
    set("pull3", 1.0f);
    // Probes away from the centre check that the peak's skirts cancel, not only its top.
    for (const auto probe : {100.0, 500.0, 2000.0, 8000.0})
        EXPECT_NEAR(gainDbAt(probe), 0.0, 0.01) << probe << " Hz";
}

TEST_F(EqBankTest, LowAndHighPassNodesActInTheFirstBankOnly)
{
    set("pull", 1.0f);
    for (const auto type : {sFilterTypesEnum::lowPass, sFilterTypesEnum::highPass})
    {
        setNode(0, type, 1000.0f, 3.0f, 12.0f);
        const auto isLowPass = type == sFilterTypesEnum::lowPass;
        // Both probes sit two octaves into the stopband: 4000 Hz above a 1000 Hz low-pass, 250 Hz
        // below a 1000 Hz high-pass.
        const auto stopband = isLowPass ? 4000.0 : 250.0;
        const auto expected = butterworthDb(1000.0, stopband, sampleRate, isLowPass);

        EXPECT_NEAR(gainDbAt(stopband, false), expected, 0.05);
        // The same figure with bank B added shows that bank B applies none of this node.
        EXPECT_NEAR(gainDbAt(stopband, true), expected, 0.05);

        // Bank B alone leaves the signal bit for bit.
        const auto input = test::makeBuffer(test::makeNoise<double>(4096, 21));
        auto output = input;
        runB(output);
        EXPECT_TRUE(test::isBitIdentical(input, output));
    }
}

TEST_F(EqBankTest, TransparentNodesLeaveBothBanksBitForBit)
{
    // A fresh state: six peaks at 0 dB, reached after the first 20 ms glide from 0.
    auto settle = test::makeSilence(1024);
    // 1024 samples outlast the 20 ms glide, which is 882 samples at 44100 Hz, so both banks rest
    // before the noise arrives.
    runA(settle);
    runB(settle);

    const auto input = test::makeBuffer(test::makeNoise<double>(4096, 22));
    auto output = input;
    runA(output);
    runB(output);
    EXPECT_TRUE(test::isBitIdentical(input, output));
}

TEST_F(EqBankTest, SoloFiltersTheSelectedNodeInBothBanks)
{
    setNode(3, sFilterTypesEnum::peak, 1000.0f, 1.0f, 0.0f);
    nodesA.soloNode = true;
    // Delivers the parameter change so the snapshots read below show the solo flag.
    test::deliverPendingMessages();

    // Solo on with nothing selected: no solo filtering.
    ASSERT_TRUE(nodesA.getSoloNodeSnapshot());
    ASSERT_EQ(nodesA.getSelectedIndexSnapshot(), -1);
    // With no node selected and node 3 at 0 dB, turning solo on changes nothing.
    EXPECT_NEAR(gainDbAt(100.0), 0.0, 0.01);

    nodesA.selection.set(3, true);
    test::deliverPendingMessages();
    ASSERT_EQ(nodesB.getSelectedIndexSnapshot(), 3);

    for (const auto throughB : {false, true})
        for (const auto probe : {100.0, 1000.0, 10000.0})
        {
            // The solo band is a low-pass at 1000·√2 and a high-pass at 1000/√2 around the node's
            // 1000 Hz. Each bank adds the band once in dB, so through both banks it counts twice.
            const auto perBank =
                butterworthDb(1414.2135, probe, sampleRate, true) + butterworthDb(707.10678, probe, sampleRate, false);
            EXPECT_NEAR(gainDbAt(probe, throughB), perBank * (throughB ? 2.0 : 1.0), 0.05)
                << probe << " Hz, through B " << throughB;
        }
}

TEST_F(EqBankTest, BypassingANodeSkipsItAndRestartsItFromSilence)
{
    setNode(2, sFilterTypesEnum::peak, 350.0f, 2.0f, 12.0f);
    auto noise = test::makeBuffer(test::makeNoise<double>(8192, 30));
    // Noise first, so the node holds state when it is bypassed.
    runA(noise);

    // Bypassed, the node fades out over 20 ms, then leaves the audio alone.
    set("^filterBypass2", 1.0f);
    auto fade = test::makeBuffer(test::makeNoise<double>(2048, 32));
    // 2048 samples cover the 882-sample fade at 44100 Hz.
    runA(fade);
    const auto input = test::makeBuffer(test::makeNoise<double>(4096, 31));
    auto output = input;
    runA(output);
    EXPECT_TRUE(test::isBitIdentical(input, output));

    set("^filterBypass2", 0.0f);
    auto silence = test::makeSilence(4096);
    // Un-bypassed, the node starts again from cleared state, so silence in gives exact zeros out.
    runA(silence);
    EXPECT_EQ(test::peak(silence.getReadPointer(0), 4096), 0.0);
}

TEST_F(EqBankTest, ACutMovedToAnotherNodeOfAnotherTypeStaysInPlace)
{
    // Settings A cut the highs with node 1; settings B cut them with node 3,
    // which was a bass peak before. Node 1's cut must not leave before node 3's arrives.
    setNode(1, sFilterTypesEnum::highShelf, 1000.0f, 0.707f, -12.0f);
    setNode(3, sFilterTypesEnum::peak, 200.0f, 1.0f, 6.0f);
    constexpr int length = 8192;
    auto settle = test::makeBuffer(test::makeSine<double>(8000.0, sampleRate, length));
    runA(settle);
    // The steady level of the cut 8 kHz tone, taken from the second half after the shelf has
    // settled.
    const auto steady = test::peak(settle.getReadPointer(0) + length / 2, length / 2);

    setNode(1, sFilterTypesEnum::peak, 1000.0f, 0.707f, 0.0f);
    setNode(3, sFilterTypesEnum::highShelf, 1000.0f, 0.707f, -12.0f);
    auto change = test::makeBuffer(test::makeSine<double>(8000.0, sampleRate, length, 1.0, 0.3));
    runA(change);
    // Over the whole block the tone stays under 1 dB above steady, so the highs never return while
    // the cut moves from node 1 to node 3. By the second half the tone must be back at the steady
    // level.
    EXPECT_LT(test::toDecibels(test::peak(change.getReadPointer(0), length) / steady), 1.0);
    EXPECT_NEAR(test::toDecibels(test::peak(change.getReadPointer(0) + length / 2, length / 2) / steady), 0.0, 0.1);
}

TEST_F(EqBankTest, BanksNeverAllocateWhileRunning)
{
    const sFilterTypesEnum types[] = {sFilterTypesEnum::lowPass,   sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak,
                                      sFilterTypesEnum::highShelf, sFilterTypesEnum::highPass, sFilterTypesEnum::peak};
    for (int node = 0; node < numNodes; ++node)
        setNode(node, types[node], sDefaultFreqValues[node], 1.0f, 6.0f);
    // Solo on with node 2 selected, so the solo path is covered too.
    nodesA.soloNode = true;
    nodesA.selection.set(2, true);
    test::deliverPendingMessages();

    auto buffer = test::makeBuffer(test::makeNoise<double>(blockSize, 40));
    juce::dsp::AudioBlock<double> block(buffer);

    size_t allocations = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Glides start every tenth block; in between they run and come to rest.
        if (i % 10 == 0)
            set("filterFreq2", 200.0f + 50.0f * static_cast<float>(i));

        // The counter spans only the two bank runs, so parameter writes above it are not counted.
        test::AllocationCounter counter;
        banks.runA(block);
        banks.runB(block);
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}
} // namespace
