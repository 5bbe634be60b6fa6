// The processor driven as hosts drive it, at the edges: every common sample
// rate and block size, mono and stereo, with and without a side-chain, every
// module at full amount at every oversampling factor, preparation cycles,
// hostile session chunks, the host's bypass, and the audio thread's
// allocation discipline.

#include "dsp/ControlGrid.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
void setOversampling(Template01AudioProcessor& processor, int index)
{
    processor.apvts.getParameter("oversampling")->setValueNotifyingHost(test::oversamplingIndexNormalised(index));
}

// Every change from one oversampling factor (index 0 to 3) to another, once each; the last leads
// back to the first.
constexpr int everyFactorChange[] = {0, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1};

constexpr int gridStep = quorin::ControlGrid::spacing;

class ProcessorAtSampleRate : public ::testing::TestWithParam<double>
{
};
} // namespace

// The whole grid of block sizes and layouts at one sample rate, every module
// at full amount so that every stage runs.
TEST_P(ProcessorAtSampleRate, StaysCleanAndBoundedForEveryBlockSizeAndLayout)
{
    Template01AudioProcessor processor;
    test::applySettings(processor, test::everyModuleAtFullAmount());
    for (const auto blockPlan : test::everyBlockPlan)
        for (const auto layout : test::everyBusLayout)
        {
            const test::GridCase gridCase{GetParam(), blockPlan, layout};
            const auto result = test::runGridCase(processor, gridCase, 0.25);
            ASSERT_TRUE(result.layoutAccepted) << gridCase.describe();
            EXPECT_EQ(result.run.fault, "") << gridCase.describe();
        }
}

INSTANTIATE_TEST_SUITE_P(CommonRates, ProcessorAtSampleRate,
                         ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                         [](const auto& testInfo) { return std::to_string(static_cast<int>(testInfo.param)); });

TEST(ProcessorRobustness, EveryModuleAtFullAmountStaysCleanAtEveryOversamplingFactor)
{
    for (const auto rate : {44100.0, 96000.0, 192000.0})
        for (int factor = 0; factor < 4; ++factor)
        {
            Template01AudioProcessor processor;
            test::applySettings(processor, test::everyModuleAtFullAmount());
            setOversampling(processor, factor);
            const auto result = test::runGridCase(processor, {rate, 512, {2, 2}}, 0.5);
            ASSERT_TRUE(result.layoutAccepted);
            EXPECT_EQ(result.run.fault, "") << rate << " Hz, factor index " << factor;
        }
}

// Preparations as hosts make them: released and prepared again, a new rate or
// block size between two blocks without a release, the same values again (as
// on a side-chain connection). Every block must stay clean and the reported
// latency must not move.
TEST(ProcessorRobustness, SurvivesPreparationCyclesAndRateChangesBetweenBlocks)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
    test::applySettings(processor, test::everyModuleAtFullAmount());

    struct Step
    {
        double rate;
        int blockSize;
        bool releaseFirst;
    };
    const Step steps[] = {{48000.0, 512, false}, {48000.0, 512, true},    {96000.0, 512, false},
                          {44100.0, 64, true},   {192000.0, 4096, false}, {44100.0, 4096, false},
                          {88200.0, 1, true},    {48000.0, 1024, false},  {48000.0, 1024, false}};

    int latency = -1;
    for (const auto& step : steps)
    {
        if (step.releaseFirst)
            processor.releaseResources();
        processor.prepareToPlay(step.rate, step.blockSize);
        if (latency < 0)
            latency = processor.getLatencySamples();
        EXPECT_EQ(processor.getLatencySamples(), latency);

        const auto result =
            test::runStressSignal(processor, step.rate, test::BlockSizes(0, step.blockSize), step.blockSize, 0.1);
        EXPECT_EQ(result.fault, "") << step.rate << " Hz, block " << step.blockSize;
    }

    // Blocks after a release are processed with the old preparation.
    processor.releaseResources();
    EXPECT_EQ(test::runStressSignal(processor, 48000.0, test::BlockSizes(0, 1024), 1024, 0.1).fault, "");
}

TEST(ProcessorRobustness, PassesEveryBlockSizeThroughBeforeAnyPreparation)
{
    for (const auto layout : test::everyBusLayout)
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, layout.mainChannels, layout.sideChannels));
        for (const auto blockSize : {0, 1, 512, 8192})
        {
            juce::AudioBuffer<float> buffer(layout.mainChannels + layout.sideChannels, blockSize);
            test::StressSignal signal(48000.0, 1.0);
            signal.fill(buffer, blockSize, layout.mainChannels, layout.sideChannels);
            const juce::AudioBuffer<float> input(buffer);
            juce::MidiBuffer midi;
            processor.processBlock(buffer, midi);
            for (int channel = 0; channel < layout.mainChannels; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ(buffer.getSample(channel, i), input.getSample(channel, i))
                        << test::GridCase{48000.0, blockSize, layout}.describe();
        }
    }
}

// The audio thread allocates nothing, at every factor and with every module on: not in the block
// in which the oversampling factor changes, not in steady state, and not while every other
// parameter is automated on the audio thread itself (as VST3 hosts deliver automation).
TEST(ProcessorRobustness, AllocatesNothingWithEveryModuleOnAtEveryFactor)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
    test::applySettings(processor, test::everyModuleAtFullAmount());
    processor.prepareToPlay(48000.0, 512);

    // Sized by setSize, which reserves a few bytes more than the constructor does for the same
    // size: the blocks of changing size below then never make the test's own buffer reallocate.
    juce::AudioBuffer<float> buffer;
    buffer.setSize(4, 512);
    juce::MidiBuffer midi;
    test::StressSignal signal(48000.0, 1000.0);
    test::BlockSizes sizes(0, 512);
    const auto runBlock = [&]
    {
        const auto numSamples = sizes.next();
        buffer.setSize(4, numSamples, false, false, true);
        signal.fill(buffer, numSamples, 2, 2);
        processor.processBlock(buffer, midi);
    };

    auto& parameters = processor.getParameters();
    auto* oversampling = processor.apvts.getParameter("oversampling");
    std::mt19937 random(5);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);

    test::AllocationCounter counter;
    for (const auto factor : {0, 1, 2, 3, 1, 0})
    {
        setOversampling(processor, factor);
        for (int block = 0; block < 40; ++block)
            runBlock();
        EXPECT_EQ(counter.count(), 0u) << "change to and steady state at factor index " << factor;

        for (int block = 0; block < 40; ++block)
        {
            for (auto* parameter : parameters)
                if (parameter != oversampling)
                    parameter->setValueNotifyingHost(anyValue(random));
            runBlock();
        }
        EXPECT_EQ(counter.count(), 0u) << "automation at factor index " << factor;
        test::applySettings(processor, test::everyModuleAtFullAmount());
    }
}

// A session chunk that parses but carries values no host would write. Values
// that are not finite numbers give the parameter its default; numbers far
// outside a range and text (read as 0) end up inside the range. The audio must
// stay clean (the loudness of extreme but valid settings is not bounded here).
TEST(ProcessorRobustness, RestoresHostileParameterValuesIntoTheirRanges)
{
    struct Case
    {
        const char* text;
        bool givesDefault;
    };
    const Case cases[] = {{"nan", true},    {"-nan", true},   {"inf", true},  {"-inf", true}, {"1e39", false},
                          {"-1e39", false}, {"1e300", false}, {"abc", false}, {"", false},    {"0x7fffffff", false}};

    for (const auto& c : cases)
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));

        juce::XmlElement xml("quorinVornaltParameters");
        for (auto* parameter : processor.getParameters())
        {
            auto* param = xml.createNewChildElement("PARAM");
            param->setAttribute("id", dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID);
            param->setAttribute("value", c.text);
        }
        auto* nonAudio = xml.createNewChildElement("NonAudioParameters");
        for (const auto* property : {"soloNode", "selectedFilter", "selectedFilters", "selectedTab"})
            nonAudio->setAttribute(property, c.text);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(xml, chunk);

        processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));

        for (auto* parameter : processor.getParameters())
        {
            const auto& id = dynamic_cast<juce::AudioProcessorParameterWithID*>(parameter)->paramID;
            const auto value = processor.apvts.getRawParameterValue(id)->load();
            const auto range = processor.apvts.getParameterRange(id);
            ASSERT_TRUE(std::isfinite(value)) << id << " from \"" << c.text << "\"";
            EXPECT_GE(value, range.start) << id << " from \"" << c.text << "\"";
            EXPECT_LE(value, range.end) << id << " from \"" << c.text << "\"";
            if (c.givesDefault)
            {
                EXPECT_EQ(parameter->getValue(), parameter->getDefaultValue()) << id << " from \"" << c.text << "\"";
            }
        }

        processor.prepareToPlay(48000.0, 512);
        const auto result = test::runStressSignal(processor, 48000.0, test::BlockSizes(512, 512), 512, 0.25,
                                                  std::numeric_limits<float>::max());
        EXPECT_EQ(result.fault, "") << "from \"" << c.text << "\"";
    }
}

// The host's bypass keeps the reported latency: a bypassed instance hands its
// input on as late as a processing one, so a host that delays the other
// tracks by that latency keeps them in time. Before any preparation the input
// passes straight through.
TEST(ProcessorRobustness, BypassedBlocksKeepTheReportedLatency)
{
    for (const auto channels : {1, 2})
    {
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, channels, 0));
        juce::MidiBuffer midi;

        juce::AudioBuffer<float> unprepared(channels, 64);
        unprepared.clear();
        unprepared.setSample(0, 5, 1.0f);
        processor.processBlockBypassed(unprepared, midi);
        EXPECT_EQ(unprepared.getSample(0, 5), 1.0f);

        processor.prepareToPlay(48000.0, 64);
        const auto latency = processor.getLatencySamples();
        ASSERT_GT(latency, 0);

        std::vector<float> output;
        juce::AudioBuffer<float> buffer(channels, 64);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            if (block == 0)
                for (int channel = 0; channel < channels; ++channel)
                    buffer.setSample(channel, 10, 1.0f);
            processor.processBlockBypassed(buffer, midi);
            for (int channel = 0; channel < channels; ++channel)
                for (int i = 0; i < 64; ++i)
                    if (channel == 0)
                        output.push_back(buffer.getSample(channel, i));
                    else
                        ASSERT_EQ(buffer.getSample(channel, i), output[(size_t)(block * 64 + i)]);
        }
        for (size_t i = 0; i < output.size(); ++i)
            EXPECT_EQ(output[i], i == static_cast<size_t>(10 + latency) ? 1.0f : 0.0f) << i;
    }
}

// A player may hand over fewer channels than the buses have: JUCE's Standalone on a device it
// opened at 0 Hz sends blocks of 0 channels and 512 samples without preparing, and a host may send
// one channel for a stereo layout. Every channel is its own array of exactly the block's length, so
// that a read or write past the buffer is a fault the sanitizers see. The processor works on the
// channels there are, prepared or not, through its effect and the host's bypass: unprepared they
// pass through unchanged, prepared they come out finite.
TEST(ProcessorRobustness, WorksOnlyOnTheChannelsABufferHolds)
{
    constexpr int numSamples = 512;
    for (const auto layout : test::everyBusLayout)
        for (const auto prepared : {false, true})
            for (const auto bypassed : {false, true})
                for (int held = 0; held < layout.mainChannels + layout.sideChannels; ++held)
                {
                    SCOPED_TRACE(testing::Message()
                                 << layout.mainChannels << " main and " << layout.sideChannels
                                 << " side-chain channels, " << held << " held"
                                 << (prepared ? ", prepared" : ", unprepared") << (bypassed ? ", bypassed" : ""));
                    Template01AudioProcessor processor;
                    ASSERT_TRUE(test::setMainAndSidechain(processor, layout.mainChannels, layout.sideChannels));
                    if (prepared)
                        processor.prepareToPlay(48000.0, numSamples);

                    std::vector<std::vector<float>> channels(static_cast<size_t>(held));
                    std::vector<float*> pointers;
                    pointers.reserve(4);
                    for (auto& channel : channels)
                    {
                        channel.resize(numSamples);
                        for (int i = 0; i < numSamples; ++i)
                            channel[static_cast<size_t>(i)] = 0.5f * std::sin(0.05f * static_cast<float>(i));
                        pointers.push_back(channel.data());
                    }
                    const auto input = channels;

                    juce::AudioBuffer<float> buffer(pointers.data(), held, numSamples);
                    juce::MidiBuffer midi;
                    for (int block = 0; block < 4; ++block)
                    {
                        if (bypassed)
                            processor.processBlockBypassed(buffer, midi);
                        else
                            processor.processBlock(buffer, midi);
                    }

                    for (size_t channel = 0; channel < channels.size(); ++channel)
                        for (size_t i = 0; i < static_cast<size_t>(numSamples); ++i)
                        {
                            const auto sample = channels[channel][i];
                            ASSERT_TRUE(std::isfinite(sample)) << "channel " << channel << ", sample " << i;
                            if (!prepared)
                            {
                                ASSERT_EQ(sample, input[channel][i]) << "channel " << channel << ", sample " << i;
                            }
                        }
                }
}

// The host steps the oversampling choice at every step of the control grid, through every change
// from one factor to another, with audio and a side-chain key running and every module on: no
// block allocates, the first after the preparation included, whatever the rate, the prepared size
// and the host's blocks (steps of the grid, or random lengths with a new choice before each).
TEST(ProcessorRobustness, AllocatesNothingWhileTheHostStepsTheOversamplingEveryGridStep)
{
    struct Case
    {
        double rate;
        int preparedSize;
        int hostBlock; // 0: random lengths up to the prepared size
    };
    const Case cases[] = {{44100.0, gridStep, gridStep},
                          {48000.0, 512, gridStep},
                          {96000.0, 4096, gridStep},
                          {192000.0, 2 * gridStep, 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, prepared for " << c.preparedSize << ", blocks of "
                                        << (c.hostBlock == 0 ? "random length" : std::to_string(c.hostBlock)));
        Template01AudioProcessor processor;
        ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
        test::applySettings(processor, test::everyModuleAtFullAmount());
        processor.prepareToPlay(c.rate, c.preparedSize);

        juce::AudioBuffer<float> buffer;
        buffer.setSize(4, c.preparedSize);
        juce::MidiBuffer midi;
        test::StressSignal signal(c.rate, 0.2);
        test::BlockSizes sizes(c.hostBlock, c.preparedSize);

        test::AllocationCounter counter;
        for (std::size_t block = 0; !signal.finished(); ++block)
        {
            setOversampling(processor, everyFactorChange[block % std::size(everyFactorChange)]);
            const auto numSamples = static_cast<int>(std::min<std::int64_t>(sizes.next(), signal.remaining()));
            buffer.setSize(4, numSamples, false, false, true);
            signal.fill(buffer, numSamples, 2, 2);
            processor.processBlock(buffer, midi);
            ASSERT_EQ(test::findOutputFault(buffer, 2, numSamples), "") << "block " << block;
        }
        EXPECT_EQ(counter.count(), 0u);
    }
}

// Around a change of factor the output stays finite and makes no burst: the stage restarts dry
// with its filters empty and the compensation delay restarts holding silence, so the largest step
// from one output sample to the next is at most a fall from the loudest the settings give (measured
// without a change) into that silence. Changes at every grid step, every 4 and every 64 steps.
TEST(ProcessorRobustness, ChangingTheOversamplingMakesNoBurst)
{
    constexpr int unchanged = 0;
    struct Run
    {
        float largestStep = 0.0f, peak = 0.0f;
    };
    const auto play = [](double rate, int stepsPerChange)
    {
        Template01AudioProcessor processor;
        EXPECT_TRUE(test::setMainAndSidechain(processor, 2, 0));
        test::applySettings(processor, {{"saturation", 0.8f}});
        processor.prepareToPlay(rate, 512);

        juce::AudioBuffer<float> buffer(2, gridStep);
        juce::MidiBuffer midi;
        Run run;
        float previous = 0.0f;
        const auto blocks = static_cast<int>(0.3 * rate) / gridStep;
        for (int block = 0; block < blocks; ++block)
        {
            const auto change = stepsPerChange == unchanged ? 0 : block / stepsPerChange;
            setOversampling(processor,
                            everyFactorChange[static_cast<std::size_t>(change) % std::size(everyFactorChange)]);
            for (int i = 0; i < gridStep; ++i)
            {
                const auto t = static_cast<double>(block * gridStep + i) / rate;
                const auto sample =
                    0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 441.0 * t));
                buffer.setSample(0, i, sample);
                buffer.setSample(1, i, sample);
            }
            processor.processBlock(buffer, midi);
            const auto fault = test::findOutputFault(buffer, 2, gridStep);
            EXPECT_EQ(fault, "") << "block " << block;
            if (!fault.empty())
                return run;
            for (int i = 0; i < gridStep; ++i)
            {
                const auto sample = buffer.getSample(0, i);
                run.largestStep = std::max(run.largestStep, std::abs(sample - previous));
                run.peak = std::max(run.peak, std::abs(sample));
                previous = sample;
            }
        }
        return run;
    };

    for (const auto rate : {44100.0, 96000.0})
    {
        const auto loudest = play(rate, unchanged).peak;
        for (const auto stepsPerChange : {1, 4, 64})
        {
            const auto run = play(rate, stepsPerChange);
            EXPECT_LE(run.largestStep, loudest) << rate << " Hz, a change every " << stepsPerChange << " grid steps";
            EXPECT_LE(run.peak, loudest) << rate << " Hz, a change every " << stepsPerChange << " grid steps";
        }
    }
}
