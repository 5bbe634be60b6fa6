// The processor while other threads work on it, as hosts do: automation and
// session restores from other threads, a new preparation from a host thread,
// all while the audio thread runs. Besides their own checks these tests are
// what the thread sanitizer build runs.

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Stops the audio thread after `blocks` more blocks. Sanitizer builds run
// several times slower; the counts stay small enough for them.
void letItRun(test::AudioThread& audio, int blocks)
{
    audio.waitForBlocks(audio.blocksProcessed() + blocks);
}

juce::MemoryBlock save(juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// The state of another session: every parameter at a random value.
juce::MemoryBlock randomSession(std::uint32_t seed)
{
    Template01AudioProcessor other;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (auto* parameter : other.getParameters())
        parameter->setValueNotifyingHost(anyValue(random));
    return save(other);
}

class ProcessorThreading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 2));
        for (const auto& setting : test::everyModuleAtFullAmount())
            processor.apvts.getParameter(setting.id)->setValueNotifyingHost(setting.normalised);
        processor.prepareToPlay(48000.0, 256);
    }

    Template01AudioProcessor processor;
};
} // namespace

// A host thread automates every parameter, with jumps and ramps, inside change
// gestures, while the audio thread processes and the message thread saves the
// session now and then.
TEST_F(ProcessorThreading, AutomatingEveryParameterWhileProcessingAndSaving)
{
    test::AudioThread audio(processor, 48000.0, 256);
    std::atomic<bool> automating{true};

    std::thread automation(
        [&]
        {
            auto& parameters = processor.getParameters();
            std::mt19937 random(3);
            std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
            std::uniform_int_distribution<int> anyParameter(0, parameters.size() - 1);

            while (automating.load())
            {
                // A jump of every parameter...
                for (auto* parameter : parameters)
                    parameter->setValueNotifyingHost(anyValue(random));

                // ... then a ramp of one, as a drawn automation curve.
                auto* ramped = parameters[anyParameter(random)];
                const auto from = anyValue(random);
                const auto to = anyValue(random);
                ramped->beginChangeGesture();
                for (int step = 0; step <= 32 && automating.load(); ++step)
                {
                    ramped->setValueNotifyingHost(from + (to - from) * static_cast<float>(step) / 32.0f);
                    std::this_thread::yield();
                }
                ramped->endChangeGesture();
            }
        });

    for (int round = 0; round < 10; ++round)
    {
        letItRun(audio, 30);
        EXPECT_GT(save(processor).getSize(), 9u);
    }

    automating = false;
    automation.join();
    EXPECT_EQ(audio.stop(), "");
}

// The message thread restores sessions, saved by other instances and damaged
// ones among them, and saves in between, while the audio thread processes. The
// last restore is what stays.
TEST_F(ProcessorThreading, RestoringOtherSessionsWhileProcessing)
{
    std::vector<juce::MemoryBlock> sessions;
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        sessions.push_back(randomSession(seed));

    auto truncated = sessions[0];
    truncated.setSize(truncated.getSize() / 2);
    juce::MemoryBlock junk(4096);
    std::mt19937 random(9);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = static_cast<char>(random());
    const juce::MemoryBlock damaged[] = {truncated, junk};

    test::AudioThread audio(processor, 48000.0, 256);
    for (int round = 0; round < 24; ++round)
    {
        const auto& session = sessions[static_cast<size_t>(round) % sessions.size()];
        processor.setStateInformation(session.getData(), static_cast<int>(session.getSize()));
        const auto& bad = damaged[static_cast<size_t>(round) % std::size(damaged)];
        processor.setStateInformation(bad.getData(), static_cast<int>(bad.getSize()));
        EXPECT_EQ(save(processor), session) << "round " << round;
        letItRun(audio, 4);
    }
    EXPECT_EQ(audio.stop(), "");
}

// A host thread prepares the processor again with other rates and block sizes
// while the audio thread goes on with blocks that fit every preparation.
TEST_F(ProcessorThreading, PreparingAgainWhileTheAudioThreadRuns)
{
    test::AudioThread audio(processor, 48000.0, 256);
    struct Preparation
    {
        double rate;
        int blockSize;
    };
    const Preparation preparations[] = {{96000.0, 512}, {44100.0, 256}, {48000.0, 1024}, {192000.0, 256}};

    for (int round = 0; round < 12; ++round)
    {
        const auto& preparation = preparations[static_cast<size_t>(round) % std::size(preparations)];
        processor.prepareToPlay(preparation.rate, preparation.blockSize);
        if (round % 3 == 0)
            processor.releaseResources();
        letItRun(audio, 8);
    }
    EXPECT_EQ(audio.stop(), "");
}
