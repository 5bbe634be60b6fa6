/*
 * Tests the comb-filter resonator at three levels: the bare Resonator, the ResonatorStage that
 * mixes its output with the dry signal, and ResonatorParameters, which feeds the stage from the
 * plug-in's parameter state. The helpers set a Resonator's bands before prepare() so they apply
 * without ramps, and settle it on silence so its normaliser has faded in. The tests then feed
 * impulses and read where the echoes land and how loud they are. A band at f Hz echoes after
 * sampleRate / f samples, and when that is not a whole number the echo is split between two
 * neighbouring samples as 1 - fraction and fraction.
 */
#include "dsp/modules/Resonator.h"

#include "support/AllocationCounter.h"
#include "support/ModuleRunner.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>

namespace
{
// One resonator band as the tests set it: the band slot, the frequency its comb is tuned to, the
// resonance passed to setFeedback (mapped there through feedbackForResonance), and its gain in dB.
struct Band
{
    int index;
    float hz;
    double resonance;
    float gainDb;
};

// Settings given before prepare() take effect at once, so the bands start
// without their 20 ms gain ramps; bands not named stay off.
std::unique_ptr<Resonator> makeResonator(const std::vector<Band>& bands, double sampleRate, int blockSize)
{
    // All three setters run before prepare(), so makeResonator builds a comb that is already at
    // its targets instead of ramping toward them.
    auto resonator = std::make_unique<Resonator>();
    for (const auto& band : bands)
    {
        resonator->setGain(band.index, band.gainDb);
        resonator->setFeedback(band.index, band.resonance);
        resonator->setFrequency(band.index, band.hz);
    }
    resonator->prepare(test::stereoSpec(sampleRate, blockSize));
    return resonator;
}

// Runs a mono signal through both channels; checks that they agree and
// returns the left one.
std::vector<double> run(Resonator& resonator, const std::vector<double>& input, int blockSize)
{
    auto buffer = test::makeBuffer(input);
    // processInBlocks splits the buffer into blocks of blockSize, so every caller's block size
    // reaches the comb and its ramps.
    test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { resonator.process(block); });

    // The input is the same on both channels, so any difference between them would mean
    // per-channel state has drifted apart.
    EXPECT_TRUE(test::isBitIdentical(buffer.getReadPointer(0), buffer.getReadPointer(1), buffer.getNumSamples()));
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

// The normaliser fades in over the first 20 ms after construction; tests that
// read exact levels let it settle on silence first.
void settle(Resonator& resonator, int blockSize)
{
    // 2048 zero samples run longer than the 20 ms fade at every rate these tests use (882 samples
    // at 44.1 kHz), and the combs stay empty.
    run(resonator, std::vector<double>(2048, 0.0), blockSize);
}

// A settled band without feedback answers an impulse with one echo a loop
// later: 1 - fraction at its whole samples and fraction one sample after.
void expectOneEchoAfter(Resonator& resonator, int wholeSamples, double fraction, int blockSize)
{
    settle(resonator, blockSize);
    // The impulse is made long enough to reach past a second loop, so with zero feedback the test
    // also checks that no later echo appears.
    const auto output = run(resonator, test::makeImpulse<double>(2 * wholeSamples + 64), blockSize);

    for (int i = 0; i < static_cast<int>(output.size()); ++i)
    {
        // For example, 1200 Hz at 44.1 kHz gives a loop of 36.75 samples: 0.25 at sample 36, 0.75
        // at sample 37, and 0 everywhere else.
        const auto expected = i == wholeSamples ? 1.0 - fraction : i == wholeSamples + 1 ? fraction : 0.0;
        ASSERT_NEAR(output[static_cast<size_t>(i)], expected, 1.0e-9) << "sample " << i;
    }
}

//==============================================================================
struct PeriodCase
{
    float hz;
    int wholeSamples;
    double fraction;
};

// Each case is paired with every test block size, so echo timing must not depend on how the audio
// is split into blocks.
class ResonatorPeriodTest : public ::testing::TestWithParam<std::tuple<PeriodCase, int>>
{
};

TEST_P(ResonatorPeriodTest, BandEchoesItsInputOneNodePeriodLater)
{
    // Band 2 is used with zero resonance and 0 dB gain, so the first echo is the only output.
    const auto& [c, blockSize] = GetParam();
    auto resonator = makeResonator({{2, c.hz, 0.0, 0.0f}}, 44100.0, blockSize);
    expectOneEchoAfter(*resonator, c.wholeSamples, c.fraction, blockSize);
}

// The loops are 44100 / hz samples: 100 Hz gives 441, 1200 Hz gives 36.75, 20 kHz gives 2.205 and
// 20 Hz gives 2205, split into a whole part and a fraction.
INSTANTIATE_TEST_SUITE_P(
    NodeFrequencies, ResonatorPeriodTest,
    ::testing::Combine(::testing::Values(PeriodCase{100.0f, 441, 0.0}, PeriodCase{1200.0f, 36, 0.75},
                                         PeriodCase{20000.0f, 2, 0.205}, PeriodCase{20.0f, 2205, 0.0}),
                       ::testing::ValuesIn(test::testBlockSizes())));

// A node the rate cannot carry (20 kHz or 13 kHz at 8 kHz, 20 kHz at 22.05 kHz)
// rings at the highest frequency the rate can: 0.49 of it, a loop of 2.0408
// samples. Each new rate tunes the comb again from the node's frequency.
TEST(ResonatorTest, NodeBeyondNyquistRingsJustBelowIt)
{
    // 1 / 0.49 is about 2.0408, so the expected echo is about 0.959 at sample 2 and about 0.041 at
    // sample 3.
    const double heldLoop = 1.0 / 0.49;
    for (const float hz : {20000.0f, 13000.0f})
    {
        SCOPED_TRACE(hz);
        auto resonator = makeResonator({{4, hz, 0.0, 0.0f}}, 8000.0, 64);
        expectOneEchoAfter(*resonator, 2, heldLoop - 2.0, 64);

        // Re-preparing at 44.1 kHz must retune from the stored node frequency rather than keep the
        // clamped loop: 20 kHz gives 2.205 samples and 13 kHz gives about 3.392 samples.
        resonator->prepare(test::stereoSpec(44100.0, 64));
        const auto loop = 44100.0 / hz;
        expectOneEchoAfter(*resonator, static_cast<int>(loop), loop - std::floor(loop), 64);
    }

    auto resonator = makeResonator({{4, 20000.0f, 0.0, 0.0f}}, 22050.0, 64);
    expectOneEchoAfter(*resonator, 2, heldLoop - 2.0, 64);
}

TEST(ResonatorTest, ResonanceSetsTheDecayOfTheEchoes)
{
    // 0.5 to the power 0.25 is 0.8408964, matching the quarter-power mapping that the 0.9999 check
    // below also shows.
    EXPECT_NEAR(Resonator::feedbackForResonance(0.5), 0.8408964, 1.0e-6);

    for (const auto resonance : {0.0, 0.5, 0.9, 1.0})
    {
        const auto feedback = Resonator::feedbackForResonance(resonance);
        auto resonator = makeResonator({{0, 100.0f, resonance, 0.0f}}, 44100.0, 512);
        // setFeedback is given the resonance, and getFeedback must return the mapped loop gain
        // exactly.
        EXPECT_EQ(resonator->getFeedback(0), feedback);
        settle(*resonator, 512);

        const auto output = run(*resonator, test::makeImpulse<double>(441 * 6 + 1), 512);
        for (int echo = 1; echo <= 6; ++echo)
            EXPECT_NEAR(output[static_cast<size_t>(441 * echo)], std::pow(feedback, echo - 1), 1.0e-12)
                << "resonance " << resonance << ", echo " << echo;
    }
}

// At resonance 1 a lossless loop would grow without bound on DC or on any
// multiple of the band frequency; the loop gain stays below 1 instead.
TEST(ResonatorTest, FullResonanceStaysBoundedOnDcAndHarmonicInput)
{
    const auto feedback = Resonator::feedbackForResonance(1.0);
    EXPECT_LT(feedback, 1.0);
    EXPECT_DOUBLE_EQ(Resonator::feedbackForResonance(0.9999), std::pow(0.9999, 0.25)); // only the top is held back

    // A ten-sample loop (4410 Hz at 44.1 kHz), fed for five time constants of
    // the highest loop gain.
    const auto bound = 1.0 / (1.0 - feedback);
    // A loop of 10 samples with gain g has a time constant of about 10 / (1 - g) samples, so this
    // runs for five of them at maximumFeedback.
    const auto numSamples = static_cast<int>(5.0 * 10.0 / (1.0 - Resonator::maximumFeedback));

    // The three inputs are DC, the band frequency and its third harmonic; each one reinforces
    // itself on every pass through the loop.
    const std::vector<double> inputs[] = {std::vector<double>(static_cast<size_t>(numSamples), 1.0),
                                          test::makeSine<double>(4410.0, 44100.0, numSamples),
                                          test::makeSine<double>(3 * 4410.0, 44100.0, numSamples, 1.0, 0.3)};

    for (const auto& input : inputs)
    {
        auto resonator = makeResonator({{4, 4410.0f, 1.0, 0.0f}}, 44100.0, 512);
        const auto output = run(*resonator, input, 512);

        const auto window = numSamples / 10;
        // last and before are peaks over the final tenth of the run and the tenth just before it,
        // so their ratio shows whether the level is still rising.
        const auto last = test::peak(output.data() + numSamples - window, window);
        const auto before = test::peak(output.data() + numSamples - 2 * window, window);

        EXPECT_TRUE(test::isCleanSignal(output.data(), numSamples));
        // With loop gain g, the largest steady gain is 1 / (1 - g); the small factor leaves room
        // for rounding.
        EXPECT_LE(last, bound * 1.000001);
        EXPECT_LT(last / before, 1.01); // levelled off ...
        EXPECT_GT(last, 0.9 * bound);   // ... at the comb's peak gain
    }
}

TEST(ResonatorTest, CombPeaksAtTheMultiplesOfTheNodeFrequency)
{
    // Loop gain 0.9: +20 dB on the harmonics, 1 / 1.9 half-way between them.
    const auto resonance = std::pow(0.9, 4.0);
    for (const auto sampleRate : test::testSampleRates())
    {
        // sampleRate / 100 makes the loop exactly 100 samples long at every test rate, so the
        // harmonics sit at the same loop positions everywhere.
        const auto node = static_cast<float>(sampleRate / 100.0); // a 100-sample loop
        auto resonator = makeResonator({{1, node, resonance, 0.0f}}, sampleRate, 512);
        const auto gainDb = [&](double probe)
        {
            // measureGainDb runs its probe signal through the resonator by replacing the signal
            // with the resonator's output.
            return test::measureGainDb([&](std::vector<double>& signal) { signal = run(*resonator, signal, 512); },
                                       probe, sampleRate);
        };

        for (int harmonic = 1; harmonic <= 4; ++harmonic)
        {
            EXPECT_NEAR(gainDb(harmonic * node), 20.0, 0.1) << sampleRate << " Hz, harmonic " << harmonic;
            EXPECT_NEAR(gainDb((harmonic + 0.5) * node), test::toDecibels(1.0 / 1.9), 0.1)
                << sampleRate << " Hz, between harmonics " << harmonic << " and " << harmonic + 1;
        }
    }
}

TEST(ResonatorTest, SumIsScaledByTheTotalBandLevelAboveOne)
{
    struct Case
    {
        const char* what;
        std::vector<float> gainsDb;
        double echo;
    };
    // 10^(-6/20) is about 0.501.
    const auto minusSix = std::pow(10.0, -6.0 / 20.0);
    const Case cases[] = {
        {"six bands at 0 dB", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, 1.0},
        {"one band at 0 dB", {0.0f}, 1.0},
        {"one band at -6 dB", {-6.0f}, minusSix},
        {"two bands at -6 dB", {-6.0f, -6.0f}, 2.0 * minusSix / static_cast<float>(2.0 * minusSix)},
    };

    for (const auto& c : cases)
    {
        std::vector<Band> bands;
        for (size_t band = 0; band < c.gainsDb.size(); ++band)
            bands.push_back({static_cast<int>(band), 100.0f, 0.0, c.gainsDb[band]});

        auto resonator = makeResonator(bands, 44100.0, 512);
        settle(*resonator, 512);
        const auto output = run(*resonator, test::makeImpulse<double>(512), 512);
        // Every band is at 100 Hz, so the summed first echo lands at sample 441 with no resonance
        // behind it.
        EXPECT_NEAR(output[441], c.echo, 1.0e-6) << c.what;
    }
}

TEST(ResonatorTest, BandSwitchedOffFadesOutAndKeepsItsRingForLater)
{
    // Resonance 0.9 gives a long ring, and blocks of 441 samples are 10 ms, so the 882-sample gain
    // fade spans exactly two blocks.
    auto resonator = makeResonator({{3, 100.0f, 0.9, 0.0f}}, 44100.0, 441);
    settle(*resonator, 441);
    run(*resonator, test::makeImpulse<double>(1000), 441);

    resonator->setGain(3, -48.0f);
    const auto fade = run(*resonator, std::vector<double>(882, 0.0), 441);
    // The first block after the gain drops must still carry sound: the band ramps down rather than
    // cutting out.
    EXPECT_GT(test::peak(fade.data(), 441), 0.0);

    // Off: silent whatever comes in, and the comb stands still.
    const auto off = run(*resonator, test::makeNoise<double>(4410, 2), 441);
    // A peak of exactly 0 under noise shows that the band passes nothing at -48 dB. The return of
    // its ring below shows its comb was not fed or advanced.
    EXPECT_EQ(test::peak(off.data(), 4410), 0.0);

    // On again: the ring it held comes back, though the input is silent.
    resonator->setGain(3, 0.0f);
    const auto on = run(*resonator, std::vector<double>(882, 0.0), 441);
    // The first 441 samples are skipped because the gain is ramping back up there; after that the
    // kept ring must be clearly audible.
    EXPECT_GT(test::peak(on.data() + 441, 441), 0.1);
}

TEST(ResonatorTest, RetuningMovesTheEchoAtOnceAndKeepsTheLineContents)
{
    auto resonator = makeResonator({{5, 100.0f, 0.0, 0.0f}}, 44100.0, 100);
    settle(*resonator, 100);

    auto output = run(*resonator, test::makeImpulse<double>(100), 100);
    // 44100 / 220.5 = 200, so the retuned loop reads the impulse 200 samples after it went in,
    // well before the old 441-sample echo.
    resonator->setFrequency(5, 220.5f); // a 200-sample loop
    const auto after = run(*resonator, std::vector<double>(400, 0.0), 100);
    output.insert(output.end(), after.begin(), after.end());

    EXPECT_NEAR(output[200], 1.0, 1.0e-12);
    // The peak over the joined 500 samples is the single echo at 200; no echo from the old tuning
    // or a doubled echo appears.
    EXPECT_NEAR(test::peak(output.data(), 500), 1.0, 1.0e-12);
}

TEST(ResonatorTest, NewPreparationEmptiesTheCombsButKeepsTheirTuning)
{
    auto resonator = makeResonator({{0, 100.0f, 0.5, 0.0f}}, 44100.0, 512);
    settle(*resonator, 512);
    const auto fresh = run(*resonator, test::makeImpulse<double>(2000), 512);

    // The resonator is prepared at another rate and then at the first one again, so the check
    // covers a full round trip through retuning.
    resonator->prepare(test::stereoSpec(48000.0, 256));
    resonator->prepare(test::stereoSpec(44100.0, 512));
    const auto silence = run(*resonator, std::vector<double>(2000, 0.0), 512);
    // The ring of the first impulse must be gone, so prepare() clears the delay lines.
    EXPECT_EQ(test::peak(silence.data(), 2000), 0.0);

    const auto again = run(*resonator, test::makeImpulse<double>(2000), 512);
    // Matching the first run bit for bit shows the band kept its frequency, resonance and gain
    // across both prepares.
    EXPECT_TRUE(test::isBitIdentical(fresh.data(), again.data(), 2000));
}

TEST(ResonatorTest, OutputIsCleanAtEveryRateAndBlockSize)
{
    // Flushing denormals here matches how the engine runs, so clean output is judged under the
    // same floating-point mode.
    juce::ScopedNoDenormals noDenormals; // as the processor runs the chain
    for (const auto sampleRate : test::testSampleRates())
        for (const auto blockSize : test::testBlockSizes())
        {
            std::vector<Band> bands;
            for (int band = 0; band < Resonator::numberOfBands; ++band)
                bands.push_back({band, quorin::node_graph::sDefaultFreqValues[band], 0.5, 0.0f});

            auto resonator = makeResonator(bands, sampleRate, blockSize);
            auto noise = test::makeNoise<double>(static_cast<int>(sampleRate / 4), 4);
            // A quarter second of noise is followed by three times as much silence, so the
            // decaying rings of all bands are checked as well.
            noise.resize(noise.size() * 4, 0.0);
            const auto output = run(*resonator, noise, blockSize);
            EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size())))
                << sampleRate << " Hz, blocks of " << blockSize;
        }
}

//==============================================================================
class ResonatorStageTest : public ::testing::Test
{
protected:
    // 4096 input samples split evenly into 16 blocks of this size.
    static constexpr int blockSize = 256;

    // Targets and bands given before prepare() apply at once.
    void prepare(ResonatorStage& stage, float amount, float enable)
    {
        // Targets and bands set before prepare() apply at once, so the stage starts without gain
        // or mix ramps.
        stage.setTargets(amount, enable);
        for (const auto& band : bands)
        {
            stage.setGain(band.index, band.gainDb);
            stage.setResonance(band.index, band.resonance);
            stage.followNodeFrequency(band.index, band.hz);
        }
        stage.prepare(test::stereoSpec(44100.0, blockSize));
    }

    juce::AudioBuffer<double> runStage(ResonatorStage& stage, juce::AudioBuffer<double> audio, float modulation,
                                       bool modulationActive)
    {
        // The sidechain holds the modulation value, filled as a constant across the block on both
        // channels.
        juce::AudioBuffer<float> sidechain(2, blockSize);
        test::processInBlocks(
            audio, blockSize,
            [&](juce::dsp::AudioBlock<double>& block)
            {
                sidechain.clear();
                for (int channel = 0; channel < 2; ++channel)
                    juce::FloatVectorOperations::fill(sidechain.getWritePointer(channel), modulation, blockSize);
                // The sidechain sub-block is cut to the current block's length, which can be
                // shorter than blockSize.
                stage.process(block, juce::dsp::AudioBlock<float>(sidechain).getSubBlock(0, block.getNumSamples()),
                              modulationActive);
            });
        // audio is taken by value, so the caller's buffer is untouched and the processed copy is
        // returned.
        return audio;
    }

    // 441 Hz is a 100-sample loop at 44.1 kHz and 1200 Hz is 36.75 samples, so the stage test
    // covers both a whole and a split echo.
    std::vector<Band> bands{{1, 441.0f, 0.6, 0.0f}, {4, 1200.0f, 0.8, -3.0f}};
    juce::AudioBuffer<double> input = test::makeBuffer(test::makeNoise<double>(4096, 7, 0.5));
};

TEST_F(ResonatorStageTest, IdleStageLeavesTheBlockUntouchedAndStandsStill)
{
    // No amount and no modulation, or switched off: untouched.
    for (const auto& [amount, enable] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}})
    {
        ResonatorStage stage;
        prepare(stage, amount, enable);
        // An idle stage must return the input bit for bit, with no mixing and no rounding at all.
        EXPECT_TRUE(test::isBitIdentical(runStage(stage, input, 0.0f, false), input));
    }

    // An idle stage picks up exactly where a fresh one starts: nothing advanced.
    ResonatorStage idled, fresh;
    prepare(idled, 0.0f, 1.0f);
    prepare(fresh, 0.0f, 1.0f);
    runStage(idled, input, 0.0f, false);
    idled.setTargets(1.0f, 1.0f);
    fresh.setTargets(1.0f, 1.0f);
    // Both stages get the same new targets, so any difference would come from comb state that
    // moved while the stage was idle.
    EXPECT_TRUE(test::isBitIdentical(runStage(idled, input, 0.0f, false), runStage(fresh, input, 0.0f, false)));
}

TEST_F(ResonatorStageTest, WetShareIsAmountPlusModulationTimesEnableWithinZeroToOne)
{
    struct Case
    {
        float amount, modulation, enable, wet;
    };
    // The wet share is (amount + modulation) * enable, clamped to 0..1. For example, 0.8 + 0.5 =
    // 1.3 becomes 1, 0.8 - 1 = -0.2 becomes 0, and (0.5 + 0.25) * 0.5 = 0.375.
    const Case cases[] = {{0.8f, 0.5f, 1.0f, 1.0},    {0.8f, -1.0f, 1.0f, 0.0}, {0.5f, 0.0f, 1.0f, 0.5},
                          {0.5f, 0.25f, 0.5f, 0.375}, {0.0f, 0.7f, 1.0f, 0.7},  {1.0f, 0.0f, 0.0f, 0.0}};

    for (const auto& c : cases)
    {
        // Reference: the combs alone, with the same settings and history.
        ResonatorStage stage;
        prepare(stage, c.amount, c.enable);
        // A bare Resonator with the same bands, prepared the same way and fed the same blocks,
        // gives the fully wet signal to compare against.
        Resonator combs;
        for (const auto& band : bands)
        {
            combs.setGain(band.index, band.gainDb);
            combs.setFeedback(band.index, band.resonance);
            combs.setFrequency(band.index, band.hz);
        }
        combs.prepare(test::stereoSpec(44100.0, blockSize));

        const auto output = runStage(stage, input, c.modulation, true);
        auto wet = input;
        test::processInBlocks(wet, blockSize, [&](juce::dsp::AudioBlock<double>& block) { combs.process(block); });

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The stage output must be a linear crossfade between this wet reference and the
                // dry input at the expected share.
                const auto expected = c.wet * wet.getSample(channel, i) + (1.0 - c.wet) * input.getSample(channel, i);
                ASSERT_NEAR(output.getSample(channel, i), expected, 1.0e-12)
                    << "amount " << c.amount << " modulation " << c.modulation << " enable " << c.enable;
            }
    }
}

TEST_F(ResonatorStageTest, RunningStageNeverAllocates)
{
    ResonatorStage stage;
    prepare(stage, 0.5f, 1.0f);
    juce::AudioBuffer<float> sidechain(2, blockSize);
    sidechain.clear();
    auto buffer = test::makeBuffer(test::makeNoise<double>(blockSize, 8));
    juce::dsp::AudioBlock<double> block(buffer);

    test::AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
    {
        if (i % 10 == 0)
        {
            // Every tenth block changes the targets and one band (index 0 to 4), so each path that
            // takes a new setting runs under the allocation count.
            stage.setTargets(0.1f * static_cast<float>(i / 10), 1.0f);
            stage.setGain(i / 10, -6.0f);
            stage.setResonance(i / 10, 0.9);
            stage.followNodeFrequency(i / 10, 300.0f + static_cast<float>(i));
        }
        stage.process(block, juce::dsp::AudioBlock<float>(sidechain), true);
    }
    // No heap allocation may happen during processing, including the blocks where settings change.
    EXPECT_EQ(counter.count(), 0u);
}

//==============================================================================
// The stage on the plug-in's parameter state, as the engine runs it.
class ResonatorParametersTest : public ::testing::Test
{
protected:
    static constexpr int blockSize = 512;

    void SetUp() override
    {
        // Every band off but band 2 (node 1, 100 Hz by default), with no resonance.
        for (int band = 1; band <= Resonator::numberOfBands; ++band)
            set("resoGain" + juce::String(band), band == 2 ? 0.0f : -48.0f);
        set("resoRes2", 0.0f);

        // Targets are set before prepare() so the stage's mix is fully wet from the start; the
        // band settings arrive later through applyTo.
        stage.setTargets(1.0f, 1.0f);
        stage.prepare(test::stereoSpec(44100.0, blockSize));
        parameters.prepare(test::stereoSpec(44100.0, blockSize));
        // applyTo runs after prepare(), so the band gains ramp in. This silent run lets them and
        // the normaliser settle before any level is read.
        run(std::vector<double>(4096, 0.0)); // band gains and normaliser come in
    }

    void set(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    std::vector<double> run(const std::vector<double>& input)
    {
        auto buffer = test::makeBuffer(input);
        test::processInBlocks(buffer, blockSize,
                              [&](juce::dsp::AudioBlock<double>& block)
                              {
                                  // The parameters are applied before each block, as the engine
                                  // does, so a parameter change takes effect from the next block.
                                  parameters.applyTo(stage);
                                  stage.process(block, {}, false);
                              });
        return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
    }

    // Member order matters: parameters is built from processor.state, so processor must be
    // declared first.
    test::TestProcessor processor{test::makePluginParameterLayout()};
    ResonatorParameters parameters{processor.state};
    ResonatorStage stage;
};

TEST_F(ResonatorParametersTest, CombFollowsItsNodeAndItsBandParameters)
{
    auto output = run(test::makeImpulse<double>(1024));
    // The node's default 100 Hz gives one echo at sample 441; with no resonance, sample 882 stays
    // silent.
    EXPECT_NEAR(output[441], 1.0, 1.0e-9);
    EXPECT_NEAR(output[882], 0.0, 1.0e-9);

    // Node 1 moves to about 200 Hz (about 220.5 samples) and band 2 gets the
    // default resonance: each echo falls between two samples and the second is
    // 0.8409 of the first.
    set("filterFreq1", 200.0f);
    set("resoRes2", 0.5f);
    // The new frequency and resonance are given a silent run to take hold before the next impulse
    // is measured.
    run(std::vector<double>(4096, 0.0));

    // The stored parameter value is read back because it may not land exactly on 200 Hz, and the
    // expected echo positions depend on it.
    const auto hz = static_cast<juce::AudioParameterFloat*>(processor.state.getParameter("filterFreq1"))->get();
    ASSERT_NEAR(hz, 200.0f, 0.01f);
    // This reduces to 44100 / hz samples, about 220.5 for 200 Hz.
    const auto period = (1.0 / static_cast<double>(hz)) * 1000.0 * 0.001 * 44100.0;
    const auto whole = static_cast<int>(period);
    const auto fraction = period - whole;
    const auto feedback = Resonator::feedbackForResonance(0.5);

    output = run(test::makeImpulse<double>(1024));
    EXPECT_NEAR(output[static_cast<size_t>(whole)], 1.0 - fraction, 1.0e-9);
    EXPECT_NEAR(output[static_cast<size_t>(whole + 1)], fraction, 1.0e-9);
    // The second pass splits each half again: sample 2 * whole + 1 collects fraction * (1 -
    // fraction) twice, scaled by one loop of feedback.
    EXPECT_NEAR(output[static_cast<size_t>(2 * whole + 1)], 2.0 * fraction * (1.0 - fraction) * feedback, 1.0e-9);
}
} // namespace
