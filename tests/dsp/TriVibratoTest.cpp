/*
 * Checks the Wow and Flutter modules, both TriVibratos whose vibratos are chained so each is heard
 * through the delays of the others, with a typed suite that runs every test once per module. The
 * delay they apply is recovered by feeding a ramp and subtracting the output from the sample
 * index. That curve is then probed for its range and for its spectral lines at each LFO rate,
 * scaled by 2^(2 × speed). Other tests pin the longest delays per sample rate, the base LFO rates,
 * and bit-exact pass-through when resting. They also check that the lines are emptied and the LFO
 * phases reset after a rest, that modulated depth matches settled depth, and that output stays
 * clean across rates and block sizes.
 */
#include "dsp/modules/Flutter.h"
#include "dsp/modules/Wow.h"

#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

namespace
{
// The tape speed's factor on the LFO rates, 2^(2 x speed).
double rateFactor(double speed)
{
    // Speeds -1, 0 and 1 give factors 0.25, 1 and 4; the 0.3 used below gives 2^0.6, about 1.52.
    return std::exp2(2.0 * speed);
}

// A ramp input x[n] = n goes through a linearly interpolated delay unchanged
// in shape, so n - y[n] is the delay the signal went through at sample n.
juce::AudioBuffer<double> measureDelays(TriVibrato& module, int numSamples, int blockSize)
{
    // Every ramp value is an exact integer in a double, so any error in n - y[n] comes from the
    // delay lines and not from the input.
    std::vector<double> ramp(static_cast<size_t>(numSamples));
    std::iota(ramp.begin(), ramp.end(), 0.0);
    auto audio = test::makeBuffer(ramp);
    // Runs in blockSize pieces, so the recovered delays also cover how the module carries its
    // state across block edges.
    test::runModule(module, audio, blockSize);

    // Overwrites each output sample in place, turning both channels into delay curves measured in
    // samples.
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int n = 0; n < numSamples; ++n)
            audio.setSample(channel, n, n - audio.getSample(channel, n));
    return audio;
}

// Empty fixture; TYPED_TEST_SUITE below repeats every TYPED_TEST with Wow and with Flutter as
// TypeParam.
template<typename Module>
class TriVibratoTest : public ::testing::Test
{
};

using Modules = ::testing::Types<Wow, Flutter>;
TYPED_TEST_SUITE(TriVibratoTest, Modules);

TYPED_TEST(TriVibratoTest, LongestDelaysFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        std::array<size_t, 3> delays;
    };

    // These are the counts VibratoTest gives for 15, 20 and 27 ms, rounded down: 27 ms at 44100 Hz
    // is 1190.7 samples and reads 1190.
    for (const auto c : {Case{44100.0, {661, 882, 1190}}, Case{48000.0, {720, 960, 1296}}})
    {
        TypeParam module;
        module.prepare(test::stereoSpec(c.sampleRate, 512));
        for (int k = 0; k < TriVibrato::numVibratos; ++k)
            EXPECT_EQ(module.getVibrato(k).getMaxDelaySamples(), c.delays[static_cast<size_t>(k)]) << k;
    }
}

TYPED_TEST(TriVibratoTest, DelaySwingsAtTheSpeedScaledLfoRatesOverTheWholeRange)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        double speed;
    };

    const auto& base = TypeParam::parameters.ratesHz;
    // Wow's slowest base rate is below 1 Hz and Flutter's is not (0.235 against 2.4111 Hz in the
    // rates test), and that picks the cases below.
    const bool isWow = base[0] < 1.0f;

    // Each swing is read off the spectrum of the total delay. The vibratos in
    // front are heard through the delays of those behind them, which blurs
    // their swing at fast rates, so these stay at slow ones.
    const std::vector<Case> cases = isWow ? std::vector<Case>{{44100.0, 512, 0.0}, {48000.0, 441, 1.0}}
                                          : std::vector<Case>{{44100.0, 512, -1.0}, {48000.0, 64, -0.5}};

    for (const auto c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.sampleRate << " Hz, speed " << c.speed);
        TypeParam module;
        module.setLfoRateScale(rateFactor(c.speed));
        test::prepareSettled(module, test::stereoSpec(c.sampleRate, c.blockSize), 1.0f);

        // Long enough for the slowest swing to be resolved from its neighbour.
        const auto slowest = base[0] * rateFactor(c.speed);
        // Twelve periods of the slowest swing: Wow at speed 0 runs 12 / 0.235, about 51 s, and
        // Flutter at speed -1 runs at 2.4111 × 0.25, about 0.603 Hz, for about 20 s.
        const auto seconds = 12.0 / slowest;
        const auto numSamples = static_cast<int>(seconds * c.sampleRate);
        const auto delays = measureDelays(module, numSamples, c.blockSize);
        const auto* d = delays.getReadPointer(0);
        // The most the chain can delay is the sum of its lines' lengths in ms, converted to
        // samples.
        const auto longest =
            std::accumulate(std::begin(TypeParam::parameters.delaysMs), std::end(TypeParam::parameters.delaysMs), 0.0) *
            c.sampleRate / 1000.0;

        // Skip the first pass through the lines, which reads back the settling silence.
        const auto start = static_cast<int>(0.1 * c.sampleRate);
        // The total delay may not go below zero beyond rounding or above the summed lengths by
        // more than one sample. It must also span more than 60 % of those lengths.
        const auto [lowest, highest] = std::minmax_element(d + start, d + numSamples);
        EXPECT_GE(*lowest, -1e-6);
        EXPECT_LE(*highest, longest + 1.0);
        EXPECT_GT(*highest - *lowest, 0.6 * longest);

        for (int k = 0; k < TriVibrato::numVibratos; ++k)
        {
            // The product is rounded to float, the precision the LFOs keep their rates in, so the
            // probe sits on the frequency they actually run at.
            const auto rate = static_cast<double>(static_cast<float>(module.getLfoRate(k) * rateFactor(c.speed)));
            // Each vibrato swings its delay between 0 and its longest delay.
            const auto amplitude = test::magnitudeAt(d + start, numSamples - start, rate, c.sampleRate);
            // A delay swinging as a raised sine from 0 to D has a line of amplitude D/2 at its
            // rate; the 5 % tolerance leaves room for the blur from the other vibratos.
            const auto expected = 0.5 * static_cast<double>(module.getVibrato(k).getMaxDelaySamples());
            EXPECT_NEAR(amplitude, expected, 0.05 * expected) << "vibrato " << k << " at " << rate << " Hz";
        }

        // Both channels must carry the same delay curve down to the bit.
        EXPECT_TRUE(test::isBitIdentical(delays.getReadPointer(0), delays.getReadPointer(1), numSamples));
    }
}

TEST(TriVibratoRates, LfoRatesAreTheBaseRatesScaledByTheSpeed)
{
    // Base rates in Hz of the three LFOs of each module; the loop multiplies them by factors from
    // 0.25 to 4.
    const std::array<double, 3> wowRates{0.235, 0.365, 0.545};
    const std::array<double, 3> shakeRates{2.4111, 3.7449, 5.5917};

    Wow wow;
    Flutter shake;
    for (auto* module : {static_cast<TriVibrato*>(&wow), static_cast<TriVibrato*>(&shake)})
        module->prepare(test::stereoSpec(48000.0, 512));

    for (const auto speed : {-1.0, -0.25, 0.0, 0.5, 1.0})
    {
        wow.setLfoRateScale(rateFactor(speed));
        shake.setLfoRateScale(rateFactor(speed));

        for (int k = 0; k < TriVibrato::numVibratos; ++k)
        {
            const auto index = static_cast<size_t>(k);
            EXPECT_FLOAT_EQ(wow.getVibrato(k).getLfo().getRate(),
                            static_cast<float>(wowRates[index] * rateFactor(speed)));
            EXPECT_FLOAT_EQ(shake.getVibrato(k).getLfo().getRate(),
                            static_cast<float>(shakeRates[index] * rateFactor(speed)));
        }
    }

    // The base rates are kept as the single-precision values widened.
    EXPECT_EQ(wow.getLfoRate(0), 0.23499999940395355);
    // The loop ended at speed 1, so Flutter's vibrato 2 still runs at 5.5917 × 4 = 22.3668 Hz.
    EXPECT_NEAR(shake.getVibrato(2).getLfo().getRate(), 22.3668f, 1e-3f);
}

TYPED_TEST(TriVibratoTest, RestingModuleLeavesTheBlockUnchanged)
{
    struct Case
    {
        const char* name;
        float amount;
        float globalMix;
        float enabled;
    };

    // Each case rests the module a different way, and each must leave the input untouched.
    const Case cases[] = {
        {"switched off", 1.0f, 1.0f, 0.0f}, {"amount 0", 0.0f, 1.0f, 1.0f}, {"global mix 0", 1.0f, 0.0f, 1.0f}};

    for (const auto blockSize : test::testBlockSizes())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", block " << blockSize);
            TypeParam module;
            module.setLfoRateScale(1.0);
            module.setMix(c.amount);
            module.setGlobalMix(c.globalMix);
            module.prepare(test::stereoSpec(48000.0, blockSize));
            module.setEnabled(c.enabled);

            // 4 × blockSize + 3 samples end on a short block, so the pass-through must also hold
            // for a partial block.
            auto audio = test::makeBuffer(test::makeNoise<double>(4 * blockSize + 3, 4));
            const auto input = audio;
            test::runModule(module, audio, blockSize);
            EXPECT_TRUE(test::isBitIdentical(audio, input));
        }
}

TYPED_TEST(TriVibratoTest, SwitchingBackOnNeverReplaysAudioFromBeforeTheRest)
{
    for (const auto blockSize : test::testBlockSizes())
    {
        SCOPED_TRACE(blockSize);
        TypeParam module;
        module.setLfoRateScale(1.0);
        const auto spec = test::stereoSpec(44100.0, blockSize);
        test::prepareSettled(module, spec, 1.0f);

        // Half a second of noise at 44100 Hz fills every line before the module is switched off.
        auto loud = test::makeBuffer(test::makeNoise<double>(22050, 6));
        test::runModule(module, loud, blockSize);

        // Off: the crossfade falls over 0.05 s while the noise goes on, then the
        // module rests with the last ~60 ms of noise in its lines.
        module.setEnabled(0.0f);
        // Noise keeps feeding the lines for twice the ramp length after switching off, so the
        // module reaches its rest with noise still stored.
        auto more = test::makeBuffer(test::makeNoise<double>(2 * test::moduleRampSteps(44100.0), 7));
        test::runModule(module, more, blockSize);

        module.setEnabled(1.0f);
        auto silence = test::makeSilence(22050);
        test::runModule(module, silence, blockSize);
        // Exact silence on both channels shows that nothing stored before the rest is heard after
        // switching back on.
        EXPECT_EQ(test::peak(silence.getReadPointer(0), silence.getNumSamples()), 0.0);
        EXPECT_EQ(test::peak(silence.getReadPointer(1), silence.getNumSamples()), 0.0);

        // The LFOs have moved during the silent half second, so the silence does not come from a
        // stalled module.
        for (int k = 0; k < TriVibrato::numVibratos; ++k)
            EXPECT_GT(module.getVibrato(k).getLfo().getPhase(), 0.0f) << "the LFOs run again";
    }
}

TYPED_TEST(TriVibratoTest, RestartsItsLfosFromPhaseZeroAfterARest)
{
    // After a rest the module plays a signal the same way whatever it played
    // before and for however long.
    const auto spec = test::stereoSpec(48000.0, 256);
    const auto signal = test::makeBuffer(test::makeNoise<double>(48000, 8));

    TypeParam busy;
    busy.setLfoRateScale(1.0);
    test::prepareSettled(busy, spec, 1.0f);
    // 30011 samples do not fill a whole number of 256-sample blocks. The busy module ends with LFO
    // phases and line contents that the idle one lacks.
    auto noise = test::makeBuffer(test::makeNoise<double>(30011, 9));
    test::runModule(busy, noise, 256);

    TypeParam idle;
    idle.setLfoRateScale(1.0);
    test::prepareSettled(idle, spec, 1.0f);

    for (auto* module : {static_cast<TriVibrato*>(&busy), static_cast<TriVibrato*>(&idle)})
    {
        module->setMix(0.0f);
        // Both modules are put through the same rest before the shared signal.
        test::settle(*module, 24000, 256); // glides to 0, then rests
        module->setMix(1.0f);
    }

    auto fromBusy = signal;
    auto fromIdle = signal;
    test::runModule(busy, fromBusy, 256);
    test::runModule(idle, fromIdle, 256);
    // Matching output means the rest cleared everything that playing left behind. The second check
    // shows the vibrato really changes the signal.
    EXPECT_TRUE(test::isBitIdentical(fromBusy, fromIdle));
    EXPECT_FALSE(test::isBitIdentical(fromBusy, signal));
}

TYPED_TEST(TriVibratoTest, ModulatedDepthMatchesTheSettledDepth)
{
    // Amount 0.5 pushed by +0.5 through an open gate is the full depth, as is
    // amount 1 without modulation.
    for (const auto sampleRate : test::testSampleRates())
    {
        const auto spec = test::stereoSpec(sampleRate, 441);

        TypeParam settled;
        // Rates are scaled by about 1.52, off their base values, for both modules alike.
        settled.setLfoRateScale(rateFactor(0.3));
        test::prepareSettled(settled, spec, 1.0f);

        TypeParam modulated;
        modulated.setLfoRateScale(rateFactor(0.3));
        test::prepareSettled(modulated, spec, 0.5f, 1.0f, true, 0.5f);

        auto a = test::makeBuffer(test::makeNoise<double>(static_cast<int>(sampleRate), 2));
        auto b = a;
        test::runModule(settled, a, 441);
        test::runModule(modulated, b, 441, 0.5f);

        // Bit identity at every sample rate means a modulated amount reaching full depth lands on
        // exactly the depth of the plain setting.
        EXPECT_TRUE(test::isBitIdentical(a, b)) << sampleRate;
        EXPECT_TRUE(test::isCleanSignal(b));
    }
}

TYPED_TEST(TriVibratoTest, OutputStaysCleanAtEveryRateAndBlockSize)
{
    for (const auto sampleRate : test::testSampleRates())
        for (const auto blockSize : test::testBlockSizes())
        {
            TypeParam module;
            // Speed 1 runs the LFOs at four times their base rates, the fastest tested.
            module.setLfoRateScale(rateFactor(1.0));
            test::prepareSettled(module, test::stereoSpec(sampleRate, blockSize), 0.7f, 0.8f, true, 0.3f);

            auto audio = test::makeBuffer(test::makeNoise<double>(static_cast<int>(0.25 * sampleRate), 3));
            test::runModule(module, audio, blockSize, -0.2f);
            EXPECT_TRUE(test::isCleanSignal(audio)) << sampleRate << " Hz, block " << blockSize;
            EXPECT_LT(test::peak(audio.getReadPointer(0), audio.getNumSamples()), 1.0 + 1e-9);
        }
}
} // namespace
