// The processor while other threads work on it, as hosts do: automation and
// session restores from other threads, a new preparation from a host thread,
// all while the audio thread runs. Besides their own checks these tests are
// what the thread sanitizer build runs.

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/SplitBlockHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// A host's point at a block's last sample is carried to the next grid point, in the next block, while
// the host loads a session on another thread (through the VST3 wrapper's block splitter, the only
// one that carries points). The session is the host's last word: it wins over the carried point
// wherever in that block the load falls. The rounds take turns at three ways the two threads meet.
TEST_F(ProcessorThreading, ASessionLoadedWhileTheNextBlockRunsWinsOverThePointCarriedToIt)
{
    using Clock = std::chrono::steady_clock;
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    auto& mix = *processor.apvts.getParameter("mix");
    mix.setValueNotifyingHost(0.9f);
    const auto session = save(processor);
    const auto load = [&] { processor.setStateInformation(session.getData(), static_cast<int>(session.getSize())); };
    const auto savedMix = [&]
    {
        const auto saved = save(processor);
        return juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()))
            ->getChildByAttribute("id", "mix")
            ->getDoubleAttribute("value");
    };
    test::SplitBlockHost host(processor, 48000.0, 512);
    const auto mixId = host.idOf("mix");
    constexpr int blockLength = 500;
    // Mix 0.5, then 0.1 at the last sample of the next block: carried to the block after.
    const auto carryAPoint = [&] {
        return host.process(blockLength, {{mixId, 0, 0.5}}) &&
               host.process(blockLength, {{mixId, blockLength - 1, 0.1}});
    };

    const auto longest = [](auto&& run)
    {
        auto length = Clock::duration::zero();
        for (int measured = 0; measured < 5; ++measured)
        {
            const auto started = Clock::now();
            run();
            length = std::max(length, Clock::now() - started);
        }
        return length;
    };
    const auto loadLength = longest(load);
    const auto blockTime = longest([&] { host.process(blockLength, {}); });
    const auto spin = [](Clock::duration span, auto&& until)
    {
        const auto started = Clock::now();
        while (Clock::now() - started < span && !until())
        {
        }
    };
    const auto never = [] { return false; };

    enum class Meeting
    {
        // The load's thread is switched away from right after it sets Mix, until the block starts.
        loadHeldUpAfterSettingMix,
        // The block's thread is switched away from as it hands the carried point over, for as long
        // as a load takes, and the load begins meanwhile.
        blockHeldUpHandingOver,
        // The block starts at a moment from a block's length before the load's start to a load's
        // length after it, another each round.
        spreadStarts
    };
    constexpr Meeting meetings[]{Meeting::loadHeldUpAfterSettingMix, Meeting::blockHeldUpHandingOver,
                                 Meeting::spreadStarts};
    std::atomic<Meeting> meeting{Meeting::spreadStarts};
    std::atomic<bool> blockMayStart{false}, blockStarted{false}, loadSetMix{false};
    std::atomic<Clock::duration::rep> loadDelay{0};
    std::atomic<int> loadsAsked{0}, loadsDone{0};

    static thread_local bool onLoadThread = false;
    struct MixWatch final : juce::AudioProcessorParameter::Listener
    {
        std::function<void()> changed;
        void parameterValueChanged(int, float) override { changed(); }
        void parameterGestureChanged(int, bool) override {}
    } mixWatch;
    mixWatch.changed = [&]
    {
        if (!onLoadThread)
            return;
        loadSetMix.store(true);
        if (meeting.load() != Meeting::loadHeldUpAfterSettingMix)
            return;
        blockMayStart.store(true);
        while (!blockStarted.load())
            std::this_thread::yield();
    };
    mix.addListener(&mixWatch);
    host.onPiece = [&](Steinberg::Vst::IParameterChanges& changes)
    {
        blockStarted.store(true);
        if (meeting.load() == Meeting::blockHeldUpHandingOver && changes.getParameterCount() > 0)
        {
            loadsAsked.fetch_add(1);
            spin(loadLength, [&] { return loadSetMix.load(); });
        }
    };

    std::thread loader(
        [&]
        {
            onLoadThread = true;
            for (int done = 0;; ++done)
            {
                int asked = 0;
                while ((asked = loadsAsked.load()) == done)
                    std::this_thread::yield();
                if (asked < 0)
                    return;
                spin(Clock::duration(loadDelay.load()), never);
                load();
                loadsDone.store(done + 1);
            }
        });

    constexpr int rounds = 300;
    constexpr int startsPerSpread = 40;
    int lost = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // The blocks before the race meet nothing.
        meeting.store(Meeting::spreadStarts);
        ASSERT_TRUE(carryAPoint());
        const auto thisMeeting = meetings[static_cast<std::size_t>(round) % std::size(meetings)];
        const auto spreadStart = -blockTime + (blockTime + loadLength) *
                                                  ((round / static_cast<int>(std::size(meetings))) % startsPerSpread) /
                                                  startsPerSpread;
        meeting.store(thisMeeting);
        blockMayStart.store(thisMeeting != Meeting::loadHeldUpAfterSettingMix);
        blockStarted.store(false);
        loadSetMix.store(false);
        loadDelay.store(thisMeeting == Meeting::spreadStarts ? std::max(-spreadStart, Clock::duration::zero()).count()
                                                             : 0);
        if (thisMeeting != Meeting::blockHeldUpHandingOver)
            loadsAsked.fetch_add(1);

        while (!blockMayStart.load())
            std::this_thread::yield();
        if (thisMeeting == Meeting::spreadStarts)
            spin(spreadStart, never);
        ASSERT_TRUE(host.process(blockLength, {}));
        while (loadsDone.load() != round + 1)
            std::this_thread::yield();

        if (std::abs(mix.getValue() - 0.9f) > 1.0e-6f || std::abs(savedMix() - 0.9) > 1.0e-6)
            ++lost;
    }
    loadsAsked.store(-1);
    loader.join();
    mix.removeListener(&mixWatch);
    EXPECT_EQ(lost, 0) << "rounds in which the carried point won, of " << rounds;
}
