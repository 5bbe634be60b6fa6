/*
 * Checks that Hiss adds uniform white noise peaking at 1/32 times the fourth power of the amount,
 * independent per channel and only to mono and stereo blocks. It also checks that Hiss leaves
 * blocks untouched at rest and allocates nothing while processing. Each parameterised test runs a
 * settled module over one second of a 440 Hz sine, subtracts the input and checks the remainder's
 * peak, RMS and channel correlation. The White source is then tested on its own: its range and
 * flat histogram, a distinct sequence per object, no state shared between objects and no use of
 * std::rand.
 */
#include "dsp/modules/Hiss.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace
{
// Peak of the added noise at amount 1: 20·log10(1/32) is about -30.1 dB.
const double fullScaleLevel = 1.0 / 32.0;
// A uniform signal on [-L, L] has RMS L/√3, so a -30.1 dB peak gives about -34.9 dB RMS.
const double uniformRmsPerPeak = 1.0 / std::sqrt(3.0);

// Output minus input, channel by channel: the noise the module added.
juce::AudioBuffer<double> difference(const juce::AudioBuffer<double>& output, const juce::AudioBuffer<double>& input)
{
    // Adding the input back with gain -1 cancels the sine and leaves only what the module added.
    juce::AudioBuffer<double> added(output);
    for (int channel = 0; channel < added.getNumChannels(); ++channel)
        added.addFrom(channel, 0, input, channel, 0, input.getNumSamples(), -1.0);
    return added;
}

// Normalised correlation, from -1 to 1; near 0 for independent signals.
double correlation(const double* a, const double* b, int numSamples)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

class HissTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    juce::dsp::ProcessSpec spec() const { return test::stereoSpec(sampleRate(), blockSize()); }
    int oneSecond() const { return static_cast<int>(sampleRate()); }

    // Runs a settled Hiss over one second of a sine and returns what it added.
    juce::AudioBuffer<double> addedNoise(float amount, bool sidechainOpen = false, float modulation = 0.0f,
                                         int numChannels = 2)
    {
        Hiss hiss;
        test::prepareSettled(hiss, spec(), amount, 1.0f, sidechainOpen, modulation);

        auto audio = test::makeBuffer(test::makeSine<double>(440.0, sampleRate(), oneSecond(), 0.5), numChannels);
        const auto input = audio;
        test::runModule(hiss, audio, blockSize(), modulation);
        EXPECT_TRUE(test::isCleanSignal(audio));
        return difference(audio, input);
    }

    // The peak may not exceed the level (with 1e-12 relative slack for rounding) and must reach 99
    // % of it, which a second of uniform draws does; the RMS must be within 2 % of level/√3.
    static void expectUniformNoise(const juce::AudioBuffer<double>& noise, int channel, double level)
    {
        const auto* samples = noise.getReadPointer(channel);
        const auto numSamples = noise.getNumSamples();
        EXPECT_LE(test::peak(samples, numSamples), level * (1.0 + 1e-12)) << "channel " << channel;
        EXPECT_GT(test::peak(samples, numSamples), level * 0.99) << "channel " << channel;
        EXPECT_NEAR(test::rms(samples, numSamples), level * uniformRmsPerPeak, level * uniformRmsPerPeak * 0.02)
            << "channel " << channel;
    }
};

TEST_P(HissTest, FullAmountAddsUncorrelatedUniformNoiseAtMinus30dB)
{
    const auto noise = addedNoise(1.0f);

    for (int channel = 0; channel < 2; ++channel)
        expectUniformNoise(noise, channel, fullScaleLevel);

    // About -34.9 dBFS RMS.
    EXPECT_NEAR(test::toDecibels(test::rms(noise.getReadPointer(0), noise.getNumSamples())), -34.9, 0.2);
    // Independent channels give a correlation near 0; 0.03 leaves room for chance over one second.
    EXPECT_LT(std::abs(correlation(noise.getReadPointer(0), noise.getReadPointer(1), noise.getNumSamples())), 0.03);
}

// For example, amount 0.5 gives 0.5^4 = 1/16 of 1/32, a peak of 1/512.
TEST_P(HissTest, LevelFollowsTheFourthPowerOfTheAmount)
{
    for (const auto amount : {0.5f, 0.25f, 0.8f})
    {
        SCOPED_TRACE(amount);
        const auto noise = addedNoise(amount);
        for (int channel = 0; channel < 2; ++channel)
            expectUniformNoise(noise, channel, std::pow(static_cast<double>(amount), 4.0) * fullScaleLevel);
    }
}

// An amount reached by modulation must give the same noise level as that amount set and settled.
TEST_P(HissTest, SideChainAmountGivesTheLevelOfTheSameSettledAmount)
{
    // Amount 0 plus 0.5 of modulation: per sample the level of amount 0.5.
    const auto noise = addedNoise(0.0f, true, 0.5f);
    for (int channel = 0; channel < 2; ++channel)
        expectUniformNoise(noise, channel, Hiss::levelForAmount(0.5f));
}

// A three-channel block passes through unchanged, so every channel's difference is exactly zero.
TEST_P(HissTest, MonoBlockGetsNoiseAndWiderBlocksPassUnchanged)
{
    const auto mono = addedNoise(1.0f, false, 0.0f, 1);
    expectUniformNoise(mono, 0, fullScaleLevel);

    const auto threeChannels = addedNoise(1.0f, false, 0.0f, 3);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(test::peak(threeChannels.getReadPointer(channel), threeChannels.getNumSamples()), 0.0);
}

TEST_P(HissTest, RestingModuleLeavesTheBlockBitIdentical)
{
    for (const auto& setting : test::restingSettings)
    {
        Hiss hiss;
        EXPECT_TRUE(test::passesNoiseUntouchedAtRest(hiss, spec(), setting)) << setting.name;
    }
}

TEST_P(HissTest, ProcessingNeverAllocates)
{
    Hiss hiss;
    test::prepareSettled(hiss, spec(), 0.7f, 1.0f, true, 0.2f);
    auto audio = test::makeSilence(4 * blockSize());
    juce::AudioBuffer<float> modulation(2, blockSize());
    modulation.clear();

    // The counter starts after prepare and after the buffers are made, so it counts only
    // allocations inside process.
    test::AllocationCounter counter;
    // The modulation block is cut to each audio block's length, so both blocks handed to process
    // match.
    test::processInBlocks(
        audio, blockSize(),
        [&](juce::dsp::AudioBlock<double>& block)
        { hiss.process(block, juce::dsp::AudioBlock<float>(modulation).getSubBlock(0, block.getNumSamples())); });
    EXPECT_EQ(counter.count(), 0u);
}

// This suite uses its own block sizes, including 1 and the odd size 441.
INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, HissTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::Values(1, 64, 441, 512)));

//==============================================================================
// The white-noise source shared by Hiss and Squeal.

using AudioDev::Noise::White;

std::vector<double> draw(White& source, int numSamples)
{
    std::vector<double> samples(static_cast<size_t>(numSamples));
    source.fill(samples.data(), numSamples);
    return samples;
}

TEST(WhiteNoise, IsUniformOverMinusOneToOne)
{
    White source;
    const int numSamples = 1 << 20;
    const auto samples = draw(source, numSamples);

    constexpr int numBins = 16;
    std::vector<int> histogram(numBins, 0);
    double sum = 0.0;
    for (const auto x : samples)
    {
        ASSERT_GE(x, -1.0);
        ASSERT_LE(x, 1.0);
        sum += x;
        // The bin index (x + 1)/2·16 maps [-1, 1] onto 0 to 16; x = 1 gives 16 and is clamped into
        // the last bin.
        ++histogram[static_cast<size_t>(std::min(numBins - 1, static_cast<int>((x + 1.0) * 0.5 * numBins)))];
    }

    EXPECT_NEAR(sum / numSamples, 0.0, 0.005);
    EXPECT_NEAR(test::rms(samples.data(), numSamples), uniformRmsPerPeak, 0.002);
    // Each bin holds 1/16 of the draws; 8 standard deviations of slack.
    const double expected = static_cast<double>(numSamples) / numBins;
    // 2^20/16 = 65536 draws per bin; √65536 = 256, so each bin may be off by up to 2048.
    for (int bin = 0; bin < numBins; ++bin)
        EXPECT_NEAR(histogram[static_cast<size_t>(bin)], expected, 8.0 * std::sqrt(expected)) << "bin " << bin;
}

TEST(WhiteNoise, EveryObjectDrawsItsOwnSequence)
{
    // Objects built at the same moment still differ, and none follows another.
    std::vector<White> sources(8);
    std::vector<std::vector<double>> sequences;
    for (auto& source : sources)
        sequences.push_back(draw(source, 48000));

    // Each of the 28 pairs of the eight sequences must have a correlation below 0.03.
    for (size_t a = 0; a < sequences.size(); ++a)
        for (size_t b = a + 1; b < sequences.size(); ++b)
            EXPECT_LT(std::abs(correlation(sequences[a].data(), sequences[b].data(), 48000)), 0.03)
                << a << " and " << b;
}

TEST(WhiteNoise, DrawingNeitherDisturbsOtherObjectsNorTheLibraryGenerator)
{
    White source;
    White copy = source; // same generator state from here on

    // The first rand after seeding 1234 is recorded, then the generator is reseeded, so an
    // untouched generator must give it again.
    std::srand(1234);
    const int expectedRand = std::rand();

    std::srand(1234);
    // other is built after the reseed, so its construction falls inside the check too.
    White other;
    std::vector<double> interleaved;
    for (int i = 0; i < 1000; ++i)
    {
        interleaved.push_back(source.generate());
        other.generate();
    }
    EXPECT_EQ(std::rand(), expectedRand);

    // copy started from source's state, so matching source's draws, made while other drew in
    // between, shows that drawing from one object does not move another.
    EXPECT_EQ(draw(copy, 1000), interleaved);
}
} // namespace
