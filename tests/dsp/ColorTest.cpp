/*
 * Checks the Color shelving module against its own rest state, against an RBJ cookbook shelf, and
 * through setting changes. A filter is built by makeColor, fed in host-sized blocks by runColor,
 * and measured per frequency by gainDb, which also checks that both channels stay bit-identical.
 * The sign of the color setting chooses the shelf (high for positive, low for negative), and the
 * boost in dB is |color| × mix × Color::maximumBoostDb. Further tests cover denormal flushing,
 * prepare() clearing state, freedom from allocation, bounded glides on jumps, and block-rate
 * artefacts under automation.
 */
#include "dsp/modules/Color.h"

#include "dsp/audiodev/FilterIIR.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Mix and color are set before prepare(), so the filter is prepared at its target setting;
// PrepareClearsTheState shows that a later prepare() keeps this setting.
Color makeColor(double sampleRate, double color, double mix)
{
    Color filter;
    filter.setMix(mix);
    filter.setColor(color);
    filter.prepare(sampleRate);
    return filter;
}

// The filter keeps its state between calls, so splitting the buffer into blocks of blockSize tests
// the same block sequence a host would give.
void runColor(Color& filter, juce::AudioBuffer<double>& buffer, int blockSize)
{
    test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { filter.process(block); });
}

// Settled gain (dB) of both channels at `frequency`.
double gainDb(Color& filter, double frequency, double sampleRate)
{
    // The same filter is reused across calls, so its state from an earlier frequency carries into
    // the next measurement.
    return test::measureGainDb(
        [&](std::vector<double>& x)
        {
            juce::AudioBuffer<double> buffer;
            test::fillAllChannels(buffer, 2, x);
            runColor(filter, buffer, 512);
            // Both channels get the same input, so any bit of difference means the per-channel
            // states have drifted apart.
            EXPECT_TRUE(
                test::isBitIdentical(buffer.getReadPointer(0), buffer.getReadPointer(1), buffer.getNumSamples()));
            // Only channel 0 is written back, since channel 1 has just been shown to equal it.
            std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + x.size(), x.begin());
        },
        frequency, sampleRate);
}
} // namespace

// Each setting has color 0 or mix 0, so the boost |color| × mix × maximum is zero and the output
// must equal the input exactly, not merely within rounding.
TEST(Color, RestsBitForBitWhenFlat)
{
    struct Setting
    {
        double color, mix;
    };
    for (const auto& setting : {Setting{0.0, 0.0}, Setting{0.0, 0.5}, Setting{0.0, 1.0}, Setting{1.0, 0.0},
                                Setting{-0.3, 0.0}, Setting{-1.0, 0.0}})
    {
        for (const double sampleRate : test::testSampleRates())
        {
            for (const int blockSize : test::testBlockSizes())
            {
                auto filter = makeColor(sampleRate, setting.color, setting.mix);
                juce::AudioBuffer<double> buffer(2, 8192);
                auto noise = test::makeNoise<double>(8192, 1);
                // A bit-exact comparison tells −0.0 from +0.0, so a path that added a zero term
                // (−0.0 + 0.0 gives +0.0) would fail here.
                noise[100] = -0.0;
                const auto sine = test::makeSine<double>(100.0, sampleRate, 8192, 0.9);
                buffer.copyFrom(0, 0, noise.data(), 8192);
                buffer.copyFrom(1, 0, sine.data(), 8192);
                // A copy of the untouched input, compared after processing.
                const juce::AudioBuffer<double> input(buffer);
                runColor(filter, buffer, blockSize);
                EXPECT_TRUE(test::isBitIdentical(buffer, input)) << "color " << setting.color << " mix " << setting.mix
                                                                 << " at " << sampleRate << " / " << blockSize;
            }
        }
    }
}

TEST(Color, ShelfGainsAtLowMidAndHighFrequencies)
{
    struct Case
    {
        double color, mix;
        double lowMin, lowMax;   // 100 Hz
        double mid;              // 632 Hz: half the boost, where the shelf turns
        double highMin, highMax; // 16 kHz
    };
    // With a boost of |color| × mix × 9 dB, {0.5, 0.5} gives 0.25 × 9 = 2.25 dB with 1.125 dB at
    // the turn, and {−0.5, 1.0} gives 4.5 dB low shelf with 2.25 dB at the turn; the far-side
    // bounds allow the small residual a shelf keeps away from its band.
    const Case cases[] = {
        {1.0, 1.0, 0.0, 0.35, 4.5, 8.95, 9.0},   // high shelf +9 dB
        {-1.0, 1.0, 8.65, 9.0, 4.5, 0.0, 0.05},  // low shelf +9 dB
        {0.5, 0.5, 0.0, 0.1, 1.125, 2.23, 2.25}, // high shelf +2.25 dB
        {-0.5, 1.0, 4.2, 4.5, 2.25, 0.0, 0.03},  // low shelf +4.5 dB
    };
    for (const auto& c : cases)
    {
        for (const double sampleRate : test::testSampleRates())
        {
            // One filter measures all three frequencies in turn, each from the state the last
            // measurement left.
            auto filter = makeColor(sampleRate, c.color, c.mix);
            const auto what = "color " + std::to_string(c.color) + " mix " + std::to_string(c.mix) + " at " +
                              std::to_string(sampleRate);
            const double low = gainDb(filter, 100.0, sampleRate);
            const double mid = gainDb(filter, 632.0, sampleRate);
            const double high = gainDb(filter, 16000.0, sampleRate);
            EXPECT_GE(low, c.lowMin) << what;
            EXPECT_LE(low, c.lowMax) << what;
            EXPECT_NEAR(mid, c.mid, 0.01) << what;
            EXPECT_GE(high, c.highMin) << what;
            EXPECT_LE(high, c.highMax) << what;
        }
    }
}

// The gain getters follow setColor and setMix at once, before any processing; with mix 0.5 the low
// shelf reports 1 × 0.5 × 9 = 4.5 dB.
TEST(Color, SignChangeMovesTheWholeBoostToTheOtherShelf)
{
    auto filter = makeColor(48000.0, 1.0, 1.0);
    EXPECT_EQ(filter.getHighShelfGainDb(), 9.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 0.0);

    filter.setColor(-1.0);
    EXPECT_EQ(filter.getHighShelfGainDb(), 0.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 9.0);
    // Measured after processing: the boost has actually moved to the low shelf, not just the
    // reported gain.
    EXPECT_GT(gainDb(filter, 100.0, 48000.0), 8.65);
    EXPECT_LT(gainDb(filter, 16000.0, 48000.0), 0.05);

    filter.setMix(0.5);
    EXPECT_EQ(filter.getLowShelfGainDb(), 4.5);
}

// Noise at full high-shelf boost leaves non-zero filter states before the boost is removed.
TEST(Color, ReturnsToBitExactRestAfterTheBoostIsRemoved)
{
    const double sampleRate = 44100.0;
    auto filter = makeColor(sampleRate, 1.0, 1.0);
    juce::AudioBuffer<double> warmUp;
    test::fillAllChannels(warmUp, 2, test::makeNoise<double>(4096, 2));
    runColor(filter, warmUp, 512);

    filter.setColor(0.0);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeNoise<double>(static_cast<int>(2 * sampleRate), 3));
    const juce::AudioBuffer<double> input(buffer);
    runColor(filter, buffer, 512);

    // The boost glides away and the states ring out: the first samples still
    // differ from the input, the second second is the input itself.
    EXPECT_NE(buffer.getSample(0, 0), input.getSample(0, 0));
    // The input is 2 × 44100 samples, so half is 44100 samples, exactly the second second.
    const int half = buffer.getNumSamples() / 2;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(test::isBitIdentical(buffer.getReadPointer(ch, half), input.getReadPointer(ch, half), half));
}

TEST(Color, TinyOutputsBecomeExactlyZero)
{
    // Flush-to-zero is off here: the filter's own flush must keep denormals out.
    for (const double color : {1.0, -1.0, 0.0})
    {
        // Zero boost is included: even with no shelf, a denormal input must not pass through.
        auto filter = makeColor(44100.0, color, 1.0);
        juce::AudioBuffer<double> buffer(2, 100000);
        buffer.clear();
        // 1e-300 is a normal double, but its decaying response would pass through the subnormal
        // range.
        buffer.setSample(0, 0, 1e-300);
        buffer.setSample(1, 0, std::numeric_limits<double>::denorm_min());
        runColor(filter, buffer, 512);
        EXPECT_TRUE(test::isCleanSignal(buffer)) << color;
        // The denormal input must already come out as zero at its own sample, not merely decay
        // later.
        EXPECT_EQ(buffer.getSample(1, 0), 0.0) << color;
        // Samples 50000 to 99999 must all be exactly zero, so the decay of the 1e-300 impulse is
        // cut off before then.
        EXPECT_EQ(buffer.getMagnitude(50000, 50000), 0.0) << color;
    }
}

TEST(Color, PrepareClearsTheState)
{
    auto filter = makeColor(44100.0, -1.0, 1.0);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeNoise<double>(2048, 4));
    runColor(filter, buffer, 512);

    // prepare() at a new rate keeps the setting, as the next line checks, but must leave no
    // ringing from the noise before.
    filter.prepare(96000.0);
    EXPECT_EQ(filter.getLowShelfGainDb(), 9.0);
    juce::AudioBuffer<double> silence(2, 512);
    silence.clear();
    runColor(filter, silence, 512);
    // Silence in must give exact silence out; any leftover state would show here.
    EXPECT_EQ(silence.getMagnitude(0, 512), 0.0);
}

TEST(Color, ProcessingAndRedesignDoNotAllocate)
{
    auto filter = makeColor(48000.0, 0.3, 0.8);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeSine<double>(1000.0, 48000.0, 4096));
    juce::dsp::AudioBlock<double> block(buffer);

    // The setting changes and a whole block of processing all fall after the counter starts, so
    // redesigning the shelves on the audio path is counted too.
    test::AllocationCounter allocations;
    filter.setColor(-0.7);
    filter.setMix(0.4);
    filter.process(block);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_TRUE(test::isCleanSignal(buffer));
}

namespace
{
struct ColorSetting
{
    double color, mix;
};

// Text used to name a setting in failure messages.
std::string describe(const ColorSetting& setting)
{
    return "color " + std::to_string(setting.color) + " mix " + std::to_string(setting.mix);
}

// Two channels of a signal of `numSamples`: noise on the left, and on the right
// a sine in the low shelf's band or in the high shelf's band.
juce::AudioBuffer<double> makeTestSignal(int kind, double sampleRate, int numSamples)
{
    juce::AudioBuffer<double> buffer(2, numSamples);
    const auto noise = test::makeNoise<double>(numSamples, 7, 0.5);
    // Kind 0 gives a 100 Hz sine in the low shelf's band; any other kind gives 5000 Hz.
    const auto sine = test::makeSine<double>(kind == 0 ? 100.0 : 5000.0, sampleRate, numSamples, 0.5);
    buffer.copyFrom(0, 0, noise.data(), numSamples);
    buffer.copyFrom(1, 0, sine.data(), numSamples);
    return buffer;
}
} // namespace

// The impulse response of Color at rest must match an RBJ cookbook biquad at Color::shelfFrequency
// and Color::shelfQuality to 1e-12 on both channels.
TEST(Color, RestingResponseIsTheCookbookShelf)
{
    using AudioDev::FilterIIR::BiquadRBJ;
    for (const auto& setting :
         {ColorSetting{1.0, 1.0}, ColorSetting{-1.0, 1.0}, ColorSetting{0.5, 0.5}, ColorSetting{-0.3, 0.8}})
    {
        for (const double sampleRate : test::testSampleRates())
        {
            auto filter = makeColor(sampleRate, setting.color, setting.mix);
            // For {−0.3, 0.8} this is 0.3 × 0.8 = 0.24 times maximumBoostDb, on the low shelf.
            const auto boostDb = std::abs(setting.color) * setting.mix * Color::maximumBoostDb;
            BiquadRBJ reference(setting.color >= 0.0 ? BiquadRBJ::highShelf : BiquadRBJ::lowShelf,
                                Color::shelfFrequency, Color::shelfQuality, boostDb, sampleRate);

            // A tenth of a second of response, e.g. 4800 samples at 48 kHz.
            const int length = static_cast<int>(sampleRate / 10.0);
            juce::AudioBuffer<double> buffer;
            test::fillAllChannels(buffer, 2, test::makeImpulse<double>(length));
            runColor(filter, buffer, 512);

            double worst = 0.0;
            for (int i = 0; i < length; ++i)
            {
                // The reference is fed the same impulse sample by sample, in step with the buffer
                // index.
                const auto expected = reference.processSample(i == 0 ? 1.0 : 0.0);
                for (int ch = 0; ch < 2; ++ch)
                    worst = std::max(worst, std::abs(buffer.getSample(ch, i) - expected));
            }
            EXPECT_LT(worst, 1.0e-12) << describe(setting) << " at " << sampleRate;
        }
    }
}

// A preset load or an automation jump moves the knob or the global mix in one
// block: the shelves glide to the new design, never louder than the louder of
// the two settings at rest, and end exactly where a filter at the new setting
// has been all along.
TEST(Color, JumpsGlideWithinTheLouderSettingToTheNewDesign)
{
    struct Jump
    {
        ColorSetting from, to;
    };
    // Covers a growing and a shrinking boost, a full flip from high to low shelf, low to a partial
    // high, a mix rising from 0.2 to 1, and a full low shelf removed.
    const Jump jumps[] = {
        {{0.5, 1.0}, {1.0, 1.0}},  {{1.0, 1.0}, {0.5, 1.0}}, {{1.0, 1.0}, {-1.0, 1.0}},
        {{-1.0, 1.0}, {0.3, 1.0}}, {{1.0, 0.2}, {1.0, 1.0}}, {{-1.0, 1.0}, {0.0, 1.0}},
    };
    // The jumped output's peak may rise at most 0.5 dB above the louder of the two resting
    // outputs' peaks.
    constexpr double allowedOverLouderDb = 0.5;
    for (const auto& jump : jumps)
    {
        // The worst case of each measure over every rate, block size and signal.
        double worstOverLouderDb = -100.0, worstEndDifference = 0.0;
        // Where each worst value was found, reported only when an assertion fails.
        std::string worstOverLouder, worstEnd;
        for (const double sampleRate : test::testSampleRates())
        {
            // 441 is not a power of two, so the glide is also checked with blocks that do not tile
            // the others.
            for (const int blockSize : {64, 441, 512})
            {
                for (const int signalKind : {0, 1})
                {
                    // The jump lands on the first block boundary past 0.1 s.
                    const int jumpAt = (static_cast<int>(0.1 * sampleRate) / blockSize + 1) * blockSize;
                    // At 48 kHz with blocks of 512, jumpAt is (4800 / 512 + 1) × 512 = 5120, and
                    // length is 5120 + 12000 = 17120.
                    const int length = jumpAt + static_cast<int>(0.25 * sampleRate);
                    const auto input = makeTestSignal(signalKind, sampleRate, length);

                    // A fresh filter held at one setting over the same input and blocks gives the
                    // resting reference for the louder and end checks.
                    auto restingAt = [&](const ColorSetting& setting)
                    {
                        auto filter = makeColor(sampleRate, setting.color, setting.mix);
                        auto output = input;
                        runColor(filter, output, blockSize);
                        return output;
                    };
                    const auto atFrom = restingAt(jump.from);
                    const auto atTo = restingAt(jump.to);

                    auto filter = makeColor(sampleRate, jump.from.color, jump.from.mix);
                    auto jumped = input;
                    test::processInBlocks(jumped, blockSize,
                                          [&, done = 0](juce::dsp::AudioBlock<double>& block) mutable
                                          {
                                              // jumpAt is a multiple of blockSize, so done lands
                                              // on it exactly when the blocks before it are
                                              // full-sized.
                                              if (done == jumpAt)
                                              {
                                                  // Mix before color, in the same order as makeColor.
                                                  filter.setMix(jump.to.mix);
                                                  filter.setColor(jump.to.color);
                                              }
                                              filter.process(block);
                                              done += static_cast<int>(block.getNumSamples());
                                          });
                    const auto where = std::to_string(sampleRate) + " Hz, blocks of " + std::to_string(blockSize) +
                                       ", signal " + std::to_string(signalKind);
                    EXPECT_TRUE(test::isCleanSignal(jumped)) << where;

                    const int window = length - jumpAt;
                    // The last 0.05 s must already match the new setting, so the glide and its
                    // ringing end within 0.2 s of the jump.
                    const int tail = static_cast<int>(0.05 * sampleRate);
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        // The reference level is the larger per-channel peak of the two resting
                        // outputs over the same post-jump window.
                        const auto louder = std::max(test::peak(atFrom.getReadPointer(ch, jumpAt), window),
                                                     test::peak(atTo.getReadPointer(ch, jumpAt), window));
                        const auto overLouderDb =
                            test::toDecibels(test::peak(jumped.getReadPointer(ch, jumpAt), window) / louder);
                        if (overLouderDb > worstOverLouderDb)
                        {
                            worstOverLouderDb = overLouderDb;
                            worstOverLouder = where + ", channel " + std::to_string(ch);
                        }

                        double endDifference = 0.0;
                        for (int i = length - tail; i < length; ++i)
                            endDifference = std::max(
                                endDifference, std::abs(jumped.getSample(ch, i) - atTo.getSample(ch, i)) / louder);
                        if (endDifference > worstEndDifference)
                        {
                            worstEndDifference = endDifference;
                            worstEnd = where + ", channel " + std::to_string(ch);
                        }
                    }
                }
            }
        }
        const auto what = describe(jump.from) + " -> " + describe(jump.to);
        // Checked once per jump, against the worst case over all rates, block sizes, signals and
        // channels.
        EXPECT_LE(worstOverLouderDb, allowedOverLouderDb) << what << ", at " << worstOverLouder;
        EXPECT_LT(worstEndDifference, 1.0e-9) << what << ", at " << worstEnd;
    }
}

// Automation hands a new value every block: the shelf must follow as one smooth
// move, not as a staircase of block-long steps, which would be heard as a buzz
// at the block rate (sidebands of a tone at multiples of rate / block size).
TEST(Color, AutomationMovesWithoutBlockSteps)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double tone = 5000.0;
    const int length = static_cast<int>(sampleRate);
    // Color 0 at mix 1 starts with no boost at all.
    auto filter = makeColor(sampleRate, 0.0, 1.0);
    juce::AudioBuffer<double> buffer;
    test::fillAllChannels(buffer, 2, test::makeSine<double>(tone, sampleRate, length, 0.5));
    test::processInBlocks(buffer, blockSize,
                          [&, done = 0](juce::dsp::AudioBlock<double>& block) mutable
                          {
                              // The color ramps from 0 towards 1 over one second, changing only at
                              // each 512-sample block.
                              filter.setColor(static_cast<double>(done) / length);
                              filter.process(block);
                              done += static_cast<int>(block.getNumSamples());
                          });

    // Half a second in the middle of the move, where the boost rises by 4.5 dB.
    const auto* middle = buffer.getReadPointer(0, length / 4);
    const int window = length / 2;
    const auto carrier = test::magnitudeAt(middle, window, tone, sampleRate);
    // 48000 / 512 = 93.75 Hz, so the checked sidebands lie at 5000 ± 93.75, ± 187.5 and ± 281.25
    // Hz.
    const double blockRate = sampleRate / blockSize;
    // Each sideband must stay more than 90 dB below the tone.
    for (int k = 1; k <= 3; ++k)
        for (const double sideband : {tone - k * blockRate, tone + k * blockRate})
            EXPECT_LT(test::toDecibels(test::magnitudeAt(middle, window, sideband, sampleRate) / carrier), -90.0)
                << sideband << " Hz";
}
