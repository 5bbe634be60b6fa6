/*
 * Checks what a new processor reports about itself (identity, accepted bus layouts, parameter
 * order, non-audio defaults, latency), then drives audio through it. The ProcessorAudio fixture's
 * prepare sets the play configuration, prepares and plays half a second of silence, so each test's
 * own input meets faded-in gains. Its run copies one input channel to every main channel, block by
 * block, and collects output channel 0. The audio tests compare an impulse's delay with
 * getLatencySamples, check pass-through before any preparation, tempo taken from a play head,
 * allocation-free steady state and re-preparation, and clean output after loud input.
 */
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ParameterValues.h"
#include "support/PluginStateHost.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// The order matters: input bus 0 is the main bus and input bus 1 the side-chain, as the processor
// declares them.
Layout makeLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out, const juce::AudioChannelSet& side)
{
    Layout layout;
    layout.inputBuses.add(in);
    layout.inputBuses.add(side);
    layout.outputBuses.add(out);
    return layout;
}

void setParameter(Template01AudioProcessor& processor, const juce::String& id, float value)
{
    test::setParameter(processor.apvts, id, value);
}

} // namespace

TEST(Processor, ReportsItsFixedIdentity)
{
    Template01AudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Vornalt 2");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    // With a single program, selecting program 3 and renaming program 0 both change nothing: the
    // current program stays 0 and its name stays empty.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
}

TEST(Processor, AcceptsEqualMonoOrStereoMainBusesWithAnySidechain)
{
    Template01AudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool supported;
    };
    // Main input and output must be equal and either mono or stereo. Each case is tried with the
    // side-chain off, mono and stereo, so the side-chain must never change the verdict.
    const Case cases[] = {{mono, mono, true},   {stereo, stereo, true}, {mono, stereo, false}, {stereo, mono, false},
                          {off, stereo, false}, {stereo, off, false},   {quad, quad, false}};

    for (const auto& c : cases)
        for (const auto& side : {off, mono, stereo})
            EXPECT_EQ(processor.checkBusesLayoutSupported(makeLayout(c.in, c.out, side)), c.supported)
                << c.in.getDescription() << " -> " << c.out.getDescription() << " side " << side.getDescription();
}

TEST(Processor, HasTheWholeParameterSetInHostOrder)
{
    Template01AudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The checked indices fix the positions hosts see. A parameter added or moved before index 89
    // shifts them all and fails here.
    ASSERT_EQ(parameters.size(), 125);

    // This assumes every parameter carries an ID; the result of dynamic_cast is dereferenced
    // unchecked.
    const auto idAt = [&](int index)
    { return dynamic_cast<juce::AudioProcessorParameterWithID*>(parameters[index])->paramID; };
    EXPECT_EQ(idAt(89), "filterType0");
    EXPECT_EQ(idAt(93), "^filterBypass0");
    EXPECT_EQ(idAt(94), "pull0");
    EXPECT_EQ(idAt(124), "pull5");
}

TEST(Processor, StartsWithTheNonAudioDefaults)
{
    Template01AudioProcessor processor;
    const auto child = processor.apvts.state.getChildWithName("NonAudioParameters");
    ASSERT_TRUE(child.isValid());
    EXPECT_FALSE(static_cast<bool>(child.getProperty("soloNode")));
    EXPECT_EQ(static_cast<int>(child.getProperty("selectedFilter")), -1);
    EXPECT_EQ(static_cast<int>(child.getProperty("selectedTab")), 0);
    const auto* flags = child.getProperty("selectedFilters").getArray();
    ASSERT_NE(flags, nullptr);
    // The selectedFilters flags are an array of exactly six entries, all false at start.
    ASSERT_EQ(flags->size(), 6);
    for (const auto& flag : *flags)
        EXPECT_FALSE(static_cast<bool>(flag));
}

TEST(Processor, ReportsOneLatencyForEverySampleRateBlockSizeAndFactor)
{
    Template01AudioProcessor processor;
    // The value -1 means nothing has been recorded yet. The first of the 24 preparations (3 rates,
    // 2 block sizes, 4 factors) records the latency, and every later one must report the same.
    int reported = -1;
    for (const auto rate : {44100.0, 48000.0, 96000.0})
        for (const auto block : {64, 512})
            for (const auto factor : {0.0f, 1.0f, 2.0f, 3.0f})
            {
                // The factor is set before prepareToPlay, so each preparation sees a different
                // oversampling choice.
                setParameter(processor, "oversampling", factor);
                processor.prepareToPlay(rate, block);
                if (reported < 0)
                    reported = processor.getLatencySamples();
                EXPECT_EQ(processor.getLatencySamples(), reported);
            }
    // The x16 oversampler's 66 samples and the one step of the control grid the output goes out late by.
    EXPECT_EQ(reported, 98);
}

class ProcessorAudio : public ::testing::Test
{
protected:
    // Prepares and runs half a second of silence, over which the gains have
    // faded in from the silent start of a new instance.
    void prepare(double rate, int block, int mainChannels, int sideChannels)
    {
        // Inputs are main plus side-chain channels and outputs only main channels, matching the
        // declared buses, before the processor is prepared.
        processor.setPlayConfigDetails(mainChannels + sideChannels, mainChannels, rate, block);
        processor.prepareToPlay(rate, block);
        // The silence is rate / 2 samples long, for example 24000 at 48 kHz.
        run(std::vector<float>((size_t)rate / 2, 0.0f), block, mainChannels, sideChannels);
    }

    // Runs `input` (one channel, copied to all main channels) through the
    // processor in blocks and returns the first output channel.
    std::vector<float> run(const std::vector<float>& input, int block, int mainChannels, int sideChannels)
    {
        juce::AudioBuffer<float> buffer(mainChannels + sideChannels, block);
        juce::MidiBuffer midi;
        std::vector<float> output;
        // The buffer always has a full block's length. For an input that is not a whole number of
        // blocks, the last pass copies only the remaining samples and keeps only that many of the
        // output.
        for (size_t start = 0; start < input.size(); start += (size_t)block)
        {
            // Clearing first keeps the side-chain channels and any unfilled tail of the block at
            // zero.
            buffer.clear();
            const auto length = std::min((size_t)block, input.size() - start);
            for (int channel = 0; channel < mainChannels; ++channel)
                buffer.copyFrom(channel, 0, input.data() + start, (int)length);
            processor.processBlock(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + length);
        }
        return output;
    }

    Template01AudioProcessor processor;
};

TEST_F(ProcessorAudio, DelaysAnImpulseByTheReportedLatencyAtUnityMix)
{
    // Mix 0 keeps every mix-scaled stage dry; what is left is the latency.
    setParameter(processor, "mix", 0.0f);
    prepare(48000.0, 256, 2, 0);
    const auto output = run(test::makeImpulse<float>(2048, 0), 256, 2, 0);

    // The impulse at sample 0 must come out exactly 1 at index latency and exactly 0 everywhere
    // else. This needs the latency below 2048; the latency test above pins it at 98.
    const auto latency = processor.getLatencySamples();
    for (int i = 0; i < 2048; ++i)
        EXPECT_EQ(output[(size_t)i], i == latency ? 1.0f : 0.0f) << i;
}

TEST_F(ProcessorAudio, PassesAMonoBusThroughBothEngineChannels)
{
    setParameter(processor, "mix", 0.0f);
    // A mono main bus with a mono side-chain: two inputs, one output.
    prepare(44100.0, 128, 1, 1);
    const auto input = test::makeSine<float>(440.0, 44100.0, 4096, 0.5);
    const auto output = run(input, 128, 1, 1);
    const auto latency = processor.getLatencySamples();
    // At mix 0 every input sample comes out unchanged, shifted by the latency. The loop stops
    // where i + latency reaches 4096, so the last latency input samples are never compared.
    for (size_t i = 0; i + (size_t)latency < input.size(); ++i)
        ASSERT_EQ(output[i + (size_t)latency], input[i]) << i;
}

TEST_F(ProcessorAudio, ProcessesAnOversizedBlockInPreparedPieces)
{
    setParameter(processor, "mix", 0.0f);
    prepare(48000.0, 64, 2, 0);
    const auto latency = processor.getLatencySamples();

    // One host block four times the announced size: the effect and its latency
    // must stay, so the impulse still comes out exactly `latency` late.
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 1.0f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(buffer.getSample(0, i), i == latency ? 1.0f : 0.0f) << i;
}

TEST_F(ProcessorAudio, PassesInputThroughBeforeAnyPreparation)
{
    // No prepare call is made; all four channels, side-chain included, carry the sine, and only
    // channel 0 is compared.
    juce::AudioBuffer<float> buffer(4, 64);
    const auto sine = test::makeSine<float>(1000.0, 48000.0, 64);
    for (int channel = 0; channel < 4; ++channel)
        buffer.copyFrom(channel, 0, sine.data(), 64);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(0, i), sine[(size_t)i]);
}

TEST_F(ProcessorAudio, FollowsTheHostTempo)
{
    prepare(48000.0, 64, 2, 2);
    juce::AudioBuffer<float> buffer(4, 64);
    juce::MidiBuffer midi;

    processor.processBlock(buffer, midi);
    // Before any play head is set, processBlock stores -1 in bpm.
    EXPECT_EQ(processor.bpm.load(), -1.0) << "no play head: no tempo known";

    test::FakePlayHead playHead;
    processor.setPlayHead(&playHead);
    // A play head that gives no position yields 120, and so does a position that carries no tempo
    // (tempo reset below).
    playHead.givesPosition = false;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.bpm.load(), 120.0);

    playHead.givesPosition = true;
    playHead.tempo = 90.0;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.bpm.load(), 90.0);

    playHead.tempo = {};
    processor.processBlock(buffer, midi);
    EXPECT_EQ(processor.bpm.load(), 120.0);
    // Detaching the play head keeps the fixture's processor from holding a pointer to playHead
    // after this local goes out of scope.
    processor.setPlayHead(nullptr);
}

TEST_F(ProcessorAudio, AllocatesNothingInTheSteadyState)
{
    prepare(48000.0, 512, 2, 2);
    juce::AudioBuffer<float> buffer(4, 512);
    // One block of noise with seed 3 is copied into all four channels before every block, so each
    // block's input is identical.
    const auto noise = test::makeNoise<float>(512, 3, 0.5);
    juce::MidiBuffer midi;
    const auto fill = [&]
    {
        for (int channel = 0; channel < 4; ++channel)
            buffer.copyFrom(channel, 0, noise.data(), 512);
    };

    // The first blocks take every parameter.
    for (int i = 0; i < 4; ++i)
    {
        fill();
        processor.processBlock(buffer, midi);
    }

    // Only allocations made while the counter lives are counted, so the four warm-up blocks above
    // are excluded.
    test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
    {
        fill();
        processor.processBlock(buffer, midi);
    }
    EXPECT_EQ(counter.count(), 0u);
}

TEST_F(ProcessorAudio, StaysFiniteAndFreeOfDenormalsAfterLoudInput)
{
    for (const auto rate : {44100.0, 48000.0, 96000.0})
    {
        // Each rate gets its own processor with four inputs and two outputs. The first 20 blocks
        // are loud noise and the last 20 silence, so tails decay toward zero, where denormals
        // would show; each block must pass isCleanSignal.
        Template01AudioProcessor fresh;
        fresh.setPlayConfigDetails(4, 2, rate, 256);
        fresh.prepareToPlay(rate, 256);
        juce::AudioBuffer<float> buffer(4, 256);
        juce::MidiBuffer midi;
        const auto loud = test::makeNoise<float>(256, 9, 1.0);

        for (int block = 0; block < 40; ++block)
        {
            buffer.clear();
            if (block < 20)
                for (int channel = 0; channel < 4; ++channel)
                    buffer.copyFrom(channel, 0, loud.data(), 256);
            fresh.processBlock(buffer, midi);
            ASSERT_TRUE(test::isCleanSignal(buffer)) << rate << " block " << block;
        }
    }
}

// A preparation forgets whatever the chain held. Two processors with the same settings, every module
// on (but the two whose noise differs between instances), are fed different audio, one loud noise
// and the other silence, with the same side-chain key; then both are prepared again with the same
// rate and block size, as the wrapper does when the host connects the side-chain or restarts, and
// that preparation allocates nothing. From then on they hear the same input and must sound alike
// bit for bit: a tail, a tape or a filter state left from before would set them apart.
TEST(Processor, PreparingAgainForgetsWhatTheChainHeldWithoutAllocating)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    auto settings = test::everyModuleAtFullAmount();
    for (const auto* id : {"hiss", "hissSC", "squeal", "squealSC"})
        settings.push_back({id, 0.0f});

    // Both instances get the same settings, layout and preparation. They then differ only in the
    // audio they hear before the second preparation.
    Template01AudioProcessor heard, unheard;
    for (auto* processor : {&heard, &unheard})
    {
        ASSERT_TRUE(test::setMainAndSidechain(*processor, 2, 2));
        test::applySettings(*processor, settings);
        processor->prepareToPlay(rate, block);
    }

    juce::AudioBuffer<float> heardBuffer(4, block), unheardBuffer(4, block);
    juce::MidiBuffer midi;
    const auto noise = test::makeNoise<float>(block, 5, 0.9);
    const auto sine = test::makeSine<float>(220.0, rate, block, 0.25);
    const auto runBlock = [&](int index, const std::vector<float>& heardInput, const std::vector<float>& unheardInput)
    {
        for (int i = 0; i < block; ++i)
        {
            // The key depends on absolute time, (index * block + i) / rate, so both processors get
            // the same key, and it carries on unbroken across the second preparation because index
            // keeps counting.
            const auto key = test::gatedSquareKey((index * block + i) / rate);
            test::setMainAndKeySample(heardBuffer, i, heardInput[(size_t)i], key, 2, 2);
            test::setMainAndKeySample(unheardBuffer, i, unheardInput[(size_t)i], key, 2, 2);
        }
        heard.processBlock(heardBuffer, midi);
        unheard.processBlock(unheardBuffer, midi);
    };

    const std::vector<float> silence(block, 0.0f);
    int index = 0;
    for (; index < 100; ++index)
        runBlock(index, noise, silence);

    {
        // The counter's scope covers only the two prepareToPlay calls, so only the re-preparation
        // is checked for allocations.
        test::AllocationCounter counter;
        heard.prepareToPlay(rate, block);
        unheard.prepareToPlay(rate, block);
        EXPECT_EQ(counter.count(), 0u);
    }

    // From here both hear the same sine and the same key for 100 blocks; any difference in either
    // main channel fails at the first differing block.
    for (const auto end = index + 100; index < end; ++index)
    {
        runBlock(index, sine, sine);
        ASSERT_TRUE(test::isCleanSignal(heardBuffer)) << "block " << index;
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_TRUE(
                test::isBitIdentical(heardBuffer.getReadPointer(channel), unheardBuffer.getReadPointer(channel), block))
                << "channel " << channel << ", block " << index;
    }
}
