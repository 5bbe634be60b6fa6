#include "dsp/modules/SidechainDetune.h"
#include "support/AllocationCounter.h"
#include "support/PluginStateHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double minus6dB = 0.50118723362727224;  // -6 dBFS
constexpr double minus12dB = 0.25118864315095801; // -12 dBFS

// Drives the side-chain detune with a main tone and a side-chain key, in
// blocks, and records the main output (each channel) and the biased level per
// sample.
class SidechainDetuneTest : public ::testing::Test
{
protected:
    void prepare(double rate, int blockSize)
    {
        sampleRate = rate;
        maximumBlockSize = blockSize;
        detune.prepare({rate, static_cast<juce::uint32>(blockSize), 2});
        main.setSize(2, blockSize);
        sidechain.setSize(2, blockSize);
    }

    // Runs `numSamples` with the key `key(n)` on `keyChannels` side-chain
    // channels (0 for none) and a main tone of `toneLevel` at `toneFrequency`,
    // inverted on the right.
    template<typename Key>
    void run(int numSamples, int keyChannels, Key&& key)
    {
        for (int done = 0; done < numSamples; done += maximumBlockSize)
        {
            const auto length = std::min(maximumBlockSize, numSamples - done);
            for (int i = 0; i < length; ++i)
            {
                const auto n = static_cast<double>(elapsed + i);
                const auto tone = toneLevel * std::sin(test::twoPi * toneFrequency * n / sampleRate);
                main.setSample(0, i, tone);
                main.setSample(1, i, -tone);
                const auto k = static_cast<float>(key(elapsed + i));
                sidechain.setSample(0, i, k);
                sidechain.setSample(1, i, k);
                input.push_back(tone);
            }
            auto mainBlock = juce::dsp::AudioBlock<double>(main).getSubBlock(0, static_cast<size_t>(length));
            const auto keyBlock = juce::dsp::AudioBlock<const float>(
                sidechain.getArrayOfReadPointers(), static_cast<size_t>(keyChannels), static_cast<size_t>(length));
            detune.process(mainBlock, keyBlock);
            const auto level = detune.getLevel();
            for (int i = 0; i < length; ++i)
            {
                output.push_back(main.getSample(0, i));
                outputRight.push_back(main.getSample(1, i));
                levels.push_back(detune.isEnabled() ? level.getSample(0, i) : -1000.0f);
            }
            elapsed += length;
        }
    }

    // Forgets what was recorded, keeping room for `numSamples` more without
    // allocating.
    void clearRecords(std::size_t numSamples = 0)
    {
        for (auto* record : {&input, &output, &outputRight})
        {
            record->clear();
            record->reserve(numSamples);
        }
        levels.clear();
        levels.reserve(numSamples);
    }

    auto toneKey(double frequency, double amplitude)
    {
        return [=](long long n) { return amplitude * std::sin(test::twoPi * frequency * n / sampleRate); };
    }

    static auto silentKey()
    {
        return [](long long) { return 0.0; };
    }

    // Highest and lowest level over the last `numSamples`: the follower ripples
    // a little below the key's peaks.
    std::pair<float, float> settledLevelRange(int numSamples) const
    {
        const auto from = levels.end() - numSamples;
        return {*std::min_element(from, levels.end()), *std::max_element(from, levels.end())};
    }

    int firstEngagedSample(int from = 0) const
    {
        for (size_t i = static_cast<size_t>(from); i < levels.size(); ++i)
            if (levels[i] > quorin::SidechainDetuneProcessor<double>::engageLevelDb)
                return static_cast<int>(i);
        return -1;
    }

    test::PluginStateHost host;
    quorin::SidechainDetuneProcessor<double> detune{host.state()};
    juce::AudioBuffer<double> main;
    juce::AudioBuffer<float> sidechain;
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    double toneLevel = 0.5;
    double toneFrequency = 440.0;
    long long elapsed = 0;
    std::vector<double> input, output, outputRight;
    std::vector<float> levels;
};

TEST_F(SidechainDetuneTest, KeyAtMinus6dBEngagesWithinTheAttack)
{
    for (int blockSize : {32, 512})
    {
        prepare(48000.0, blockSize);
        detune.setEnabled(true);
        run(static_cast<int>(sampleRate), 1, toneKey(1000.0, minus6dB));

        const auto first = firstEngagedSample();
        ASSERT_GE(first, 0);
        EXPECT_LT(first, static_cast<int>(0.005 * sampleRate)) << blockSize;
        // From then on the follower holds the key above the threshold.
        EXPECT_EQ(firstEngagedSample(first), first);
        for (size_t i = static_cast<size_t>(first); i < levels.size(); ++i)
            ASSERT_GT(levels[i], -12.0f) << i;
        // The settled level rides just under the key's peak of -6 dB.
        const auto [lowest, highest] = settledLevelRange(4800);
        EXPECT_LE(highest, -6.0f);
        EXPECT_GT(lowest, -7.5f);
        // And the tape is slowing down.
        EXPECT_TRUE(detune.getTransport().isEngaged());
        EXPECT_GT(detune.getTransport().getDelayStep(), 0.0);
        EXPECT_NE(output.back(), input.back());

        elapsed = 0;
        clearRecords();
        detune.setEnabled(false);
    }
}

TEST_F(SidechainDetuneTest, BiasOfMinus12KeepsTheSameKeyBelowTheThreshold)
{
    host.set("scbias", -12.0f);
    prepare(48000.0, 256);
    detune.setEnabled(true);
    run(static_cast<int>(sampleRate), 1, toneKey(1000.0, minus6dB));

    EXPECT_EQ(firstEngagedSample(), -1);
    const auto [lowest, highest] = settledLevelRange(4800);
    EXPECT_LE(highest, -18.0f);
    EXPECT_GT(lowest, -19.5f);
    EXPECT_FALSE(detune.getTransport().isMoving());
    EXPECT_TRUE(test::isBitIdentical(output.data(), input.data(), static_cast<int>(input.size())));
}

TEST_F(SidechainDetuneTest, StereoKeyUsesTheLargerSignedSample)
{
    prepare(48000.0, 512);
    detune.setEnabled(true);
    // Left carries the key, right a full-scale negative constant: the signed
    // maximum is the key itself (the larger magnitude would be the constant,
    // which the high-pass removes).
    juce::AudioBuffer<double> stereoMain(2, 512);
    juce::AudioBuffer<float> stereoKey(2, 512);
    for (int block = 0; block < 40; ++block)
    {
        stereoMain.clear();
        for (int i = 0; i < 512; ++i)
        {
            const auto n = block * 512 + i;
            stereoKey.setSample(0, i, static_cast<float>(minus6dB * std::sin(test::twoPi * 1000.0 * n / 48000.0)));
            stereoKey.setSample(1, i, -1.0f);
        }
        auto mainBlock = juce::dsp::AudioBlock<double>(stereoMain);
        detune.process(mainBlock, juce::dsp::AudioBlock<const float>(stereoKey.getArrayOfReadPointers(), 2, 512));
    }
    EXPECT_TRUE(detune.getTransport().isEngaged());
    EXPECT_GT(detune.getLevel().getSample(0, 511), -7.5f);
}

TEST_F(SidechainDetuneTest, QuietKeyReleasesTheTapeToRewind)
{
    host.set("scdowntime", 500.0f);
    host.set("scuptime", 500.0f);
    host.set("screwindtime", 500.0f);
    prepare(48000.0, 480);
    detune.setEnabled(true);
    run(24000 + 4800, 1, toneKey(1000.0, minus6dB));
    ASSERT_TRUE(detune.getTransport().isStopped());

    // No side-chain channel at all: the level falls along the 50 ms release and
    // the tape rewinds back to real time.
    run(48000, 0, silentKey());
    EXPECT_FALSE(detune.getTransport().isEngaged());
    EXPECT_FALSE(detune.getTransport().isMoving());
    const auto end = static_cast<int>(output.size());
    EXPECT_TRUE(test::isBitIdentical(output.data() + end - 480, input.data() + end - 480, 480));
}

// Engaged after a rest, the tape stops, winds backwards and holds at the lag
// the reverse run ends at: its last reads reach the sample before the one the
// stop began at, and with a recover time longer than the stop time further
// back still, over samples that passed while the tape rested. Unless the tape
// recorded them, the tone drops out there: a click in both channels.
TEST_F(SidechainDetuneTest, TheReverseRunEndsOnTheToneThatPassedAtRest)
{
    struct Case
    {
        const char* name;
        float stopMs, recoverMs;
        double rate;
        int blockSize;
    };
    const Case cases[] = {{"equal times", 50.0f, 50.0f, 48000.0, 512},
                          {"equal times", 50.0f, 50.0f, 44100.0, 100},
                          {"recover twice the stop", 50.0f, 100.0f, 48000.0, 512},
                          {"recover twice the stop", 50.0f, 100.0f, 44100.0, 100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.rate << " Hz");
        host.set("scdowntime", c.stopMs);
        host.set("scuptime", c.recoverMs);
        prepare(c.rate, c.blockSize);
        detune.setEnabled(true);
        elapsed = 0;
        clearRecords();
        toneFrequency = 220.0;
        toneLevel = minus12dB;
        // The key sounds from 50 ms on, long after the tone.
        const auto onset = static_cast<long long>(0.05 * c.rate);
        const auto key = [this, onset](long long n)
        { return n < onset ? 0.0 : minus6dB * std::sin(test::twoPi * 1000.0 * n / sampleRate); };
        const auto reverseRunSamples = static_cast<int>(std::lround((c.stopMs + c.recoverMs) / 1000.0 * c.rate));
        const auto after = static_cast<int>(0.04 * c.rate);
        run(static_cast<int>(onset) + static_cast<int>(0.01 * c.rate) + reverseRunSamples + after, 1, key);

        const auto engaged = firstEngagedSample();
        ASSERT_GT(engaged, onset);
        // A dropout at a zero crossing of the tone would pass unheard.
        ASSERT_GT(std::abs(input[static_cast<std::size_t>(engaged - 1)]), 0.5 * toneLevel);
        // The tone's own largest step, over a period before the key.
        double steadyStep = 0.0;
        for (std::size_t i = 1; i < static_cast<std::size_t>(c.rate / toneFrequency) + 1; ++i)
            steadyStep = std::max(steadyStep, std::abs(input[i] - input[i - 1]));
        // From a little before the reverse run's end until the tape plays on
        // from the sample the stop began at.
        const auto reverseEnd = static_cast<std::size_t>(engaged + reverseRunSamples);
        double step = 0.0;
        for (auto i = reverseEnd - static_cast<std::size_t>(0.005 * c.rate); i < output.size(); ++i)
            step = std::max({step, std::abs(output[i] - output[i - 1]), std::abs(outputRight[i] - outputRight[i - 1])});
        EXPECT_TRUE(detune.getTransport().isHeld());
        EXPECT_LT(step, 1.05 * steadyStep) << "steady step " << steadyStep;
    }
}

TEST_F(SidechainDetuneTest, SwitchedOffItPassesTheMainSignalAndDefersItsParameters)
{
    prepare(48000.0, 512);
    host.set("scdowntime", 100.0f);
    run(48000, 1, toneKey(1000.0, 1.0));
    EXPECT_TRUE(test::isBitIdentical(output.data(), input.data(), static_cast<int>(input.size())));
    EXPECT_LT(detune.getTransport().getStopSamples(), 0.0); // nothing applied yet

    detune.setEnabled(true);
    run(512, 1, silentKey());
    EXPECT_NEAR(detune.getTransport().getStopSamples(), 4800.0, 1.0e-6);
}

TEST_F(SidechainDetuneTest, SwitchedOffDuringAStopItFadesToTheInputAndRestsWithAnEmptyTape)
{
    prepare(48000.0, 480);
    detune.setEnabled(true);
    run(48000, 1, toneKey(1000.0, minus6dB)); // one second into a six-second stop
    const auto lag = detune.getTransport().getDelay();
    ASSERT_GT(lag, 2000.0);

    // The tape plays on under a fade of 60 ms (2880 samples) to the input, and then rests.
    detune.setEnabled(false);
    const auto off = output.size();
    run(4800, 1, toneKey(1000.0, minus6dB));
    const size_t fadeSamples = 2880;
    EXPECT_NE(output[off + fadeSamples - 100], input[off + fadeSamples - 100]);
    const auto faded = static_cast<int>(output.size() - (off + fadeSamples - 1));
    EXPECT_TRUE(
        test::isBitIdentical(output.data() + off + fadeSamples - 1, input.data() + off + fadeSamples - 1, faded));
    EXPECT_FALSE(detune.getTransport().isMoving());
    EXPECT_EQ(detune.getTransport().getDelay(), 0.0);

    // On again under the same loud key, with the main input silent from here on: a new stop starts
    // from the input, and nothing recorded before the switch-off is heard.
    detune.setEnabled(true);
    toneLevel = 0.0;
    const auto on = output.size();
    run(9600, 1, toneKey(1000.0, minus6dB));
    for (auto i = on; i < output.size(); ++i)
        ASSERT_EQ(output[i], 0.0) << i - on;
    EXPECT_TRUE(detune.getTransport().isEngaged());
    EXPECT_GT(detune.getTransport().getDelay(), 0.0);
    EXPECT_LT(detune.getTransport().getDelay(), lag);
}

TEST_F(SidechainDetuneTest, SyncedTimesFollowTheHostTempo)
{
    prepare(48000.0, 512);
    detune.setEnabled(true);
    host.setHostTempo(90.0);
    host.set("scdownimeSync", 13.0f);
    host.set("sidechainStopSync", 1.0f);
    host.set("scuptime2Sync", 0.0f);
    host.set("sidechainRewindSync", 1.0f);
    run(512, 0, silentKey());
    EXPECT_NEAR(detune.getTransport().getStopSamples(), 60.0 / 90.0 * 48000.0, 0.01);
    EXPECT_TRUE(detune.getTransport().isRewindOff());

    host.removePlayHead();
    host.set("scuptimeSync", 16.0f); // "1/2" at 120 bpm: 1000 ms
    host.set("sidechainRecoverSync", 1.0f);
    run(512, 0, silentKey());
    EXPECT_NEAR(detune.getTransport().getRecoverSamples(), 48000.0, 0.01);
}

TEST_F(SidechainDetuneTest, ARateChangeRedesignsTheFiltersAndTheTimes)
{
    // Low-pass at 1 kHz: a 1 kHz key at -6 dBFS reads about -9 dB and engages.
    // Coefficients left from 96 kHz would put the cutoff at 500 Hz at 48 kHz,
    // where the key would read about -18 dB.
    host.set("sclpf", 1000.0f);
    prepare(96000.0, 512);
    detune.setEnabled(true);
    run(512, 0, silentKey());
    ASSERT_NEAR(detune.getTransport().getStopSamples(), 576000.0, 1.0e-6);

    prepare(48000.0, 512);
    EXPECT_NEAR(detune.getTransport().getStopSamples(), 288000.0, 1.0e-6);
    levels.clear();
    run(24000, 1, toneKey(1000.0, minus6dB));
    const auto [lowest, highest] = settledLevelRange(4800);
    EXPECT_LE(highest, -9.0f);
    EXPECT_GT(lowest, -10.5f);
    EXPECT_TRUE(detune.getTransport().isEngaged());
}

TEST_F(SidechainDetuneTest, RunsWithoutAllocatingAndStaysClean)
{
    host.set("scdowntime", 300.0f);
    host.set("scuptime", 200.0f);
    host.set("screwindtime", 150.0f);
    for (double rate : test::testSampleRates())
    {
        prepare(rate, 441);
        detune.setEnabled(true);
        run(441, 1, silentKey());
        clearRecords(static_cast<size_t>(rate) * 4);
        const auto noise = test::makeNoise<double>(static_cast<int>(rate), 23);
        {
            test::AllocationCounter counter;
            // Bursts of noise key, 0.25 s on and off, then the switch off and on.
            run(static_cast<int>(rate) * 3, 2,
                [&](long long n) {
                    return (n / static_cast<long long>(rate / 4)) % 2 == 0
                               ? noise[static_cast<size_t>(n) % noise.size()]
                               : 0.0;
                });
            detune.setEnabled(false);
            detune.setEnabled(true);
            run(static_cast<int>(rate), 1, silentKey());
            EXPECT_EQ(counter.count(), 0u) << rate;
        }
        EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size()))) << rate;
        EXPECT_TRUE(test::isCleanSignal(levels.data(), static_cast<int>(levels.size()))) << rate;
        detune.setEnabled(false);
    }
}
} // namespace
