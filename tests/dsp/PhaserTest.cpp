#include "dsp/modules/Phaser.h"
#include "dsp/PhaserProcessor.h"

#include "support/AllocationCounter.h"
#include "support/FrequencyResponse.h"
#include "support/ModuleRunner.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793238462643383279502884;

// Where four identical all-pass stages (cutoff fc, resonance q) mixed half and
// half with their input cancel it: where each stage turns the phase by 45, 135,
// 225 or 315 degrees. In the analog prototype a stage turns by
// 2 atan(R2 w / (1 - w^2)) at w = f / fc; the bilinear transform, prewarped at
// fc, maps a ratio w to fs / pi x atan(w tan(pi fc / fs)).
std::vector<double> predictedNotches(double cutoff, double resonance, double sampleRate)
{
    const double r2 = 1.0 / resonance;
    const double warp = std::tan(pi * cutoff / sampleRate);
    std::vector<double> notches;

    for (const double halfTurnDegrees : {22.5, 67.5})
    {
        const double b = r2 / std::tan(halfTurnDegrees * pi / 180.0);
        const double ratio = (-b + std::sqrt(b * b + 4.0)) / 2.0;
        for (const double w : {ratio, 1.0 / ratio})
            notches.push_back(sampleRate / pi * std::atan(w * warp));
    }

    std::sort(notches.begin(), notches.end());
    return notches;
}

// A phaser on the plug-in's full parameter state, driven block by block as the
// engine drives it. Parameters set before prepare() take effect without a glide.
class PhaserRig
{
public:
    PhaserRig(double rate, int size)
        : sampleRate(rate)
        , blockSize(size)
        , modulation(2, size)
    {
    }

    void set(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    void prepare() { phaser.prepare(test::stereoSpec(sampleRate, blockSize)); }

    // Amount and switch x global mix, as the engine writes them every block.
    void setWet(float amount, float mix)
    {
        phaser.setAmount(amount);
        phaser.setMix(mix);
    }

    void run(juce::AudioBuffer<double>& audio, float modulationValue = 0.0f, bool modulationActive = false)
    {
        test::processInBlocks(
            audio, blockSize,
            [&](juce::dsp::AudioBlock<double>& block)
            {
                const auto n = static_cast<int>(block.getNumSamples());
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill(modulation.getWritePointer(channel), modulationValue, n);
                auto modulationBlock = juce::dsp::AudioBlock<float>(modulation).getSubBlock(0, static_cast<size_t>(n));
                phaser.process(block, modulationBlock, modulationActive);
            });
    }

    // Runs silence long enough for the notch mixer's 50 ms glide to end.
    void settle()
    {
        auto silence = test::makeSilence(static_cast<int>(0.1 * sampleRate));
        run(silence);
    }

    const double sampleRate;
    const int blockSize;
    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::Phaser<double> phaser{processor.state};
    juce::AudioBuffer<float> modulation;
};

std::vector<double> channelOf(const juce::AudioBuffer<double>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer(channel);
    return {data, data + buffer.getNumSamples()};
}

float normalisedCentre(double hz)
{
    return static_cast<float>((hz - 200.0) / 7800.0);
}

// Amplitude of a sine of `frequency` in a short window centred on `seconds`.
double amplitudeAround(const juce::AudioBuffer<double>& buffer, int channel, double seconds, double frequency,
                       double sampleRate)
{
    const int length = static_cast<int>(0.01 * sampleRate);
    const int start = static_cast<int>(seconds * sampleRate) - length / 2;
    return test::magnitudeAt(buffer.getReadPointer(channel) + start, length, frequency, sampleRate);
}
} // namespace

// The stages' cutoff for a sweep value around a centre: three decades from
// 20 Hz to 20 kHz, a quarter of the scale either way at full depth.
TEST(PhaserSweep, MapsSweepAroundCentreWithinTwentyHzToTwentyKHz)
{
    struct Case
    {
        float sweep;
        double centre;
        double expected;
    };

    const Case cases[] = {
        {0.0f, 200.0, 200.0},     {0.0f, 4100.0, 4100.0},   {0.0f, 8000.0, 8000.0},  {-0.25f, 1000.0, 177.83},
        {0.25f, 1000.0, 5623.4},  {0.25f, 8000.0, 20000.0},                          // top of the swing stops at 20 kHz
        {-0.25f, 8000.0, 1422.6}, {-0.025f, 200.0, 168.27}, {0.025f, 200.0, 237.74}, // the defaults' wobble
        {-1.0f, 200.0, 20.0},     {1.0f, 200.0, 20000.0},
    };

    for (const auto& c : cases)
    {
        const auto logCentre = std::log10(static_cast<float>(c.centre));
        EXPECT_NEAR(quorin::PhaserProcessor<double>::sweepToCutoff(c.sweep, logCentre), c.expected, c.expected * 2e-4)
            << "sweep " << c.sweep << " centre " << c.centre;
    }
}

class PhaserAtRate : public ::testing::TestWithParam<double>
{
};

// With the sweep at depth 0 the phaser is a fixed filter, 0.5 x (1 + AP^4): its
// notches sit where the four stages at the centre frequency turn the phase by
// odd multiples of 180 degrees, and the centre itself passes at unity.
TEST_P(PhaserAtRate, NotchesSitWhereTheStagesCancelTheInput)
{
    const double sampleRate = GetParam();

    for (const float centreParameter : {0.0f, 0.5f, 1.0f})
    {
        const double centre = 200.0 + 7800.0 * centreParameter; // 200, 4100, 8000 Hz
        PhaserRig rig(sampleRate, 512);
        rig.set("phaserFreq", centreParameter);
        rig.set("phaserDepth", 0.0f);
        rig.prepare();
        rig.setWet(1.0f, 1.0f);
        rig.settle();

        auto impulse = test::makeBuffer(test::makeImpulse<double>(16384));
        rig.run(impulse);
        const auto response = channelOf(impulse, 0);

        for (const double expected : predictedNotches(centre, 0.707, sampleRate))
        {
            const double found = test::findMagnitudeDip(response, 0.97 * expected, 1.03 * expected, sampleRate);
            EXPECT_NEAR(found / expected, 1.0, 2e-3) << "centre " << centre << " notch " << expected;
            EXPECT_LT(test::magnitudeDbAt(response, found, sampleRate), -40.0) << "centre " << centre;
        }

        EXPECT_NEAR(test::magnitudeDbAt(response, centre, sampleRate), 0.0, 0.05) << "centre " << centre;
        EXPECT_TRUE(test::isBitIdentical(impulse.getReadPointer(0), impulse.getReadPointer(1), 16384));
    }
}

// A 2.5 kHz tone under a sweep from 178 Hz to 5.6 kHz rises and falls through
// the notches, repeating once per LFO period. (A tone at the centre itself would
// repeat twice as often: the notches lie symmetrically around the cutoff.)
TEST_P(PhaserAtRate, SweepRepeatsAtTheLfoRate)
{
    const double sampleRate = GetParam();

    for (const float rate : {1.0f, 2.5f})
    {
        PhaserRig rig(sampleRate, 256);
        rig.set("phaserFreq", normalisedCentre(1000.0));
        rig.set("phaserDepth", 1.0f);
        rig.set("phaserRate", rate);
        rig.prepare();
        rig.setWet(1.0f, 1.0f);

        const double period = 1.0 / rate;
        const double tone = 2500.0;
        auto audio =
            test::makeBuffer(test::makeSine<double>(tone, sampleRate, static_cast<int>(3.2 * period * sampleRate)));
        rig.run(audio);

        // The LFO walks its phase in single precision, so a period later the
        // sweep is a hair off; half a period later it is somewhere else entirely.
        double lowest = 1.0;
        double highest = 0.0;
        double changeOverPeriod = 0.0;
        double changeOverHalfPeriod = 0.0;
        for (double t = period + 0.01; t < 2.0 * period; t += 0.02 * period)
        {
            const double now = amplitudeAround(audio, 0, t, tone, sampleRate);
            lowest = std::min(lowest, now);
            highest = std::max(highest, now);
            changeOverPeriod =
                std::max(changeOverPeriod, std::abs(now - amplitudeAround(audio, 0, t + period, tone, sampleRate)));
            changeOverHalfPeriod = std::max(
                changeOverHalfPeriod, std::abs(now - amplitudeAround(audio, 0, t + period / 2, tone, sampleRate)));
        }

        EXPECT_LT(lowest, 0.2) << "rate " << rate;
        EXPECT_GT(highest, 0.8) << "rate " << rate;
        EXPECT_LT(changeOverPeriod, 0.05) << "rate " << rate;
        EXPECT_GT(changeOverHalfPeriod, 0.3) << "rate " << rate;
    }
}

// Width 1: the wet gain of the left channel follows (1 - sin phi) / 2 and that
// of the right channel (1 + sin phi) / 2, phi running at 1.5 times the sweep
// rate from the preparation on. A tone sitting in a notch shows it: its level is
// 1 - wet gain.
TEST_P(PhaserAtRate, WidthSwingsLeftAndRightInOppositePhase)
{
    const double sampleRate = GetParam();
    const double centre = 4100.0;
    const double notch = predictedNotches(centre, 0.707, sampleRate)[1];

    PhaserRig rig(sampleRate, 128);
    rig.set("phaserFreq", 0.5f);
    rig.set("phaserDepth", 0.0f);
    rig.set("phaserRate", 1.0f);
    rig.set("phaserWidth", 1.0f);
    rig.prepare();
    rig.setWet(1.0f, 1.0f);

    auto tone = test::makeBuffer(test::makeSine<double>(notch, sampleRate, static_cast<int>(0.7 * sampleRate)));
    rig.run(tone);

    for (const double t : {1.0 / 6.0, 1.0 / 3.0, 0.5, 0.6})
    {
        const double phi = 2.0 * pi * 1.5 * t;
        EXPECT_NEAR(amplitudeAround(tone, 0, t, notch, sampleRate), (1.0 + std::sin(phi)) / 2.0, 0.02) << t;
        EXPECT_NEAR(amplitudeAround(tone, 1, t, notch, sampleRate), (1.0 - std::sin(phi)) / 2.0, 0.02) << t;
    }
}

// Switched off (or at a global mix of 0) without side-chain modulation the block
// passes untouched; at amount 0 the stage runs but gives the dry input back.
TEST_P(PhaserAtRate, PassesBitIdenticalWhenOffOrAtAmountZero)
{
    const double sampleRate = GetParam();

    struct Case
    {
        float amount;
        float mix;
    };

    for (const int blockSize : test::testBlockSizes())
        for (const auto wet : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{0.0f, 0.0f}})
        {
            PhaserRig rig(sampleRate, blockSize);
            rig.set("phaserDepth", 1.0f);
            rig.set("phaserFeedback", 0.7f);
            rig.prepare();
            rig.setWet(wet.amount, wet.mix);

            const auto input = test::makeBuffer(test::makeNoise<double>(static_cast<int>(0.2 * sampleRate)));
            auto output = input;
            rig.run(output);

            EXPECT_TRUE(test::isBitIdentical(input, output))
                << "block " << blockSize << " amount " << wet.amount << " mix " << wet.mix;
        }
}

// The result does not depend on how the host cuts the signal into blocks, the
// tail that dies away in the silence after it included.
TEST_P(PhaserAtRate, OutputIsIndependentOfBlockSize)
{
    const double sampleRate = GetParam();
    auto noise = test::makeNoise<double>(static_cast<int>(0.5 * sampleRate), 7, 0.5);
    noise.resize(static_cast<size_t>(sampleRate), 0.0);
    const auto input = test::makeBuffer(noise);

    auto render = [&](int blockSize)
    {
        PhaserRig rig(sampleRate, blockSize);
        rig.set("phaserFreq", 0.3f);
        rig.set("phaserFeedback", -0.6f);
        rig.set("phaserRes", 0.5f);
        rig.set("phaserRate", 3.0f);
        rig.set("phaserDepth", 1.0f);
        rig.set("phaserWidth", 0.8f);
        rig.prepare();
        rig.setWet(0.7f, 1.0f);
        auto output = input;
        rig.run(output, 0.2f, true);
        return output;
    };

    const auto reference = render(512);
    for (const int blockSize : {1, 64, 441})
        EXPECT_TRUE(test::isBitIdentical(reference, render(blockSize))) << "block " << blockSize;
}

// Extreme settings, full feedback of either sign at the sharpest resonance,
// then silence: every output sample stays finite and normal.
TEST_P(PhaserAtRate, StaysCleanAtExtremeSettings)
{
    const double sampleRate = GetParam();

    for (const int blockSize : test::testBlockSizes())
        for (const float feedback : {-1.0f, 1.0f})
        {
            PhaserRig rig(sampleRate, blockSize);
            rig.set("phaserFreq", 1.0f);
            rig.set("phaserFeedback", feedback);
            rig.set("phaserRes", 1.0f);
            rig.set("phaserRate", 5.0f);
            rig.set("phaserDepth", 1.0f);
            rig.set("phaserWidth", 1.0f);
            rig.prepare();
            rig.setWet(1.0f, 1.0f);

            const int length = static_cast<int>(0.3 * sampleRate);
            auto signal = test::makeNoise<double>(2 * length, 3);
            std::fill(signal.begin() + length, signal.end(), 0.0);
            auto audio = test::makeBuffer(signal);
            rig.run(audio);

            EXPECT_TRUE(test::isCleanSignal(audio)) << "block " << blockSize << " feedback " << feedback;
            EXPECT_LT(test::peak(audio.getReadPointer(0), audio.getNumSamples()), 200.0);
        }
}

INSTANTIATE_TEST_SUITE_P(SampleRates, PhaserAtRate, ::testing::ValuesIn(test::testSampleRates()));

// Below 40 kHz the top of the sweep, 20 kHz, lies beyond Nyquist; the stages stop
// just below it instead of turning unstable.
INSTANTIATE_TEST_SUITE_P(LowSampleRates, PhaserAtRate, ::testing::Values(22050.0, 32000.0));

// The side-chain modulation is added to the amount before the global mix and
// the sum clamped; the modulation block comes back holding that wet control.
TEST(PhaserModulation, AddsToTheAmountAndBecomesTheWetControl)
{
    struct Case
    {
        float amount;
        float modulation;
        float mix;
        float expectedWet;
    };

    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 1.0f}, {0.8f, 0.5f, 1.0f, 1.0f}, {1.0f, -1.0f, 1.0f, 0.0f},
        {0.4f, 0.2f, 0.5f, 0.3f}, {0.3f, 0.6f, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        PhaserRig rig(48000.0, 64);
        rig.prepare();
        rig.setWet(c.amount, c.mix);
        auto audio = test::makeBuffer(test::makeNoise<double>(64));
        rig.run(audio, c.modulation, true);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
                ASSERT_FLOAT_EQ(rig.modulation.getSample(channel, i), c.expectedWet)
                    << "amount " << c.amount << " modulation " << c.modulation << " mix " << c.mix;
    }

    // Full modulation at amount 0 sounds like amount 1 without modulation.
    const auto input = test::makeBuffer(test::makeNoise<double>(9600, 5));
    auto viaModulation = input;
    auto viaAmount = input;
    PhaserRig modulated(48000.0, 64);
    PhaserRig plain(48000.0, 64);
    for (auto* rig : {&modulated, &plain})
        rig->prepare();
    modulated.setWet(0.0f, 1.0f);
    plain.setWet(1.0f, 1.0f);
    modulated.run(viaModulation, 1.0f, true);
    plain.run(viaAmount);
    EXPECT_TRUE(test::isBitIdentical(viaModulation, viaAmount));
}

// Resting empties the stages and restarts the sweep from phase 0, and a freshly
// prepared phaser starts its sweep at the parameter's rate: both start from the
// same state, so after a rest the sound no longer depends on what came before.
TEST(PhaserRest, RestartsTheSweepAndEmptiesTheStages)
{
    const double sampleRate = 48000.0;
    const int blockSize = 256;
    const int length = static_cast<int>(0.5 * sampleRate);
    const auto signal = test::makeNoise<double>(length, 11, 0.5);

    auto configure = [](PhaserRig& rig)
    {
        rig.set("phaserFreq", 0.2f);
        rig.set("phaserRate", 4.0f);
        rig.set("phaserDepth", 1.0f);
        rig.set("phaserRes", 0.8f);
        rig.prepare();
    };

    // Straight from preparation.
    PhaserRig fresh(sampleRate, blockSize);
    configure(fresh);
    fresh.setWet(1.0f, 1.0f);
    auto freshOutput = test::makeBuffer(signal);
    fresh.run(freshOutput);

    // One block at rest first, after which the same signal arrives one block later.
    PhaserRig rested(sampleRate, blockSize);
    configure(rested);
    rested.setWet(1.0f, 0.0f);
    auto restBlock = test::makeBuffer(test::makeNoise<double>(blockSize, 99));
    rested.run(restBlock);
    rested.setWet(1.0f, 1.0f);
    auto restedOutput = test::makeBuffer(signal);
    rested.run(restedOutput);

    EXPECT_TRUE(test::isBitIdentical(freshOutput, restedOutput));

    // Playing something else, then resting one block, leaves no trace either.
    PhaserRig used(sampleRate, blockSize);
    configure(used);
    used.setWet(1.0f, 1.0f);
    auto other = test::makeBuffer(test::makeNoise<double>(20 * blockSize, 42));
    used.run(other);
    used.setWet(1.0f, 0.0f);
    auto untouched = test::makeBuffer(test::makeNoise<double>(blockSize, 99));
    const auto before = untouched;
    used.run(untouched);
    EXPECT_TRUE(test::isBitIdentical(before, untouched));
    used.setWet(1.0f, 1.0f);
    auto usedOutput = test::makeBuffer(signal);
    used.run(usedOutput);

    // The notch mixer keeps its state through a rest: the fresh one is still
    // gliding to half and half during its first 50 ms, so compare after that.
    const int settled = static_cast<int>(0.06 * sampleRate);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(test::isBitIdentical(freshOutput.getReadPointer(channel) + settled,
                                         usedOutput.getReadPointer(channel) + settled, length - settled));
}

// Without feedback the stages take their inputs as they are, not minus the
// zero fed back: that must give the bits a feedback too small to move any
// input gives, sample for sample, also right after a real feedback is turned
// off (its last fed-back value still owed to the next sample) and for blocks
// cut anywhere.
TEST(PhaserFeedback, OffGivesTheBitsOfAFeedbackTooSmallToMoveAnyInput)
{
    const double sampleRate = 48000.0;
    const int length = 12000;
    auto signal = test::makeNoise<double>(length, 5, 0.5);
    for (auto& x : signal)
        if (x == 0.0)
            x = 0.25; // the inputs a tiny feedback leaves alone: none is zero

    struct Case
    {
        const char* name;
        float feedbackFirst; // over the first third, then off
        int blockSize;
    };
    for (const auto& c :
         {Case{"off throughout, blocks of 512", 0.0f, 512}, Case{"off throughout, blocks of 7", 0.0f, 7},
          Case{"turned off after a third, blocks of 100", 0.6f, 100}})
    {
        SCOPED_TRACE(c.name);
        std::vector<juce::AudioBuffer<double>> outputs;
        for (const float off : {0.0f, 1e-30f})
        {
            quorin::PhaserProcessor<double> phaser;
            phaser.prepare({sampleRate, 512, 2});
            phaser.jumpToRate(3.0f);
            phaser.setCentre(0.4f);
            phaser.setPeakAttraction(0.7f);
            auto audio = test::makeBuffer(signal);
            const std::vector<float> depth(512, 1.0f);
            for (int start = 0; start < length; start += c.blockSize)
            {
                const auto n = std::min(c.blockSize, length - start);
                phaser.setFeedback(start < length / 3 ? c.feedbackFirst : off);
                const float* depthChannels[] = {depth.data()};
                phaser.renderSweep(juce::dsp::AudioBlock<const float>(depthChannels, 1, static_cast<size_t>(n)));
                phaser.process(juce::dsp::AudioBlock<double>(audio).getSubBlock(static_cast<size_t>(start),
                                                                                static_cast<size_t>(n)));
            }
            outputs.push_back(audio);
        }
        EXPECT_TRUE(test::isBitIdentical(outputs[0], outputs[1]));
    }
}

TEST(PhaserRealtime, AllocatesNothingWhileProcessing)
{
    PhaserRig rig(48000.0, 512);
    rig.prepare();
    rig.setWet(0.5f, 1.0f);

    auto audio = test::makeBuffer(test::makeNoise<double>(512));
    rig.run(audio);

    std::size_t allocations = 0;
    for (int block = 0; block < 60; ++block)
    {
        // Parameter changes arrive from other threads; only the block is measured.
        if (block % 10 == 0)
        {
            rig.set("phaserRate", 0.2f + 0.4f * static_cast<float>(block / 10));
            rig.set("phaserDepth", 0.1f * static_cast<float>(block / 10));
            rig.set("phaserWidth", 0.15f * static_cast<float>(block / 10));
            rig.set("phaserFeedback", -0.5f + 0.2f * static_cast<float>(block / 10));
            rig.setWet(1.0f, block % 20 == 0 ? 0.0f : 1.0f);
        }

        test::AllocationCounter counter;
        rig.run(audio, 0.3f, block % 3 == 0);
        allocations += counter.count();
    }

    EXPECT_EQ(allocations, 0u);
}
