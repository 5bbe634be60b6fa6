/*
 * Drives the side-chain processor through a test host that holds its parameters. Each test
 * prepares it, sets parameters by name on the host, feeds signals in blocks through
 * processEnvelope and reads getEnvelope after each block. The checks cover attack and release
 * timing, how a stereo key is combined, gain and the ceiling at 1, tempo-synced attack, the
 * modulation blocks handed to the sliders, decay with no key, independence from block size and
 * allocation-free processing. The last two tests check the tempo-sync helpers on their own.
 */
#include "dsp/modules/Sidechain.h"
#include "dsp/modules/TempoSync.h"
#include "support/AllocationCounter.h"
#include "support/PluginStateHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using quorin::sidechain::Sliders;

// Samples a peak follower with time constant `ms` takes to cover 63 % (1 - 1/e)
// of a step: its coefficient is exp(-2 pi 1000 / (rate x ms)).
double samplesTo63Percent(double ms, double sampleRate)
{
    // Solving exp(-n x 2 pi 1000 / (rate x ms)) = 1/e for n gives rate x ms / (2 pi 1000); for 10
    // ms at 48 kHz that is 480000 / 6283.2, about 76.4 samples.
    return sampleRate * ms / (test::twoPi * 1000.0);
}

// First index at which `envelope` has risen to (or fallen to) `level`.
int firstCrossing(const std::vector<float>& envelope, float level, bool rising)
{
    // Returns -1 when the level is never reached, so a follower that never gets there fails the
    // checks instead of matching a small expected index.
    for (size_t i = 0; i < envelope.size(); ++i)
        if (rising ? envelope[i] >= level : envelope[i] <= level)
            return static_cast<int>(i);
    return -1;
}

class SidechainTest : public ::testing::Test
{
protected:
    void prepare(double rate, int blockSize)
    {
        sampleRate = rate;
        maximumBlockSize = blockSize;
        sidechain.prepare({rate, static_cast<juce::uint32>(blockSize), 2});
    }

    // Follows `channels` (0, 1 or 2 of equal length) in blocks and returns the envelope.
    std::vector<float> follow(const std::vector<std::vector<float>>& channels, int numSamples = -1)
    {
        if (numSamples < 0)
            numSamples = static_cast<int>(channels.front().size());
        std::vector<float> envelope;
        std::vector<const float*> pointers(channels.size());
        // Cuts the signal into blocks of maximumBlockSize with a shorter last one: 1000 samples at
        // 512 give 512 then 488.
        for (int start = 0; start < numSamples; start += maximumBlockSize)
        {
            const auto length = std::min(maximumBlockSize, numSamples - start);
            for (size_t c = 0; c < channels.size(); ++c)
                pointers[c] = channels[c].data() + start;
            const juce::dsp::AudioBlock<const float> block(pointers.data(), pointers.size(),
                                                           static_cast<size_t>(length));
            sidechain.processEnvelope(block);
            // The envelope is read after each block, before the next processEnvelope call, and
            // only its first channel and first `length` samples are kept.
            const auto result = sidechain.getEnvelope();
            for (int i = 0; i < length; ++i)
                envelope.push_back(result.getSample(0, i));
        }
        return envelope;
    }

    std::vector<float> followMono(const std::vector<float>& signal) { return follow({signal}); }

    test::PluginStateHost host;
    quorin::SidechainProcessor<float> sidechain{host.state()};
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
};

TEST_F(SidechainTest, AttackAndReleaseReach63PercentAfterTheirTimeConstants)
{
    struct Case
    {
        double rate;
        int blockSize;
        float attackMs, releaseMs;
    };
    const Case cases[] = {
        {44100.0, 64, 10.0f, 300.0f},  {48000.0, 512, 10.0f, 300.0f},   {48000.0, 1, 50.0f, 20.0f},
        {96000.0, 441, 3.0f, 1000.0f}, {48000.0, 512, 200.0f, 3000.0f},
    };

    for (const auto& c : cases)
    {
        prepare(c.rate, c.blockSize);
        host.set("attackSC", c.attackMs);
        host.set("releaseSC", c.releaseMs);
        // The expected times use the value the parameter actually holds, read back through its
        // range, rather than the number passed to set.
        const auto attack =
            host.state().getParameter("attackSC")->convertFrom0to1(host.state().getParameter("attackSC")->getValue());
        const auto release =
            host.state().getParameter("releaseSC")->convertFrom0to1(host.state().getParameter("releaseSC")->getValue());

        // A step up to 1 and, once settled, back down to 0.
        const int riseLength = static_cast<int>(samplesTo63Percent(attack, c.rate) * 20.0) + 10;
        // The rise lasts 20 time constants, leaving the envelope within e^-20 of 1 before the
        // fall; the fall lasts 3, well past the 1/e crossing; each gets 10 extra samples of
        // margin.
        const int fallLength = static_cast<int>(samplesTo63Percent(release, c.rate) * 3.0) + 10;
        std::vector<float> step(static_cast<size_t>(riseLength + fallLength), 0.0f);
        std::fill(step.begin(), step.begin() + riseLength, 1.0f);
        const auto envelope = followMono(step);

        // The follower's single-precision coefficient carries a relative error of
        // up to about 1e-3 into the slowest time constants.
        const auto expectedRise = samplesTo63Percent(attack, c.rate);
        // After n samples of a step the follower holds 1 - a^n, which reaches 1 - 1/e once n is at
        // least the time constant; index i is sample n = i + 1, hence ceil(expected - 1). For 10
        // ms at 48 kHz, 76.4 samples give index 76; 3000 ms at 48 kHz, about 22918 samples, is
        // allowed 46 either way.
        EXPECT_NEAR(firstCrossing(envelope, 1.0f - std::exp(-1.0f), true), std::ceil(expectedRise - 1.0),
                    std::max(1.0, 2.0e-3 * expectedRise))
            << c.rate << " attack " << attack;
        const std::vector<float> fall(envelope.begin() + riseLength, envelope.end());
        const auto expectedFall = samplesTo63Percent(release, c.rate);
        EXPECT_NEAR(firstCrossing(fall, std::exp(-1.0f), false), std::ceil(expectedFall - 1.0),
                    std::max(1.0, 2.0e-3 * expectedFall))
            << c.rate << " release " << release;
    }
}

TEST_F(SidechainTest, FollowsTheLevelOfATone)
{
    prepare(48000.0, 512);
    host.set("attackSC", 1.0f);
    host.set("releaseSC", 300.0f);
    const auto tone = test::makeSine<float>(1000.0, 48000.0, 48000, 0.5);
    const auto envelope = followMono(tone);
    // Settled, the peak follower sits just under the tone's peak (its 1 ms attack
    // catches most of each crest) and barely ripples over the 300 ms release.
    const auto settled = std::vector<float>(envelope.begin() + 24000, envelope.end());
    // Only the samples from 24000 on (the second half second) are checked, after the 300 ms
    // release has settled; a 1 ms attack at 48 kHz is about 7.6 samples, short against the tone's
    // 48-sample period.
    EXPECT_LT(*std::max_element(settled.begin(), settled.end()), 0.5f);
    EXPECT_GT(*std::max_element(settled.begin(), settled.end()), 0.48f);
    EXPECT_GT(*std::min_element(settled.begin(), settled.end()), 0.47f);
}

TEST_F(SidechainTest, StereoSideChainTakesTheLargerSignedSample)
{
    prepare(48000.0, 256);
    host.set("attackSC", 0.0f);
    host.set("releaseSC", 0.0f);
    const std::vector<float> left(256, -0.9f), right(256, 0.1f);
    const auto envelope = follow({left, right});
    // With zero times the envelope takes the key at once; 0.1 rather than 0.9 shows the channels
    // are compared by signed value, not magnitude.
    EXPECT_FLOAT_EQ(envelope.back(), 0.1f);
}

TEST_F(SidechainTest, ZeroTimesFollowAtOnceAndTheEnvelopeStopsAtOne)
{
    prepare(48000.0, 64);
    host.set("attackSC", 0.0f);
    host.set("releaseSC", 0.0f);
    host.set("gainSC", 24.0f);
    std::vector<float> signal(128, 0.0f);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = i % 3 == 0 ? 0.5f : (i % 3 == 1 ? 0.01f : 0.0f);
    const auto envelope = followMono(signal);
    // 24 dB is a factor of about 15.85: 0.5 becomes 7.9 and is held to 1, 0.01 becomes 0.158 and
    // passes, 0 stays 0.
    const auto gain = std::pow(10.0f, 24.0f / 20.0f);
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_FLOAT_EQ(envelope[i], std::min(1.0f, signal[i] * gain)) << i;
}

TEST_F(SidechainTest, SyncedAttackFollowsTheHostTempoAndTheSyncSwitch)
{
    prepare(48000.0, 512);
    host.set("releaseSC", 0.0f);
    host.set("attackSCSync", 4.0f); // "1/32": an eighth of a quarter note
    const auto riseTo63 = [&]
    {
        std::vector<float> step(48000, 1.0f);
        std::fill(step.begin(), step.begin() + 512, 0.0f); // the release of 0 ms drops the previous level
        auto envelope = followMono(step);
        envelope.erase(envelope.begin(), envelope.begin() + 512);
        return firstCrossing(envelope, 1.0f - std::exp(-1.0f), true);
    };

    struct Case
    {
        const char* name;
        bool playHead;
        juce::Optional<double> tempo;
        double attackMs;
    };
    // Without a usable tempo the synced time falls back to 120 bpm: a quarter note of 500 ms gives
    // 62.5 ms for 1/32, and 60 bpm doubles it to 125 ms.
    const Case cases[] = {
        {"no play head", false, {}, 62.5},
        {"no tempo", true, {}, 62.5},
        {"60 bpm", true, 60.0, 125.0},
        {"a tempo of 0 counts as none", true, 0.0, 62.5},
    };
    for (const auto& c : cases)
    {
        if (c.playHead)
            host.setHostTempo(c.tempo);
        else
            host.removePlayHead();
        // The switch is turned off and on for each case, so each case measures the attack taken
        // when syncing starts under the tempo just given.
        host.set("sidechainAttackSyncSwitch", 0.0f);
        host.set("sidechainAttackSyncSwitch", 1.0f);
        EXPECT_NEAR(riseTo63(), std::ceil(samplesTo63Percent(c.attackMs, 48000.0) - 1.0), 1.0) << c.name;
    }

    // The millisecond attack moved while synced changes nothing; turning the
    // sync off applies it.
    host.setHostTempo(120.0);
    host.set("attackSC", 10.0f);
    // 62.5 ms at 48 kHz is about 477.5 samples to 63 %, so the crossing is expected at index 477,
    // while the 10 ms attack would cross near 76.
    EXPECT_NEAR(riseTo63(), std::ceil(samplesTo63Percent(62.5, 48000.0) - 1.0), 1.0);
    host.set("sidechainAttackSyncSwitch", 0.0f);
    EXPECT_NEAR(riseTo63(), std::ceil(samplesTo63Percent(10.0, 48000.0) - 1.0), 1.0);
}

TEST_F(SidechainTest, ModulationBlocksCarryEnvelopeTimesDepthOnlyWhileSwitchedOn)
{
    prepare(48000.0, 480);
    host.set("attackSC", 0.0f);
    host.set("releaseSC", 0.0f);
    host.set("wowSC", 0.5f);
    host.set("phaseSC", -1.0f);
    const auto signal = test::makeSine<float>(440.0, 48000.0, 480, 0.8);
    const auto envelope = followMono(signal);

    struct Case
    {
        bool enabled;
        Sliders slider;
        float depth;
        bool active;
    };
    const Case cases[] = {
        {false, Sliders::wow, 0.5f, false},
        {true, Sliders::wow, 0.5f, true},
        {true, Sliders::phaser, -1.0f, true},
        {true, Sliders::hiss, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        sidechain.setEnabled(c.enabled);
        // Starts `active` at the opposite of the expected answer, so the check proves
        // getModulationBlock wrote it.
        bool active = !c.active;
        const auto block = sidechain.getModulationBlock(c.slider, 480, active);
        EXPECT_EQ(active, c.active);
        // Both channels carry the same values: the envelope times the slider's depth when enabled,
        // zeros when disabled; hiss with depth 0 gives zeros and reports inactive.
        ASSERT_EQ(block.getNumChannels(), 2u);
        ASSERT_EQ(block.getNumSamples(), 480u);
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < 480; ++i)
                ASSERT_FLOAT_EQ(block.getSample(static_cast<int>(channel), static_cast<int>(i)),
                                c.enabled ? envelope[i] * c.depth : 0.0f)
                    << c.slider << " " << channel << " " << i;
    }
}

TEST_F(SidechainTest, WithoutASideChainTheEnvelopeDecaysWithTheRelease)
{
    prepare(48000.0, 512);
    host.set("attackSC", 0.0f);
    host.set("releaseSC", 100.0f);
    followMono(std::vector<float>(512, 1.0f));

    // No channel: silence for the follower, which falls from its last value.
    std::vector<float> envelope;
    for (int block = 0; block < 10; ++block)
    {
        // Zero channels but 512 samples: each call must still advance the release by 512 samples.
        const juce::dsp::AudioBlock<const float> empty(static_cast<const float* const*>(nullptr), 0, 512);
        sidechain.processEnvelope(empty);
        for (int i = 0; i < 512; ++i)
            envelope.push_back(sidechain.getEnvelope().getSample(0, i));
    }
    // 100 ms at 48 kHz is about 763.9 samples, so the envelope should fall below 1/e at index 763;
    // ten blocks give 5120 samples, ample room.
    EXPECT_NEAR(firstCrossing(envelope, std::exp(-1.0f), false), std::ceil(samplesTo63Percent(100.0, 48000.0) - 1.0),
                1.0);
}

// A key that stops lets the follower die away; what has died away is dropped at
// the same samples however the blocks are cut, so the envelope comes out the
// same, bit for bit.
TEST_F(SidechainTest, EnvelopeIsTheSameWhateverTheBlocks)
{
    // 2000 samples of a 60 Hz tone followed by 18000 of silence, so the 1 ms release has long
    // reached exactly 0 before the end.
    auto key = test::makeSine<float>(60.0, 48000.0, 2000, 0.9);
    key.resize(20000, 0.0f);
    const auto envelopeIn = [&](int blockSize)
    {
        // Preparation and both times are applied afresh for every block size, and each run is then
        // compared with the 64-sample run.
        prepare(48000.0, blockSize);
        host.set("attackSC", 0.0f);
        host.set("releaseSC", 1.0f);
        return followMono(key);
    };

    const auto reference = envelopeIn(64);
    ASSERT_EQ(reference.back(), 0.0f) << "the follower has died away";
    for (const auto blockSize : {1, 441, 512, 4096})
    {
        const auto envelope = envelopeIn(blockSize);
        ASSERT_EQ(envelope.size(), reference.size());
        EXPECT_TRUE(test::isBitIdentical(envelope.data(), reference.data(), static_cast<int>(reference.size())))
            << "blocks of " << blockSize;
    }
}

TEST_F(SidechainTest, RunsWithoutAllocatingAndStaysClean)
{
    for (double rate : test::testSampleRates())
    {
        prepare(rate, 512);
        sidechain.setEnabled(true);
        host.set("squealSC", 0.7f);
        const auto noise = test::makeNoise<float>(512, 17);
        std::vector<float> silence(512, 0.0f);
        const float* noisePointer[] = {noise.data(), noise.data()};
        const float* silencePointer[] = {silence.data()};
        bool clean = true;
        // Created after prepare and the parameter change, so only what happens in the loop below
        // is counted.
        test::AllocationCounter counter;
        // Four seconds of 512-sample blocks: at 48 kHz, 375 blocks, the first 50 (about 0.53 s)
        // stereo noise and the rest one channel of silence; every one of the eight Sliders values
        // is read after each block.
        for (int block = 0; block < static_cast<int>(rate) * 4 / 512; ++block)
        {
            // Noise, then a long silence for the release tail to decay through.
            if (block < 50)
                sidechain.processEnvelope(juce::dsp::AudioBlock<const float>(noisePointer, 2, 512));
            else
                sidechain.processEnvelope(juce::dsp::AudioBlock<const float>(silencePointer, 1, 512));
            for (int target = 0; target < 8; ++target)
            {
                bool active = true;
                const auto block512 = sidechain.getModulationBlock(static_cast<Sliders>(target), 512, active);
                for (size_t channel = 0; channel < block512.getNumChannels(); ++channel)
                    clean = clean && test::isCleanSignal(block512.getChannelPointer(channel), 512);
            }
        }
        EXPECT_EQ(counter.count(), 0u) << rate;
        EXPECT_TRUE(clean) << rate;
    }
}

// ---------------------------------------------------------------------------
// Tempo-synced times, shared by the side-chain and the two tape transports.

TEST(TempoSync, DivisionLengthsFollowTheTableAndTruncateTheIndex)
{
    // Index 13 at 120 bpm is 500 ms and index 0 a 24th of it; 7.9 is truncated to index 7, giving
    // 125 ms; index 21 at 60 bpm gives 16 s, and index 11 at 90 bpm gives 0.75 of a 666.7 ms beat,
    // 500 ms.
    EXPECT_FLOAT_EQ(quorin::getDivisionMilliseconds(13.0f, 120.0), 500.0f);
    EXPECT_FLOAT_EQ(quorin::getDivisionMilliseconds(0.0f, 120.0), 500.0f / 24.0f);
    EXPECT_FLOAT_EQ(quorin::getDivisionMilliseconds(7.9f, 120.0), 125.0f);
    EXPECT_FLOAT_EQ(quorin::getDivisionMilliseconds(21.0f, 60.0), 16000.0f);
    EXPECT_FLOAT_EQ(quorin::getDivisionMilliseconds(11.0f, 90.0), static_cast<float>(0.75 * 60.0 / 90.0 * 1000.0));
}

TEST(TempoSync, HostTempoFallsBackTo120)
{
    test::PluginStateHost host;
    // Falls back to 120 with the default host, with no tempo, with a play head that gives no
    // position and with a negative tempo; 97.5 is passed through.
    EXPECT_EQ(quorin::getHostTempo(host.processor), 120.0);
    host.setHostTempo({});
    EXPECT_EQ(quorin::getHostTempo(host.processor), 120.0);
    host.playHead.givesPosition = false;
    EXPECT_EQ(quorin::getHostTempo(host.processor), 120.0);
    host.setHostTempo(97.5);
    EXPECT_EQ(quorin::getHostTempo(host.processor), 97.5);
    host.setHostTempo(-10.0);
    EXPECT_EQ(quorin::getHostTempo(host.processor), 120.0);
}
} // namespace
