#include "dsp/modules/Saturator.h"

#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VORNALT_CAN_SEE_DENORMAL_OPERANDS 1
#endif

namespace
{
using Sat = Saturator<double>;

// The settled gain the tanh curve gives at a constant level.
double curveGain(double drive, double level)
{
    return std::tanh(Sat::preGainForDrive(drive) * level) / level;
}

// What a settled module makes of a constant level x on both channels.
double settledOutput(double drive, double x)
{
    // The share glides on a single-precision ramp.
    const auto share = static_cast<double>(static_cast<float>(std::sqrt(drive)));
    return share * x * curveGain(drive, std::abs(x)) * Sat::outputGainForDrive(drive) + (1.0 - share) * x;
}

class SaturatorTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    juce::dsp::ProcessSpec spec(int channels = 2) const
    {
        return {sampleRate(), static_cast<juce::uint32>(blockSize()), static_cast<juce::uint32>(channels)};
    }

    int samples(double seconds) const { return static_cast<int>(seconds * sampleRate()); }

    juce::AudioBuffer<double> constant(double value, int numSamples, int channels = 2) const
    {
        return test::makeBuffer(std::vector<double>(static_cast<size_t>(numSamples), value), channels);
    }
};

TEST_P(SaturatorTest, DriveZeroPassesTheBlockUnchanged)
{
    Sat saturator;
    test::prepareSettled(saturator, spec(), 0.0f);

    auto audio = test::makeBuffer(test::makeNoise<double>(3 * blockSize() + 11, 2));
    const auto input = audio;
    test::runModule(saturator, audio, blockSize());
    EXPECT_TRUE(test::isBitIdentical(audio, input));
}

TEST_P(SaturatorTest, SettledGainFollowsTheTanhCurveAtConstantLevels)
{
    struct Case
    {
        float drive;
        double level;
    };

    const Case cases[] = {{1.0f, 0.5}, {1.0f, 0.01}, {1.0f, 1e-4}, {0.5f, 0.5}, {0.5f, -0.2}, {0.25f, 0.9}};

    for (const auto c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "drive " << c.drive << ", level " << c.level);
        Sat saturator;
        test::prepareSettled(saturator, spec(), c.drive);

        auto audio = constant(c.level, 2 * blockSize());
        test::runModule(saturator, audio, blockSize());

        const auto expected = settledOutput(c.drive, c.level);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR(audio.getSample(channel, i), expected, 1e-12 + 1e-9 * std::abs(expected));
    }

    // The figures of the laws themselves.
    EXPECT_NEAR(settledOutput(1.0, 0.5), 0.025119, 1e-6);
    EXPECT_NEAR(curveGain(1.0, 1e-6) * Sat::outputGainForDrive(1.0), 6.3096, 1e-3);
    EXPECT_NEAR(Sat::releaseMsForDrive(0.0), 626.81828503, 1e-6);
    EXPECT_NEAR(Sat::releaseMsForDrive(1.0), 62.681828503, 1e-6);
}

TEST_P(SaturatorTest, GainRisesAtOnceAndFallsWithTheReleaseTime)
{
    for (const auto drive : {1.0f, 0.5f})
    {
        SCOPED_TRACE(drive);
        Sat saturator;
        test::prepareSettled(saturator, spec(), drive);

        const double quiet = 0.01, loud = 0.5;
        const auto releaseSamples = samples(Sat::releaseMsForDrive(drive) / 1000.0);

        auto audio = constant(quiet, blockSize() + 2 * releaseSamples);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = blockSize(); i < audio.getNumSamples(); ++i)
                audio.setSample(channel, i, loud);
        test::runModule(saturator, audio, blockSize());

        const auto share = static_cast<double>(static_cast<float>(std::sqrt(static_cast<double>(drive))));
        const auto outputGain = Sat::outputGainForDrive(drive);
        const auto gainAt = [&](int i)
        { return (audio.getSample(0, i) / loud - (1.0 - share)) / (share * outputGain); };

        const auto highGain = curveGain(drive, quiet);
        const auto lowGain = curveGain(drive, loud);

        // Right after the step up the gain starts to fall from that of the quiet level ...
        const auto release =
            std::exp(-juce::MathConstants<double>::twoPi * 1000.0 / (sampleRate() * Sat::releaseMsForDrive(drive)));
        EXPECT_NEAR(gainAt(blockSize()), lowGain + release * (highGain - lowGain), 1e-6 * highGain);
        // ... and covers all but e^(-2 pi) of the fall within the release time.
        const auto remaining = (gainAt(blockSize() + releaseSamples) - lowGain) / (highGain - lowGain);
        EXPECT_NEAR(remaining, std::exp(-juce::MathConstants<double>::twoPi), 2e-4);
        for (int i = blockSize() + 1; i < audio.getNumSamples(); ++i)
            ASSERT_LE(gainAt(i), gainAt(i - 1) + 1e-9);

        // A step down takes the new, higher gain on the very next sample.
        auto down = constant(quiet, blockSize());
        test::runModule(saturator, down, blockSize());
        EXPECT_NEAR(down.getSample(0, 0), settledOutput(drive, quiet), 1e-12);
    }
}

TEST_P(SaturatorTest, QuietSinesAreLiftedAndLoudOnesCompressed)
{
    // At full drive a quiet sine gains pre-gain x output gain (+16 dB); on a
    // loud, slow one the gain has time to fall towards the tanh curve between
    // zero crossings, so it comes out well below that.
    Sat saturator;
    test::prepareSettled(saturator, spec(), 1.0f);

    const auto frequency = 997.0;
    auto quiet = test::makeBuffer(test::makeSine<double>(frequency, sampleRate(), samples(0.2), 1e-4));
    test::runModule(saturator, quiet, blockSize());
    const auto settled = samples(0.1);
    const auto quietGain =
        test::magnitudeAt(quiet.getReadPointer(0) + settled, quiet.getNumSamples() - settled, frequency, sampleRate()) /
        1e-4;
    EXPECT_NEAR(test::toDecibels(quietGain), 16.0, 0.1);

    auto loud = test::makeBuffer(test::makeSine<double>(30.0, sampleRate(), samples(1.0), 0.5));
    test::runModule(saturator, loud, blockSize());
    const auto tail = samples(0.5);
    const auto loudGain =
        test::rms(loud.getReadPointer(0) + tail, loud.getNumSamples() - tail) / (0.5 / std::sqrt(2.0));
    EXPECT_LT(test::toDecibels(loudGain), test::toDecibels(quietGain) - 5.0);
    EXPECT_TRUE(test::isCleanSignal(quiet));
    EXPECT_TRUE(test::isCleanSignal(loud));
}

TEST_P(SaturatorTest, LevelIsTakenFromTheMeanOfBothChannelsOrTheOnlyOne)
{
    // Stereo with a silent right channel: detected at half the left level.
    Sat stereo;
    test::prepareSettled(stereo, spec(), 1.0f);
    auto audio = constant(0.5, blockSize());
    audio.clear(1, 0, blockSize());
    test::runModule(stereo, audio, blockSize());

    const auto outputGain = Sat::outputGainForDrive(1.0);
    EXPECT_NEAR(audio.getSample(0, blockSize() - 1), 0.5 * curveGain(1.0, 0.25) * outputGain, 1e-12);
    EXPECT_EQ(audio.getSample(1, blockSize() - 1), 0.0);

    Sat mono;
    test::prepareSettled(mono, spec(1), 1.0f);
    auto monoAudio = constant(0.5, blockSize(), 1);
    test::runModule(mono, monoAudio, blockSize(), 0.0f, 1);
    EXPECT_NEAR(monoAudio.getSample(0, blockSize() - 1), settledOutput(1.0, 0.5), 1e-12);
}

TEST_P(SaturatorTest, SideChainModulationDrivesItPerSample)
{
    // Drive 0.5 pushed by +0.25 saturates like a settled drive of 0.75.
    Sat saturator;
    test::prepareSettled(saturator, spec(), 0.5f, 1.0f, true, 0.25f);

    for (const auto level : {0.5, 0.03})
    {
        auto audio = constant(level, 2 * blockSize());
        test::runModule(saturator, audio, blockSize(), 0.25f);
        EXPECT_NEAR(audio.getSample(1, audio.getNumSamples() - 1), settledOutput(0.75, level),
                    1e-5 * settledOutput(0.75, level));
    }
}

TEST_P(SaturatorTest, SideChainDriveStepsWithinABlockAsSampleBySample)
{
    // Every step of the drive, its release time too.
    EXPECT_TRUE(test::followsSteppedModulationAsSampleBySample<Sat>(spec(), 0.5f, blockSize()));
}

TEST_P(SaturatorTest, ChangingTheDriveGlidesWithoutAJump)
{
    // Over a drive change the wet share must move smoothly from the old share
    // to the new one, also when the settled processing takes over again.
    Sat saturator;
    test::prepareSettled(saturator, spec(), 0.2f);
    saturator.setMix(0.8f);

    auto audio = constant(0.5, samples(0.2));
    test::runModule(saturator, audio, blockSize());

    const auto before = settledOutput(0.2f, 0.5);
    const auto after = settledOutput(0.8f, 0.5);
    const auto largestStep = std::abs(after - before) / test::moduleRampSteps(sampleRate());

    double previous = before;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        ASSERT_LT(std::abs(audio.getSample(0, i) - previous), 4.0 * largestStep) << "sample " << i;
        previous = audio.getSample(0, i);
    }
    EXPECT_NEAR(previous, after, 1e-9);
}

// Restarted at a lower rate than it was prepared for, with a drive glide under way and an envelope
// and blends it built up at the other rate, the module sounds bit for bit as one just prepared at
// that rate: every ramp, the envelope and both blends start afresh, timed for the new rate. Plain
// (the settled drive) and modulated (per sample) both.
TEST_P(SaturatorTest, RestartedAtARateSoundsAsOnePreparedAtIt)
{
    for (const auto modulation : {0.0f, 0.25f})
    {
        const auto sidechainOpen = modulation != 0.0f;
        Sat restarted;
        auto eightfold = spec();
        eightfold.sampleRate *= 8;
        eightfold.maximumBlockSize *= 8;
        test::prepareSettled(restarted, eightfold, 0.3f, 0.3f, sidechainOpen, modulation);
        auto earlier = test::makeBuffer(test::makeNoise<double>(samples(0.05), 3, 0.5));
        test::runModule(restarted, earlier, 8 * blockSize(), modulation);
        restarted.setMix(0.9f);
        restarted.setGlobalMix(0.9f);
        restarted.restartAt(sampleRate());
        restarted.setEnabled(1.0f);

        Sat fresh;
        fresh.setSidechainActive(sidechainOpen);
        fresh.setSidechainEnabled(sidechainOpen);
        fresh.setMix(0.9f);
        fresh.setGlobalMix(0.9f);
        fresh.prepare(spec());
        fresh.setEnabled(1.0f);

        auto audio = test::makeBuffer(test::makeNoise<double>(samples(0.15), 4, 0.5));
        auto reference = audio;
        test::runModule(restarted, audio, blockSize(), modulation);
        test::runModule(fresh, reference, blockSize(), modulation);
        EXPECT_TRUE(test::isBitIdentical(audio, reference)) << "modulation " << modulation;
    }
}

#if VORNALT_CAN_SEE_DENORMAL_OPERANDS
TEST(SaturatorDenormals, LongSilenceUnderModulationNeverReachesDenormalNumbers)
{
    // Under side-chain modulation the gain envelope decays through silence for
    // as long as it lasts; it must be cut off before it turns denormal.
    Sat saturator;
    const auto spec = test::stereoSpec(48000.0, 512);
    test::prepareSettled(saturator, spec, 0.5f, 1.0f, true, 0.5f);

    auto signal = test::makeBuffer(test::makeNoise<double>(4800, 9, 0.5));
    test::runModule(saturator, signal, 512, 0.5f);

    // At full drive the envelope would pass through the denormal range after
    // about 7 s of silence.
    constexpr unsigned denormalOperandFlag = 0x0002;
    _mm_setcsr(_mm_getcsr() & ~denormalOperandFlag);
    auto silence = test::makeSilence(48000 * 12);
    test::runModule(saturator, silence, 512, 0.5f);
    EXPECT_EQ(_mm_getcsr() & denormalOperandFlag, 0u);
    EXPECT_TRUE(test::isCleanSignal(silence));
}
#endif

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, SaturatorTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));
} // namespace
