/*
 * Checks the equaliser node design against reference filters and against itself. One test compares
 * impulse responses with the JUCE cookbook biquads. Another compares a gain factor of zero with
 * one of 1e-15, and a third compares designs made with a PrewarpCache and without one. The last
 * compares the scalar undo step with its two-lane form bit for bit. Every test first builds
 * SvfCoefficients through designNodeFilter and stops at once if that call returns false.
 */
#include "dsp/eq/EqNodeDesign.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using namespace quorin::node_graph;

// At rest each node is the cookbook biquad of its type: its impulse response
// matches the biquad's, run in transposed direct form II, to rounding.
TEST(EqNodeDesignTest, SectionAtRestIsTheCookbookBiquad)
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<double>;
    // The low- and high-pass references take no quality, so the 15000 Hz, Q 2 low-pass row is
    // compared with JUCE's default-Q low-pass.
    struct Case
    {
        sFilterTypesEnum type;
        double frequency, quality, gainDb;
    };
    // The rows reach both ends of the audio band (20 Hz and 19000 Hz) and gains up to ±24 dB,
    // where prewarping and shelf slopes differ most.
    const Case cases[] = {
        {sFilterTypesEnum::lowPass, 30.0, 0.707, 0.0},     {sFilterTypesEnum::lowPass, 15000.0, 2.0, 0.0},
        {sFilterTypesEnum::highPass, 100.0, 0.707, 0.0},   {sFilterTypesEnum::lowShelf, 200.0, 0.5, -24.0},
        {sFilterTypesEnum::lowShelf, 80.0, 2.0, 12.0},     {sFilterTypesEnum::peak, 1000.0, 0.707, 24.0},
        {sFilterTypesEnum::peak, 20.0, 5.0, -18.0},        {sFilterTypesEnum::highShelf, 4000.0, 0.707, -12.0},
        {sFilterTypesEnum::highShelf, 12000.0, 1.5, 24.0}, {sFilterTypesEnum::peak, 19000.0, 0.2, 6.0}};

    for (const auto sampleRate : {44100.0, 96000.0})
        for (const auto& c : cases)
        {
            // The -300 dB floor never applies here, because the lowest gain is -24 dB; 0 dB rows
            // give a factor of 1.
            const auto gain = juce::Decibels::decibelsToGain(c.gainDb, -300.0);
            // ArrayCoefficients returns b0, b1, b2, a0, a1, a2 without dividing by a0, which is
            // why the loop divides by b[3].
            std::array<double, 6> b{};
            if (c.type == sFilterTypesEnum::lowPass)
                b = Designs::makeLowPass(sampleRate, c.frequency);
            else if (c.type == sFilterTypesEnum::highPass)
                b = Designs::makeHighPass(sampleRate, c.frequency);
            else if (c.type == sFilterTypesEnum::lowShelf)
                b = Designs::makeLowShelf(sampleRate, c.frequency, c.quality, gain);
            else if (c.type == sFilterTypesEnum::peak)
                b = Designs::makePeakFilter(sampleRate, c.frequency, c.quality, gain);
            else
                b = Designs::makeHighShelf(sampleRate, c.frequency, c.quality, gain);

            SvfCoefficients section;
            ASSERT_TRUE(designNodeFilter(c.type, sampleRate, c.frequency, c.quality, gain, section));
            // ic1 and ic2 are the section's states, and s1 and s2 are the reference biquad's; all
            // start at zero so both see the same impulse.
            double ic1 = 0.0, ic2 = 0.0, s1 = 0.0, s2 = 0.0, worst = 0.0;
            for (int i = 0; i < 4096; ++i)
            {
                const auto x = i == 0 ? 1.0 : 0.0;
                // The biquad states hold a0 times the usual transposed-direct-form-II states, so
                // only the output needs dividing by a0.
                const auto y = (b[0] * x + s1) / b[3];
                s1 = b[1] * x - b[4] * y + s2;
                s2 = b[2] * x - b[5] * y;
                // Only the largest absolute difference over 4096 samples is kept, which also
                // covers the long tails of the 20 Hz and 30 Hz rows.
                worst = std::max(worst, std::abs(svfStep(section, x, ic1, ic2) - y));
            }
            EXPECT_LT(worst, 1.0e-9) << "type " << c.type << " at " << c.frequency << " Hz, " << sampleRate << " Hz";
        }
}

TEST(EqNodeDesignTest, GainFactorOfZeroGivesFiniteShelvesAndPeaks)
{
    const double floorFactor = 1.0e-15; // -300 dB
    for (const auto type : {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf})
    {
        SvfCoefficients atZero, atFloor;
        ASSERT_TRUE(designNodeFilter(type, 44100.0, 1000.0, 0.707, 0.0, atZero));
        ASSERT_TRUE(designNodeFilter(type, 44100.0, 1000.0, 0.707, floorFactor, atFloor));

        for (const auto value : {atZero.a1, atZero.a2, atZero.a3, atZero.m0, atZero.m1, atZero.m2})
            EXPECT_TRUE(std::isfinite(value)) << "type " << type;

        // Exact equality of a1, m1 and m2 means those coefficients must come out the same for
        // factors 0 and 1e-15; a2, a3 and m0 are only required to be finite.
        EXPECT_EQ(atZero.a1, atFloor.a1);
        EXPECT_EQ(atZero.m1, atFloor.m1);
        EXPECT_EQ(atZero.m2, atFloor.m2);
    }
}

// The prewarping cache changes no design: designs through it, in an order
// that revisits frequencies, runs a gain glide at one frequency, moves the
// frequency and takes the same frequency at another sample rate, are the very
// designs made without it.
TEST(EqNodeDesignTest, DesignsThroughThePrewarpCacheAreTheSameDesigns)
{
    struct Case
    {
        sFilterTypesEnum type;
        double sampleRate, frequency, quality, gainDb;
    };
    std::vector<Case> cases;
    // A glide of 64 steps of 0.75 dB at one frequency, from -24 dB to 23.25 dB.
    for (int step = 0; step < 64; ++step)
        cases.push_back({sFilterTypesEnum::peak, 48000.0, 1000.0, 2.0, -24.0 + 0.75 * step});
    for (int step = 0; step < 64; ++step)
    {
        // Log-spaced frequencies: step 0 gives 20 Hz and step 63 gives 20·1000 = 20000 Hz. Each
        // frequency is designed at three sample rates in turn, so consecutive designs keep
        // changing rate.
        const auto frequency = 20.0 * std::pow(1000.0, step / 63.0);
        cases.push_back({sFilterTypesEnum::lowShelf, 48000.0, frequency, 0.7, 6.0});
        cases.push_back({sFilterTypesEnum::highShelf, 44100.0, frequency, 5.0, -12.0});
        cases.push_back({sFilterTypesEnum::highPass, 96000.0, frequency, 0.7, 0.0});
    }
    // The same 1000 Hz goes to 44100, then 48000, then back to 44100 Hz.
    for (const auto sampleRate : {44100.0, 48000.0, 44100.0})
        cases.push_back({sFilterTypesEnum::peak, sampleRate, 1000.0, 2.0, 3.0});

    // One cache serves every case in order, so each design sees whatever the earlier ones left in
    // it.
    PrewarpCache cache;
    for (const auto& c : cases)
    {
        const auto gain = std::pow(10.0, c.gainDb / 20.0);
        SvfCoefficients plain, cached;
        ASSERT_TRUE(designNodeFilter(c.type, c.sampleRate, c.frequency, c.quality, gain, plain));
        ASSERT_TRUE(designNodeFilter(c.type, c.sampleRate, c.frequency, c.quality, gain, cached, cache));
        // All six coefficients must match exactly, not merely to rounding.
        const std::array<double, 6> expected{plain.a1, plain.a2, plain.a3, plain.m0, plain.m1, plain.m2};
        const std::array<double, 6> actual{cached.a1, cached.a2, cached.a3, cached.m0, cached.m1, cached.m2};
        EXPECT_EQ(actual, expected) << "type " << c.type << " at " << c.frequency << " Hz, " << c.sampleRate << " Hz";
    }
}
// Compares raw bits, so +0 and -0 count as different; memcpy copies the bytes without breaking
// aliasing rules.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The section run backwards with its states as the lanes of a pair gives the
// scalar step's very bits, zeros' signs included: for every type of section,
// a gain of 0 dB (whose mixes multiply to zeros), signals of every kind (a
// sine, noise, an impulse, silence of either sign), from states of either
// sign of zero, at several rates, with the design held and with it moving
// every sample.
TEST(EqNodeDesignTest, UndoStepInLanesGivesTheScalarStepsBits)
{
    struct Design
    {
        sFilterTypesEnum type;
        double frequency, quality, gainDb;
    };
    const Design designs[] = {
        {sFilterTypesEnum::peak, 1000.0, 2.0, 3.0},    {sFilterTypesEnum::peak, 80.0, 0.5, -18.0},
        {sFilterTypesEnum::lowShelf, 200.0, 0.7, 6.0}, {sFilterTypesEnum::highShelf, 9000.0, 1.2, -9.0},
        {sFilterTypesEnum::peak, 3000.0, 1.0, 0.0},    {sFilterTypesEnum::lowShelf, 20.0, 0.7, 0.0}};
    // Index 0 is a sine, 1 an impulse, 2 and 3 silence of each sign, and 4 alternating -0 and +0.
    const std::function<double(int)> signals[] = {
        [](int i) { return 0.7 * std::sin(0.05 * i); }, [](int i) { return i == 0 ? 1.0 : 0.0; },
        [](int) { return 0.0; }, [](int) { return -0.0; }, [](int i) { return i % 2 == 0 ? -0.0 : 0.0; }};
    const std::array<double, 2> startStates[] = {{0.0, 0.0}, {-0.0, -0.0}, {-0.0, 0.0}, {0.0, -0.0}};
    constexpr int numSamples = 600;

    // 3 rates × 6 designs × 2 × 6 signals × 4 starts gives 864 runs of 600 samples each.
    for (const auto sampleRate : {44100.0, 48000.0, 96000.0})
        for (const auto& design : designs)
            for (const auto moving : {false, true})
                for (std::size_t signal = 0; signal <= std::size(signals); ++signal)
                    for (const auto& start : startStates)
                    {
                        // The noise is reseeded with 7 on every run, so each run sees the same
                        // noise sequence.
                        std::mt19937 noise(7);
                        std::uniform_real_distribution<double> sample(-1.0, 1.0);
                        auto s1 = start[0], s2 = start[1];
                        auto lanes = afw::dsp::pairOf(start[0], start[1]);
                        for (int i = 0; i < numSamples; ++i)
                        {
                            // When moving, the frequency swings ±30% and the section is redesigned
                            // every sample; for example, the 1000 Hz peak sweeps from 700 to 1300
                            // Hz.
                            const auto frequency =
                                moving ? design.frequency * (1.0 + 0.3 * std::sin(0.01 * i)) : design.frequency;
                            SvfCoefficients c;
                            ASSERT_TRUE(designNodeFilter(design.type, sampleRate, frequency, design.quality,
                                                         std::pow(10.0, design.gainDb / 20.0), c));
                            // The reciprocal is computed once and given to both forms, so both use
                            // the same rounded value.
                            const auto inverseDirectGain = 1.0 / svfDirectGain(c);
                            const auto y = signal < std::size(signals) ? signals[signal](i) : sample(noise);

                            const auto expected = svfUndoStep(c, inverseDirectGain, y, s1, s2);
                            const auto actual = svfUndoStepInLanes(svfUndoLanesOf(c, inverseDirectGain), y, lanes);
                            ASSERT_EQ(bitsOf(actual), bitsOf(expected))
                                << "type " << design.type << " at " << sampleRate << " Hz, signal " << signal
                                << (moving ? ", moving" : "") << ", from " << start[0] << ", " << start[1]
                                << ", sample " << i;
                            // After every step the lanes must hold the very bits of s1 and s2, so
                            // both forms carry the same state into the next sample.
                            ASSERT_EQ(bitsOf(lanes[0]), bitsOf(s1)) << "sample " << i;
                            ASSERT_EQ(bitsOf(lanes[1]), bitsOf(s2)) << "sample " << i;
                        }
                    }
}
} // namespace
