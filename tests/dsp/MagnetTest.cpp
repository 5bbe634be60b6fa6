#include "dsp/modules/Magnet.h"
#include "dsp/modules/BandLimit.h"
#include "dsp/modules/Bitcrusher.h"
#include "dsp/modules/ThreeBandCrossover.h"
#include "dsp/modules/Warp.h"

#include "support/AllocationCounter.h"
#include "support/FrequencyResponse.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
void runMagnet(quorin::MagnetProcessor& magnet, juce::AudioBuffer<double>& audio, int blockSize, float amount)
{
    test::processInBlocks(audio, blockSize,
                          [&](juce::dsp::AudioBlock<double>& block)
                          {
                              magnet.setAmount(amount);
                              magnet.process(block);
                          });
}

// Level in dB of a tone of `frequency` through a settled Magnet at `amount`,
// relative to the tone going in.
double toneGainDb(double sampleRate, float amount, double frequency)
{
    quorin::MagnetProcessor magnet;
    magnet.prepare(test::stereoSpec(sampleRate, 512));

    const int length = static_cast<int>(1.0 * sampleRate);
    auto audio = test::makeBuffer(test::makeSine<double>(frequency, sampleRate, length, 0.5));
    runMagnet(magnet, audio, 512, amount);

    const int settled = length / 2;
    return test::toDecibels(
        test::magnitudeAt(audio.getReadPointer(0) + settled, length - settled, frequency, sampleRate) / 0.5);
}

std::vector<double> channelOf(const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer(channel);
    return {data, data + buffer.getNumSamples()};
}
} // namespace

// What the amount makes of the module, at the reference points.
TEST(MagnetSettings, FollowTheAmount)
{
    struct Case
    {
        float amount;
        double lowPassHz, highPassHz;
        double reducePercent, releaseMs;
        double lowDb, midDb, highDb;
        double warpMix, sideGain;
        double crusherMix, crusherLevels;
    };

    const Case cases[] = {
        {0.0f, 20000.0, 20.0, 0.0, 6.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 256.0},
        {0.1f, 18914.8, 29.13, 2.5, 5.415, -0.3, -0.1, -1.5, 0.04, 0.95, 0.15811, 224.80},
        {0.2f, 17888.5, 42.43, 5.0, 4.86, -0.6, -0.2, -3.0, 0.08, 0.9, 0.22361, 197.40},
        {0.4f, 16000.0, 90.0, 10.0, 3.84, -1.2, -0.4, -6.0, 0.16, 0.8, 0.31623, 152.22},
        // Past 40 % the band limit stays put; the rest keeps moving.
        {0.7f, 16000.0, 90.0, 20.0, 2.535, -2.1, -0.7, -9.0, 0.28, 0.65, 0.44721, 90.51},
        {1.0f, 16000.0, 90.0, 30.0, 1.5, -3.0, -1.0, -12.0, 0.4, 0.5, 0.54772, 53.82},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount);
        const auto s = quorin::MagnetProcessor::settingsFor(c.amount);
        EXPECT_NEAR(s.lowPassHz, c.lowPassHz, 0.1);
        EXPECT_NEAR(s.highPassHz, c.highPassHz, 0.01);
        EXPECT_NEAR(s.reducePercent, c.reducePercent, 1e-5);
        EXPECT_NEAR(s.releaseMs, c.releaseMs, 1e-5);
        EXPECT_NEAR(s.lowGainDb, c.lowDb, 1e-6);
        EXPECT_NEAR(s.midGainDb, c.midDb, 1e-6);
        EXPECT_NEAR(s.highGainDb, c.highDb, 1e-5);
        EXPECT_NEAR(s.warpMix, c.warpMix, 1e-7);
        EXPECT_NEAR(s.sideGain, c.sideGain, 1e-7);

        Bitcrusher crusher;
        crusher.setReduction(s.reducePercent);
        EXPECT_NEAR(crusher.getMix(), c.crusherMix, 1e-5);
        EXPECT_NEAR(crusher.getLevels(), c.crusherLevels, 0.01);
    }
}

// The crusher applies the quantisation ratio as a smoothed gain: a signal that
// stays below 1/256 quantises to 0 and loses the processed share of its level,
// a louder one is lifted a little.
TEST(MagnetCrusher, FadesQuietSignalsAndLiftsLoudOnes)
{
    const double sampleRate = 48000.0;
    const int length = static_cast<int>(0.5 * sampleRate);
    const int settled = length / 2;

    struct Case
    {
        double amplitude;
        double lowestGain;
        double highestGain;
    };

    const double processedShare = std::sqrt(0.3);
    for (const auto& c : {Case{0.002, 1.0 - processedShare - 0.01, 1.0 - processedShare + 0.01}, Case{0.5, 1.0, 1.5}})
    {
        Bitcrusher crusher;
        crusher.setSampleRate(sampleRate);
        crusher.setReduction(30.0);
        crusher.setReleaseMs(1.5);

        auto left = test::makeSine<double>(440.0, sampleRate, length, c.amplitude);
        auto right = left;
        for (int i = 0; i < length; ++i)
            crusher.process(left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]);

        const auto input = test::makeSine<double>(440.0, sampleRate, length, c.amplitude);
        const double gain =
            test::rms(left.data() + settled, length - settled) / test::rms(input.data() + settled, length - settled);
        EXPECT_GT(gain, c.lowestGain) << "amplitude " << c.amplitude;
        EXPECT_LT(gain, c.highestGain) << "amplitude " << c.amplitude;
        EXPECT_EQ(left, right);
    }
}

class MagnetCrossover : public ::testing::TestWithParam<double>
{
};

// The three bands add up to an all-pass of the input: the same magnitude at
// every frequency. Each band is 6 dB down at its corners and falls away at
// 24 dB per octave beyond them.
TEST_P(MagnetCrossover, BandsSumBackToTheInputMagnitude)
{
    const double sampleRate = GetParam();
    const int length = 32768;

    quorin::ThreeBandCrossover crossover;
    crossover.prepare(test::stereoSpec(sampleRate, length));

    auto input = test::makeBuffer(test::makeImpulse<double>(length));
    juce::AudioBuffer<double> low(2, length), mid(2, length), high(2, length);
    crossover.split(juce::dsp::AudioBlock<const double>(input), low, mid, high);

    const auto lowResponse = channelOf(low, 0);
    const auto midResponse = channelOf(mid, 0);
    const auto highResponse = channelOf(high, 0);
    std::vector<double> sum(static_cast<size_t>(length));
    for (size_t i = 0; i < sum.size(); ++i)
        sum[i] = lowResponse[i] + midResponse[i] + highResponse[i];

    for (double f = 20.0; f < 0.45 * sampleRate; f *= 1.1)
        ASSERT_NEAR(test::magnitudeDbAt(sum, f, sampleRate), 0.0, 1e-5) << f << " Hz";

    const double corner = 20.0 * std::log10(0.5);
    EXPECT_NEAR(test::magnitudeDbAt(lowResponse, 200.0, sampleRate), corner, 0.01);
    EXPECT_NEAR(test::magnitudeDbAt(midResponse, 200.0, sampleRate), corner, 0.05);
    EXPECT_NEAR(test::magnitudeDbAt(midResponse, 10000.0, sampleRate), corner, 0.05);
    EXPECT_NEAR(test::magnitudeDbAt(highResponse, 10000.0, sampleRate), corner, 0.01);

    EXPECT_LT(test::magnitudeDbAt(lowResponse, 2000.0, sampleRate), -70.0);
    EXPECT_LT(test::magnitudeDbAt(midResponse, 20.0, sampleRate), -70.0);
    EXPECT_LT(test::magnitudeDbAt(highResponse, 1000.0, sampleRate), -70.0);

    EXPECT_TRUE(test::isBitIdentical(low.getReadPointer(0), low.getReadPointer(1), length));
}

INSTANTIATE_TEST_SUITE_P(SampleRates, MagnetCrossover, ::testing::Values(22050.0, 44100.0, 48000.0, 96000.0));

// The band limit slides up from 20 Hz to 90 Hz over the first 40 % of the
// amount, and the low-pass down to 16 kHz: a 20 Hz tone drops far below a
// 500 Hz one at full amount, less at a tenth of it; at 96 kHz a 40 kHz tone
// drops far below it too.
TEST(MagnetBandLimit, CutsBelowNinetyHertzAndAboveSixteenKilohertzAtFullAmount)
{
    for (const double sampleRate : {48000.0, 96000.0})
    {
        const double reference = toneGainDb(sampleRate, 1.0f, 500.0);
        EXPECT_LT(toneGainDb(sampleRate, 1.0f, 20.0) - reference, -20.0) << sampleRate;

        const double lightReference = toneGainDb(sampleRate, 0.1f, 500.0);
        const double lightLow = toneGainDb(sampleRate, 0.1f, 20.0) - lightReference;
        EXPECT_GT(lightLow, -12.0) << sampleRate;
        EXPECT_LT(lightLow, -4.0) << sampleRate;
    }

    EXPECT_LT(toneGainDb(96000.0, 1.0f, 40000.0) - toneGainDb(96000.0, 1.0f, 500.0), -20.0);
}

class MagnetTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }

    void SetUp() override { magnet.prepare(test::stereoSpec(sampleRate(), blockSize())); }

    void run(juce::AudioBuffer<double>& audio, float amount) { runMagnet(magnet, audio, blockSize(), amount); }

    int samples(double seconds) const { return static_cast<int>(seconds * sampleRate()); }

    quorin::MagnetProcessor magnet;
};

// At rest at amount 0 the block comes back bit for bit, before the module has
// ever run and again once it has faded out.
TEST_P(MagnetTest, PassesBitIdenticalAtAmountZero)
{
    const auto input = test::makeBuffer(test::makeNoise<double>(samples(0.1)));
    auto output = input;
    run(output, 0.0f);
    EXPECT_TRUE(test::isBitIdentical(input, output));

    auto playing = test::makeBuffer(test::makeNoise<double>(samples(0.1), 2));
    run(playing, 1.0f);

    // The fade out takes 50 ms; from the block after it the module rests.
    auto fading = test::makeBuffer(test::makeNoise<double>(samples(0.05) + blockSize(), 3));
    run(fading, 0.0f);
    EXPECT_TRUE(magnet.isResting());

    output = input;
    run(output, 0.0f);
    EXPECT_TRUE(test::isBitIdentical(input, output));
}

// The amount glides over 20 ms worth of steps whatever the blocks: the
// settings follow it in steps of 32 samples and end on those of the new amount.
TEST_P(MagnetTest, GlideEndsOnTheSettingsOfTheNewAmountAfterTwentyMilliseconds)
{
    const int steps = static_cast<int>(std::floor(0.020000001415610313 * sampleRate()));
    constexpr auto settingsStep = quorin::MagnetProcessor::settingsStepSamples;
    const auto target = quorin::MagnetProcessor::settingsFor(1.0f);

    auto gliding = test::makeSilence(steps - settingsStep);
    run(gliding, 1.0f);
    EXPECT_GT(magnet.getSettings().sideGain, target.sideGain) << "still gliding";

    auto rest = test::makeSilence(2 * settingsStep);
    run(rest, 1.0f);
    EXPECT_EQ(magnet.getAmount(), 1.0f);
    const auto& settings = magnet.getSettings();
    EXPECT_EQ(settings.sideGain, target.sideGain);
    EXPECT_EQ(settings.warpMix, target.warpMix);
    EXPECT_EQ(settings.reducePercent, target.reducePercent);
    EXPECT_EQ(settings.releaseMs, target.releaseMs);
    EXPECT_EQ(settings.lowGainDb, target.lowGainDb);
    EXPECT_EQ(settings.midGainDb, target.midGainDb);
    EXPECT_EQ(settings.highGainDb, target.highGainDb);
    EXPECT_EQ(settings.lowPassHz, target.lowPassHz);
    EXPECT_EQ(settings.highPassHz, target.highPassHz);
}

// Noise through a glide up, a glide down, a fade out to rest, a fade in again
// and a stretch of silence in which the crushers' and the filters' states die
// away: in blocks of any length the output is the same, bit for bit, each
// change made at the same sample (a block ends there, as a host that automates
// at a sample ends it).
TEST(MagnetGlide, GivesTheSameOutputWhateverTheBlocks)
{
    constexpr double sampleRate = 48000.0;
    constexpr int length = 48000;
    const std::vector<std::pair<int, float>> amounts{{0, 0.3f}, {7001, 0.8f}, {14003, 0.0f}, {21005, 0.6f}};
    auto input = test::makeBuffer(test::makeNoise<double>(length, 4, 0.5));
    for (int channel = 0; channel < 2; ++channel)
        input.clear(channel, 30000, 12000);

    const auto render = [&](int blockSize)
    {
        quorin::MagnetProcessor magnet;
        magnet.prepare(test::stereoSpec(sampleRate, 4096));
        auto audio = input;
        std::mt19937 random(3);
        size_t next = 0;
        float amount = 0.0f;
        for (int start = 0; start < length;)
        {
            while (next < amounts.size() && amounts[next].first == start)
                amount = amounts[next++].second;
            auto block = blockSize > 0 ? blockSize : std::uniform_int_distribution<int>(1, 4096)(random);
            block = std::min(block, length - start);
            if (next < amounts.size())
                block = std::min(block, amounts[next].first - start);
            auto part = juce::dsp::AudioBlock<double>(audio).getSubBlock(static_cast<size_t>(start),
                                                                         static_cast<size_t>(block));
            magnet.setAmount(amount);
            magnet.process(part);
            start += block;
        }
        return audio;
    };

    const auto reference = render(64);
    for (const auto blockSize : {1, 441, 4096, 0})
        EXPECT_TRUE(test::isBitIdentical(render(blockSize), reference)) << "blocks of " << blockSize;
}

// Left equal to right has no side signal: the module keeps it mono.
TEST_P(MagnetTest, KeepsMonoSignalsMono)
{
    auto audio = test::makeBuffer(test::makeNoise<double>(samples(0.2), 8, 0.5));
    run(audio, 1.0f);
    EXPECT_TRUE(test::isBitIdentical(audio.getReadPointer(0), audio.getReadPointer(1), audio.getNumSamples()));
}

// Amount changes while noise plays, then silence: every sample stays finite and
// normal, also at rates where the fixed corners come close to Nyquist.
TEST_P(MagnetTest, StaysCleanWhileTheAmountMoves)
{
    const int segment = samples(0.05);
    auto audio = test::makeBuffer(test::makeNoise<double>(10 * segment, 6));
    audio.clear(6 * segment, 4 * segment);

    const float amounts[] = {0.3f, 1.0f, 0.0f, 0.6f, 0.05f, 1.0f, 1.0f, 0.4f, 0.4f, 0.4f};
    for (int part = 0; part < 10; ++part)
    {
        juce::AudioBuffer<double> piece(audio.getArrayOfWritePointers(), 2, part * segment, segment);
        run(piece, amounts[part]);
    }

    EXPECT_TRUE(test::isCleanSignal(audio));
    EXPECT_LT(test::peak(audio.getReadPointer(0), audio.getNumSamples()), 4.0);
}

TEST_P(MagnetTest, AllocatesNothingWhileProcessing)
{
    auto audio = test::makeBuffer(test::makeNoise<double>(10 * blockSize()));

    test::AllocationCounter counter;
    run(audio, 0.8f);
    run(audio, 0.2f);
    run(audio, 0.0f);
    run(audio, 0.0f);
    EXPECT_EQ(counter.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, MagnetTest,
                         ::testing::Combine(::testing::Values(22050.0, 32000.0, 44100.0, 48000.0, 96000.0),
                                            ::testing::ValuesIn(test::testBlockSizes())));

// The crusher's remainder stands in for std::fmod: the same bits for every
// magnitude, also exactly on a multiple of the step and one rounding either
// side of it, where the rounded quotient is one off.
TEST(MagnetCrusher, RemainderIsFmodBitForBit)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> magnitudeOf(0.0, 8.0);
    for (const double reduction : {0.0, 3.7, 10.0, 21.3, 30.0})
    {
        Bitcrusher crusher;
        crusher.setReduction(reduction);
        const double step = 1.0 / crusher.getLevels();

        std::vector<double> magnitudes{0.0, step, 1.0 / 256.0, 1.0, 4.0, 1e20, std::numeric_limits<double>::infinity()};
        std::vector<double> multiples;
        for (int k = 1; k < 3000; ++k)
            multiples.push_back(k);
        for (const double k : {65535.0, 1048577.0, 33554431.0, 67108861.0, 67108862.0, 67108863.0, 67108864.0})
            multiples.push_back(k);
        for (const double k : multiples)
        {
            const double multiple = k * step;
            for (const double m : {multiple, std::nextafter(multiple, 0.0),
                                   std::nextafter(multiple, std::numeric_limits<double>::infinity())})
                magnitudes.push_back(m);
        }
        for (int i = 0; i < 100000; ++i)
            magnitudes.push_back(magnitudeOf(random));

        for (const double m : magnitudes)
        {
            const double expected = std::fmod(m, step);
            const double actual = Bitcrusher::remainderOf(m, Bitcrusher::Step(step));
            ASSERT_TRUE(std::memcmp(&expected, &actual, sizeof(double)) == 0 ||
                        (std::isnan(expected) && std::isnan(actual)))
                << "fmod(" << m << ", " << step << ") = " << expected << ", got " << actual;
        }
    }
}

namespace
{
// One channel of the crusher as its formula states it, sample by sample with
// branches: what each lane of the stereo crusher must give bit for bit.
double crushAlone(double y, const Bitcrusher& crusher, AttackReleaseFollower& follower)
{
    const double step = 1.0 / crusher.getLevels();
    double quantised = 0.0;
    if (std::abs(y) >= 1.0 / 256.0)
    {
        const double remainder = std::fmod(std::abs(y), step);
        quantised = y >= 0.0 ? y - remainder + step : y + remainder - step;
    }
    const double ratio = y != 0.0 ? std::abs(quantised / y) : 1.0;
    const double gain = follower.processSample(ratio);
    return (1.0 - crusher.getMix()) * y + crusher.getMix() * gain * y;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Noise that crosses zero, hits it, sits on the threshold and on whole steps,
// and holds values that are not numbers or not finite.
std::vector<double> awkwardNoise(unsigned seed, int length)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-0.6, 0.6);
    std::vector<double> samples(static_cast<size_t>(length));
    for (auto& x : samples)
        x = noise(random);
    const double special[] = {0.0,
                              -0.0,
                              1.0 / 256.0,
                              -1.0 / 256.0,
                              0.25,
                              -0.5,
                              1e-300,
                              std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e20};
    for (size_t i = 0; i < samples.size(); i += 37)
        samples[i] = special[(i / 37) % std::size(special)];
    return samples;
}
} // namespace

// The crusher runs its two channels as the lanes of pairs, without branches:
// each channel must still come out as the one-channel formula gives it, and the
// followers must end where they would alone, whatever the two channels do
// (one silent while the other is loud, zeros, values that are not numbers).
TEST(MagnetCrusher, EachChannelIsTheOneChannelCrusherBitForBit)
{
    const double sampleRate = 48000.0;
    const int length = 6000;
    for (const double reduction : {0.0, 10.0, 30.0})
    {
        SCOPED_TRACE(reduction);
        Bitcrusher crusher;
        crusher.setSampleRate(sampleRate);
        crusher.setReduction(reduction);
        crusher.setReleaseMs(1.5);
        AttackReleaseFollower leftAlone{0.0, 1.5}, rightAlone{0.0, 1.5};
        for (auto* follower : {&leftAlone, &rightAlone})
            follower->setSampleRate(sampleRate);

        auto left = awkwardNoise(1, length);
        auto right = awkwardNoise(2, length);
        std::fill(right.begin() + length / 3, right.begin() + length / 2, 0.0);
        // Now and then one rounding either side of a whole number of steps,
        // where the rounded quotient is one off, in either channel.
        const double step = 1.0 / crusher.getLevels();
        for (int i = 5; i < length; i += 23)
        {
            const double multiple = (i % 200 + 2) * step * (i % 2 == 0 ? 1.0 : -1.0);
            auto& sample = (i / 23) % 2 == 0 ? left[static_cast<size_t>(i)] : right[static_cast<size_t>(i)];
            sample = std::nextafter(multiple, (i / 46) % 2 == 0 ? 0.0 : multiple * 2.0);
        }
        auto expectedLeft = left;
        auto expectedRight = right;
        for (int i = 0; i < length; ++i)
        {
            expectedLeft[static_cast<size_t>(i)] = crushAlone(left[static_cast<size_t>(i)], crusher, leftAlone);
            expectedRight[static_cast<size_t>(i)] = crushAlone(right[static_cast<size_t>(i)], crusher, rightAlone);
        }
        for (int start = 0, blockLength = 1; start < length;
             start += blockLength, blockLength = blockLength * 5 % 509 + 1)
        {
            blockLength = std::min(blockLength, length - start);
            crusher.process(left.data() + start, right.data() + start, blockLength);
        }

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_TRUE(sameBits(left[i], expectedLeft[i])) << "left sample " << i;
            ASSERT_TRUE(sameBits(right[i], expectedRight[i])) << "right sample " << i;
        }
    }
}

// The paired followers step each lane as a follower alone steps: up at the
// attack, down at the release, not at all for an equal value or one that is
// not a number.
TEST(MagnetCrusher, PairedFollowersStepAsTwoFollowersAlone)
{
    AttackReleaseFollower left{0.1, 1.0}, right{0.1, 1.0};
    for (auto* follower : {&left, &right})
        follower->setSampleRate(48000.0);
    auto leftAlone = left;
    auto rightAlone = right;
    AttackReleaseFollower::Pair pair(left, right);

    const auto leftInput = awkwardNoise(3, 3000);
    const auto rightInput = awkwardNoise(4, 3000);
    for (size_t i = 0; i < leftInput.size(); ++i)
    {
        // Every few samples a lane is given the value it holds.
        const auto l = i % 11 == 0 ? leftAlone.getState() : leftInput[i];
        const auto r = i % 13 == 0 ? rightAlone.getState() : rightInput[i];
        const auto stepped = pair.processSample(afw::dsp::pairOf(l, r));
        ASSERT_TRUE(sameBits(stepped[0], leftAlone.processSample(l))) << "left sample " << i;
        ASSERT_TRUE(sameBits(stepped[1], rightAlone.processSample(r))) << "right sample " << i;
    }
    pair.storeTo(left, right);
    EXPECT_TRUE(sameBits(left.getState(), leftAlone.getState()));
    EXPECT_TRUE(sameBits(right.getState(), rightAlone.getState()));
}

namespace
{
// The warp as its formula states it, every value worked out afresh for each
// sample: what the warp must give bit for bit, whether its share glides or
// rests.
struct WarpAlone
{
    explicit WarpAlone(double sampleRate)
    {
        for (auto* smoother : {&mixSmoother, &boostSmoother})
            smoother->init(sampleRate);
        for (auto* follower : {&leftFollower, &rightFollower})
            follower->setSampleRate(sampleRate);
    }

    void process(double& left, double& right, double share)
    {
        const double m = mixSmoother.getNextValue(share);
        const double gain = boostSmoother.getNextValue(std::pow(10.0, 12.0 * m / 20.0));
        const double w = std::sqrt(m);
        const double shapedLeft = leftFollower.processSample(left);
        const double shapedRight = rightFollower.processSample(right);
        left = left * (1.0 - w) + shapedLeft * gain * w;
        right = right * (1.0 - w) + shapedRight * gain * w;
    }

    AudioDev::Smoothing::SmootherGeneric<double> mixSmoother{20.0};
    AudioDev::Smoothing::SmootherGeneric<double> boostSmoother{20.0};
    AttackReleaseFollower leftFollower{0.1, 1.0};
    AttackReleaseFollower rightFollower{0.1, 1.0};
};
} // namespace

// The warp skips its share's smoothers while they rest: gliding or resting,
// every sample must be the formula's, in blocks that begin anywhere along the
// glide and its rest, also across a share set again to the value it holds.
TEST(MagnetWarp, GivesTheFormulaBitForBitWhetherItsShareGlidesOrRests)
{
    for (const double sampleRate : test::testSampleRates())
    {
        SCOPED_TRACE(sampleRate);
        const int length = static_cast<int>(1.5 * sampleRate);
        // Each share from its sample on: long enough held to come to rest.
        const std::vector<std::pair<int, double>> shares{
            {0, 0.4}, {length / 3, 0.4}, {length / 2, 0.15}, {length * 5 / 6, 0.0}};
        const auto shareAt = [&](int sample)
        {
            double share = 0.0;
            for (const auto& [from, value] : shares)
                if (sample >= from)
                    share = value;
            return share;
        };

        // Blocks of ever other lengths, and single samples, so that a block
        // also begins on the very sample at which a glide has come to rest.
        for (const bool singleSamples : {false, true})
        {
            SCOPED_TRACE(singleSamples ? "single samples" : "blocks");
            auto left = test::makeNoise(length, 7, 0.5);
            auto right = test::makeSine(440.0, sampleRate, length, 0.7);
            auto expectedLeft = left;
            auto expectedRight = right;
            WarpAlone alone(sampleRate);
            for (size_t i = 0; i < left.size(); ++i)
                alone.process(expectedLeft[i], expectedRight[i], shareAt(static_cast<int>(i)));

            Warp warp;
            warp.init(sampleRate);
            for (int start = 0, blockLength = 1; start < length;
                 start += blockLength, blockLength = singleSamples ? 1 : blockLength * 5 % 509 + 1)
            {
                for (const auto& change : shares)
                    if (change.first > start)
                        blockLength = std::min(blockLength, change.first - start);
                blockLength = std::min(blockLength, length - start);
                warp.setMix(shareAt(start));
                warp.process(left.data() + start, right.data() + start, blockLength);
            }

            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE(sameBits(left[i], expectedLeft[i])) << "left sample " << i;
                ASSERT_TRUE(sameBits(right[i], expectedRight[i])) << "right sample " << i;
            }
        }
    }
}

// The band limit and the crossover run JUCE's state-variable and
// Linkwitz-Riley sections a channel at a time: the outputs must be the bits
// JUCE's filters give, also across a change of cutoff and for states that
// decay to nothing (snapped to zero after every block, as JUCE's
// state-variable filter does itself).
TEST(MagnetFilters, AreJuceStateVariableAndLinkwitzRileyFiltersBitForBit)
{
    const double sampleRate = 44100.0;
    const int blockSize = 100;
    const auto spec = test::stereoSpec(sampleRate, blockSize);

    quorin::BandLimit bandLimit;
    juce::dsp::StateVariableTPTFilter<double> lowPass, highPass;
    lowPass.setType(juce::dsp::StateVariableTPTFilterType::lowpass);
    highPass.setType(juce::dsp::StateVariableTPTFilterType::highpass);
    for (auto* filter : {&lowPass, &highPass})
        filter->prepare(spec);
    lowPass.setCutoffFrequency(19000.0);
    highPass.setCutoffFrequency(25.0);
    bandLimit.prepare(spec);
    bandLimit.setCutoffs(19000.0, 25.0);

    quorin::ThreeBandCrossover crossover;
    crossover.prepare(spec);
    juce::dsp::LinkwitzRileyFilter<double> lowMid, midHigh, align;
    align.setType(juce::dsp::LinkwitzRileyFilterType::allpass);
    for (auto* filter : {&lowMid, &midHigh, &align})
        filter->prepare(spec);
    lowMid.setCutoffFrequency(quorin::ThreeBandCrossover::lowMidFrequency);
    midHigh.setCutoffFrequency(quorin::ThreeBandCrossover::midHighFrequency);
    align.setCutoffFrequency(quorin::ThreeBandCrossover::midHighFrequency);

    // Noise, then a long silence in which the states decay and are snapped.
    auto input = test::makeNoise(4000, 21, 0.8);
    input.resize(40000, 0.0);
    juce::AudioBuffer<double> expected(2, blockSize), actual(2, blockSize);
    juce::AudioBuffer<double> lowBand(2, blockSize), midBand(2, blockSize), highBand(2, blockSize);

    for (int start = 0; start < static_cast<int>(input.size()); start += blockSize)
    {
        if (start == 2000)
        {
            lowPass.setCutoffFrequency(17000.0);
            highPass.setCutoffFrequency(60.0);
            bandLimit.setCutoffs(17000.0, 60.0);
        }
        for (auto* buffer : {&expected, &actual})
        {
            buffer->copyFrom(0, 0, input.data() + start, blockSize);
            buffer->copyFrom(1, 0, input.data() + start, blockSize);
            buffer->applyGain(1, 0, blockSize, -0.5);
        }

        juce::dsp::AudioBlock<double> expectedBlock(expected);
        lowPass.process(juce::dsp::ProcessContextReplacing<double>(expectedBlock));
        highPass.process(juce::dsp::ProcessContextReplacing<double>(expectedBlock));
        bandLimit.process(juce::dsp::AudioBlock<double>(actual));
        bandLimit.snapToZero();
        ASSERT_TRUE(test::isBitIdentical(expected, actual)) << "band limit, block at " << start;

        crossover.split(juce::dsp::AudioBlock<const double>(actual), lowBand, midBand, highBand);
        crossover.snapToZero();
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                double lowPart = 0.0, rest = 0.0, mid = 0.0, high = 0.0;
                lowMid.processSample(channel, actual.getSample(channel, i), lowPart, rest);
                midHigh.processSample(channel, rest, mid, high);
                const auto low = align.processSample(channel, lowPart);
                ASSERT_EQ(lowBand.getSample(channel, i), low) << "block at " << start << ", sample " << i;
                ASSERT_EQ(midBand.getSample(channel, i), mid) << "block at " << start << ", sample " << i;
                ASSERT_EQ(highBand.getSample(channel, i), high) << "block at " << start << ", sample " << i;
            }
        for (auto* filter : {&lowMid, &midHigh, &align})
            filter->snapToZero();
    }
}
