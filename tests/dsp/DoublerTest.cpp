#include "dsp/modules/Doubler.h"
#include "dsp/origins/SampleOrigins.h"

#include "support/AllocationCounter.h"
#include "support/EngineWithSettings.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Longest delay of a voice channel in whole samples, as the voices size them.
int voiceDelaySamples(double milliseconds, double sampleRate)
{
    return static_cast<int>(milliseconds * sampleRate * static_cast<double>(0.001f));
}

int fadeSteps(double sampleRate)
{
    return static_cast<int>(std::floor(static_cast<double>(0.2f) * sampleRate));
}

void runDoubler(quorin::DoublerProcessor& doubler, juce::AudioBuffer<double>& audio, int blockSize)
{
    test::processInBlocks(audio, blockSize, [&](juce::dsp::AudioBlock<double>& block) { doubler.process(block); });
}

// A stereo signal with no mono part: left +1, right -1.
juce::AudioBuffer<double> sideOnly(int numSamples)
{
    juce::AudioBuffer<double> buffer(2, numSamples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 1.0, numSamples);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), -1.0, numSamples);
    return buffer;
}

class DoublerTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }

    void SetUp() override { doubler.prepare(test::stereoSpec(sampleRate(), blockSize())); }

    void run(juce::AudioBuffer<double>& audio) { runDoubler(doubler, audio, blockSize()); }

    // Switches on and lets the 0.2 s fade and depth ramp finish.
    void switchOnAndSettle()
    {
        doubler.setEnabled(true);
        auto silence = test::makeSilence(static_cast<int>(0.25 * sampleRate()));
        run(silence);
    }

    quorin::DoublerProcessor doubler;
};
} // namespace

TEST(DoublerVoices, DelayRangesInSamplesAt44100)
{
    struct Case
    {
        double delayMs;
        std::size_t left;
        std::size_t right;
    };

    for (const auto& c : {Case{7.3, 255, 321}, Case{4.2, 119, 185}})
    {
        quorin::DoublerVibrato<double> voice(c.delayMs);
        voice.prepare(test::stereoSpec(44100.0, 512));
        EXPECT_EQ(voice.getLeftDelaySamples(), c.left) << c.delayMs;
        EXPECT_EQ(voice.getRightDelaySamples(), c.right) << c.delayMs;
    }
}

// Never switched on, or switched off and faded out: the block is left exactly
// as it came in.
TEST_P(DoublerTest, PassesBitIdenticalWhileOff)
{
    const auto input = test::makeBuffer(test::makeNoise<double>(static_cast<int>(0.1 * sampleRate())));
    auto output = input;
    run(output);
    EXPECT_TRUE(test::isBitIdentical(input, output));

    switchOnAndSettle();
    doubler.setEnabled(false);
    auto fading = test::makeBuffer(test::makeNoise<double>(fadeSteps(sampleRate()) + blockSize(), 2));
    run(fading);
    ASSERT_TRUE(doubler.isIdle());

    output = input;
    run(output);
    EXPECT_TRUE(test::isBitIdentical(input, output));
}

// An impulse on both channels: the left output is the mono sum through both
// voices, so it arrives within their combined left delays; the right output is
// the same sum 25 ms later through the voices' longer right delays. Neither
// loses level on the way.
TEST_P(DoublerTest, RightChannelArrivesTwentyFiveMillisecondsLater)
{
    switchOnAndSettle();

    const int length = static_cast<int>(0.06 * sampleRate());
    auto impulse = test::makeBuffer(test::makeImpulse<double>(length));
    run(impulse);

    const int leftReach = voiceDelaySamples(7.3 - 1.5, sampleRate()) + voiceDelaySamples(4.2 - 1.5, sampleRate());
    const int rightReach = voiceDelaySamples(7.3, sampleRate()) + voiceDelaySamples(4.2, sampleRate());
    const double offset = 0.025 * sampleRate(); // 1102.5 samples at 44.1 kHz

    struct Window
    {
        int channel;
        int first;
        int last;
    };

    for (const auto& window : {Window{0, 0, leftReach + 2}, Window{1, static_cast<int>(std::floor(offset)),
                                                                   static_cast<int>(offset) + rightReach + 2}})
    {
        const auto* out = impulse.getReadPointer(window.channel);
        double sum = 0.0;
        for (int i = 0; i < length; ++i)
        {
            if (i < window.first || i > window.last)
            {
                ASSERT_EQ(out[i], 0.0) << "channel " << window.channel << " sample " << i;
            }
            sum += out[i];
        }
        EXPECT_NEAR(sum, 1.0, 0.02) << "channel " << window.channel;
    }
}

// Switching on fades from the dry signal to the doubled one linearly over
// 0.2 s; switching off fades back. A side-only signal shows the fade alone: its
// mono sum, and so the doubled signal, is silent.
TEST_P(DoublerTest, SwitchFadesLinearlyOverTwoHundredMilliseconds)
{
    const int steps = fadeSteps(sampleRate());
    const int length = steps + 2 * blockSize() + 64;

    // The ramp adds its step in single precision, so it drifts by up to about
    // half a unit in the last place per sample; its end is exact.
    const double drift = 1e-3;

    doubler.setEnabled(true);
    auto fadeIn = sideOnly(length);
    run(fadeIn);

    for (int i = 0; i < length; ++i)
    {
        const double expected = i + 1 < steps ? 1.0 - (i + 1.0) / steps : 0.0;
        ASSERT_NEAR(fadeIn.getSample(0, i), expected, drift) << "sample " << i;
        ASSERT_EQ(fadeIn.getSample(1, i), -fadeIn.getSample(0, i)) << "sample " << i;
    }

    doubler.setEnabled(false);
    auto fadeOut = sideOnly(length);
    run(fadeOut);

    for (int i = 0; i < length; ++i)
    {
        const double expected = i + 1 < steps ? (i + 1.0) / steps : 1.0;
        ASSERT_NEAR(fadeOut.getSample(0, i), expected, drift) << "sample " << i;
    }
    EXPECT_EQ(fadeIn.getSample(0, steps - 1), 0.0);
    EXPECT_EQ(fadeOut.getSample(0, steps - 1), 1.0);
    EXPECT_TRUE(doubler.isIdle());
}

// A one-channel block is not the Doubler's: it passes untouched and the
// Doubler's fades do not move.
TEST_P(DoublerTest, LeavesMonoBlocksAloneWithoutAdvancing)
{
    doubler.setEnabled(true);

    const auto mono = test::makeBuffer(test::makeNoise<double>(static_cast<int>(0.3 * sampleRate())), 1);
    auto output = mono;
    run(output);
    EXPECT_TRUE(test::isBitIdentical(mono, output));

    auto stereo = sideOnly(blockSize());
    run(stereo);
    EXPECT_NEAR(stereo.getSample(0, 0), 1.0 - 1.0 / fadeSteps(sampleRate()), 1e-6);
}

// Switching on and off while noise plays, then silence: no sample is NaN,
// infinite or denormal, and the level stays that of the input.
TEST_P(DoublerTest, StaysCleanWhileSwitching)
{
    const int segment = static_cast<int>(0.1 * sampleRate());
    auto audio = test::makeBuffer(test::makeNoise<double>(8 * segment, 4));
    audio.clear(6 * segment, 2 * segment);

    for (int part = 0; part < 8; ++part)
    {
        doubler.setEnabled(part % 3 != 2);
        auto piece = juce::AudioBuffer<double>(audio.getArrayOfWritePointers(), 2, part * segment, segment);
        run(piece);
    }

    EXPECT_TRUE(test::isCleanSignal(audio));
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LE(test::peak(audio.getReadPointer(channel), audio.getNumSamples()), 1.0);
}

TEST_P(DoublerTest, AllocatesNothingWhileProcessing)
{
    auto audio = test::makeBuffer(test::makeNoise<double>(20 * blockSize()));

    test::AllocationCounter counter;
    doubler.setEnabled(true);
    run(audio);
    doubler.setEnabled(false);
    run(audio);
    run(audio);
    EXPECT_EQ(counter.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, DoublerTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));

namespace
{
// Where a click on both input channels comes out loudest on each channel, after the Doubler has
// been on for a quarter of a second (the voices' swings then stand where they stand at every
// rate), and what input samples each of those two output samples was made from.
struct LoudestClick
{
    struct Channel
    {
        int sample;
        double earliestOrigin;
        double latestOrigin;
    };

    std::array<Channel, 2> channels;
    std::size_t heapCalls;
};

LoudestClick loudestClickThroughTheDoubler(double sampleRate)
{
    constexpr int blockSize = 512;
    quorin::DoublerProcessor doubler;
    doubler.prepare(test::stereoSpec(sampleRate, blockSize));
    quorin::SampleOriginsBuffer originsBuffer;
    originsBuffer.prepare(blockSize);

    const auto settling = static_cast<int>(0.25 * sampleRate);
    const auto length = settling + static_cast<int>(0.06 * sampleRate);
    auto audio = test::makeSilence(length);
    audio.setSample(0, settling, 1.0);
    audio.setSample(1, settling, 1.0);
    juce::AudioBuffer<double> origins(4, length);

    const test::AllocationCounter heapCalls;
    doubler.setEnabled(true);
    for (int start = 0; start < length; start += blockSize)
    {
        const auto numSamples = std::min(blockSize, length - start);
        originsBuffer.startBlock(start, static_cast<std::size_t>(numSamples));
        auto& blockOrigins = originsBuffer.block();
        juce::dsp::AudioBlock<double> block(audio.getArrayOfWritePointers(), 2, static_cast<size_t>(start),
                                            static_cast<size_t>(numSamples));
        doubler.process(block, &blockOrigins);
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            const auto row = 2 * static_cast<int>(channel);
            origins.copyFrom(row, start, blockOrigins.earliest(channel), numSamples);
            origins.copyFrom(row + 1, start, blockOrigins.latest(channel), numSamples);
        }
    }

    LoudestClick loudest{};
    loudest.heapCalls = heapCalls.count();
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* out = audio.getReadPointer(channel);
        const auto sample = static_cast<int>(std::distance(
            out, std::max_element(out, out + length, [](double a, double b) { return std::abs(a) < std::abs(b); })));
        loudest.channels[static_cast<size_t>(channel)] = {sample - settling,
                                                          origins.getSample(2 * channel, sample) - settling,
                                                          origins.getSample(2 * channel + 1, sample) - settling};
    }
    return loudest;
}
} // namespace

// A click on both channels comes out loudest on the right channel the same time after the left at
// every rate a host may run at, 27.35 ms (the 25 ms offset, and the right channel's longer swings
// where the voices stand a quarter of a second after the switch on), each of the two samples
// carrying the click's origin; and the Doubler allocates nothing on the way. Before, the offset was
// cut at 7,680 samples: above 307.2 kHz the right channel came early (22.4 ms after the left at
// 384 kHz, 12.5 ms at 768 kHz).
TEST(DoublerOffset, HoldsAtEveryRateWithItsOriginsAndWithoutAllocating)
{
    constexpr double expectedMilliseconds = 27.345;
    // Within a sample at 44.1 kHz.
    constexpr double toleranceMilliseconds = 0.02;
    for (const auto sampleRate : {44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0})
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(sampleRate)) + " Hz");
        const auto loudest = loudestClickThroughTheDoubler(sampleRate);
        const auto [left, right] = loudest.channels;
        EXPECT_NEAR(1000.0 * (right.sample - left.sample) / sampleRate, expectedMilliseconds, toleranceMilliseconds);
        for (const auto& channel : loudest.channels)
        {
            EXPECT_NEAR(channel.earliestOrigin, 0.0, 1.0);
            EXPECT_NEAR(channel.latestOrigin, 0.0, 1.0);
        }
        EXPECT_EQ(loudest.heapCalls, 0u);
    }
}

namespace
{
// The Doubler switched on and then off through the whole engine, as a listener hears it: a -12 dBFS
// sine of 220 Hz with its phase `cycles` into its cycle at the start, on both channels.
class DoublerSwitchRun
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    // Block starts: on after half a second, off a second later.
    static constexpr int onAt = 47 * blockSize;
    static constexpr int offAt = onAt + 94 * blockSize;
    static constexpr int length = offAt + 47 * blockSize;

    DoublerSwitchRun(const test::HostSettings& settings, double cycles)
    {
        test::EngineWithSettings engine(settings, sampleRate, blockSize);
        const auto sine =
            test::makeSine<double>(220.0, sampleRate, length, 0.25, 2.0 * juce::MathConstants<double>::pi * cycles);
        for (int start = 0; start < length; start += blockSize)
        {
            if (start == onAt || start == offAt)
                engine.apply({{"doubler", start == onAt ? 1.0f : 0.0f}});
            engine.processBlock(
                blockSize, [&](int, size_t i) { return sine[static_cast<size_t>(start) + i]; },
                [this](double left, double right)
                {
                    output[0].push_back(left);
                    output[1].push_back(right);
                });
        }
    }

    // The largest step of `channel` from 20 ms before to 300 ms after the switch at `at`, against
    // the largest of the settled sounds' steps: the dry sound before the switch on, and the doubled
    // sound from 0.5 s after it until the switch off.
    double switchStepRatio(int channel, int at) const
    {
        const auto settled =
            std::max(largestStep(channel, ms(200), onAt - ms(20)), largestStep(channel, onAt + ms(500), offAt));
        return largestStep(channel, at - ms(20), at + ms(300)) / settled;
    }

    bool isClean() const
    {
        return test::isCleanSignal(output[0].data(), length) && test::isCleanSignal(output[1].data(), length);
    }

private:
    static int ms(double milliseconds) { return static_cast<int>(milliseconds * 0.001 * sampleRate); }

    double largestStep(int channel, int from, int to) const
    {
        const auto& x = output[static_cast<size_t>(channel)];
        double largest = 0.0;
        for (auto i = static_cast<size_t>(from); i < static_cast<size_t>(to); ++i)
            largest = std::max(largest, std::abs(x[i] - x[i - 1]));
        return largest;
    }

    std::vector<double> output[2];
};
} // namespace

// Switching the Doubler on fades the doubled sound in over 0.2 s, and switching it off fades it
// out, without a tick: the largest step around either switch stays that of the settled sounds,
// wherever in the sine's cycle the switch falls, on both channels, at full mix and the default,
// with and without a fully pulled +12 dB peak in front (which a tick would reach the output through
// boosted). Before, the offset delay was emptied while the Doubler rested, so the right channel's
// delayed signal came in one step 25 ms after the switch: up to 3.1 times the settled step, and
// 6.8 times behind the pulled peak.
TEST(DoublerSwitch, FadesInAndOutWithoutATickAtEveryPointOfTheCycle)
{
    // Global Pull 1, node 2 a peak at +12 dB.
    const test::HostSettings pulledPeak{{"pull", 1.0f}, {"filterType2", 0.5f}, {"filterGain2", 0.75f}};
    auto pulledPeakAtFullMix = pulledPeak;
    pulledPeakAtFullMix.emplace_back("mix", 1.0f);
    struct Settings
    {
        const char* name;
        test::HostSettings values;
    };
    for (const auto& settings :
         {Settings{"mix 1", {{"mix", 1.0f}}}, Settings{"default", {}},
          Settings{"mix 1, pulled peak", pulledPeakAtFullMix}, Settings{"default, pulled peak", pulledPeak}})
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const DoublerSwitchRun run(settings.values, eighth / 8.0);
            ASSERT_TRUE(run.isClean()) << settings.name;
            for (int channel = 0; channel < 2; ++channel)
                for (const auto at : {DoublerSwitchRun::onAt, DoublerSwitchRun::offAt})
                    EXPECT_LT(run.switchStepRatio(channel, at), 1.2)
                        << settings.name << ", phase " << eighth << "/8, channel " << channel
                        << (at == DoublerSwitchRun::onAt ? ", on" : ", off");
        }
}
