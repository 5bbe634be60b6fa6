#include "dsp/audiodev/FilterIIR.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

using AudioDev::FilterIIR::BiquadRBJ;

namespace
{
struct DesignCase
{
    BiquadRBJ::Type type;
    double frequency;
    double quality;
    double gainDb;
};

std::string describe(const DesignCase& c, double sampleRate)
{
    return "type " + std::to_string(c.type) + ", " + std::to_string(c.frequency) + " Hz, Q " +
           std::to_string(c.quality) + ", " + std::to_string(c.gainDb) + " dB at " + std::to_string(sampleRate);
}

// The quality the design reads Q as: the cookbook's bandwidth form, BW = 1 / Q octaves.
double bandwidthQuality(double q)
{
    return 1.0 / (2.0 * std::sinh(0.3466 / q));
}

// Analytic magnitudes (dB) of the cookbook prototypes at DC, at the design
// frequency (which the bilinear transform maps exactly) and at Nyquist.
struct ExpectedGains
{
    double dc, atFrequency, nyquist;
};

ExpectedGains expectedGains(const DesignCase& c)
{
    const double off = -1000.0; // stands for "no output"
    switch (c.type)
    {
        case BiquadRBJ::peakingEq:
            return {0.0, c.gainDb, 0.0};
        case BiquadRBJ::lowShelf:
            return {c.gainDb, c.gainDb / 2.0, 0.0};
        case BiquadRBJ::highShelf:
            return {0.0, c.gainDb / 2.0, c.gainDb};
        case BiquadRBJ::lowPass:
            return {0.0, test::toDecibels(bandwidthQuality(c.quality)), off};
        case BiquadRBJ::highPass:
            return {off, test::toDecibels(bandwidthQuality(c.quality)), 0.0};
    }
    return {};
}

// Level (dB) of a settled constant or alternating input after the filter.
double settledGainDb(BiquadRBJ filter, bool alternating, double sampleRate)
{
    double y = 0.0;
    const int numSamples = static_cast<int>(sampleRate); // one second settles every case
    for (int n = 0; n < numSamples; ++n)
        y = filter.processSample(alternating && (n % 2) ? -1.0 : 1.0);
    return std::abs(y) < 1e-9 ? -1000.0 : test::toDecibels(std::abs(y));
}

const DesignCase designCases[] = {
    {BiquadRBJ::peakingEq, 1000.0, 2.0, 6.0},  {BiquadRBJ::peakingEq, 5000.0, 12.0, -9.0},
    {BiquadRBJ::lowShelf, 200.0, 1.0, 9.0},    {BiquadRBJ::highShelf, 632.0, 1.0, -6.0},
    {BiquadRBJ::highShelf, 3000.0, 8.0, 12.0}, {BiquadRBJ::lowPass, 2000.0, 0.7, 0.0},
    {BiquadRBJ::highPass, 150.0, 2.0, 0.0},
};
} // namespace

TEST(BiquadRBJ, EveryTypeMatchesItsAnalyticMagnitudeOnRealSignals)
{
    for (const auto& c : designCases)
    {
        for (const double sampleRate : test::testSampleRates())
        {
            const BiquadRBJ prototype(c.type, c.frequency, c.quality, c.gainDb, sampleRate);
            const auto expected = expectedGains(c);
            const auto what = describe(c, sampleRate);

            auto filter = prototype;
            const double measured = test::measureGainDb(
                [&](std::vector<double>& x) { filter.processInPlace(x.data(), static_cast<int>(x.size())); },
                c.frequency, sampleRate);
            EXPECT_NEAR(measured, expected.atFrequency, 0.01) << what;

            const double dc = settledGainDb(prototype, false, sampleRate);
            const double nyquist = settledGainDb(prototype, true, sampleRate);
            if (expected.dc < -999.0)
                EXPECT_LT(dc, -150.0) << what;
            else
                EXPECT_NEAR(dc, expected.dc, 1e-6) << what;
            if (expected.nyquist < -999.0)
                EXPECT_LT(nyquist, -150.0) << what;
            else
                EXPECT_NEAR(nyquist, expected.nyquist, 1e-6) << what;
        }
    }
}

TEST(BiquadRBJ, PeakAtOneKiloHertzHasTheCookbookTerms)
{
    const auto c = BiquadRBJ::calcCoeffs(BiquadRBJ::peakingEq, 1000.0, 0.5, 0.0, 44100.0);
    // a0 = 1 + alpha / A with A = 1, returned as computed.
    EXPECT_NEAR(c.a0 - 1.0, 0.10649573880628967, 1e-15);
    EXPECT_NEAR(c.a1 * c.a0, -1.9797349455598805, 1e-15);
}

TEST(BiquadRBJ, ShelfQualityMapsOntoItsSlope)
{
    // A higher Q makes the shelf steeper: half an octave below a high shelf's
    // frequency, a Q of 12 leaves less of the boost than a Q of 0.2.
    const double fs = 48000.0;
    auto gainBelow = [&](double q)
    {
        BiquadRBJ shelf(BiquadRBJ::highShelf, 2000.0, q, 12.0, fs);
        return test::measureGainDb([&](std::vector<double>& x)
                                   { shelf.processInPlace(x.data(), static_cast<int>(x.size())); },
                                   2000.0 / std::sqrt(2.0), fs);
    };
    EXPECT_LT(gainBelow(12.0), gainBelow(1.0));
    EXPECT_LT(gainBelow(1.0), gainBelow(0.2));
}

TEST(BiquadRBJ, FlatSectionPassesItsInputBitForBit)
{
    for (const auto type : {BiquadRBJ::peakingEq, BiquadRBJ::lowShelf, BiquadRBJ::highShelf})
    {
        BiquadRBJ section(type, 632.0, 1.0, 0.0, 48000.0);
        EXPECT_TRUE(section.getCoefficients().isIdentity());
        auto signal = test::makeNoise<double>(4096, 2);
        const auto input = signal;
        section.processInPlace(signal.data(), static_cast<int>(signal.size()));
        EXPECT_TRUE(test::isBitIdentical(signal.data(), input.data(), static_cast<int>(signal.size())));
    }
}

TEST(BiquadRBJ, ReturningToFlatDecaysAndThenPassesBitForBit)
{
    const double fs = 48000.0;
    BiquadRBJ section(BiquadRBJ::peakingEq, 1000.0, 2.0, 6.0, fs);
    auto warmUp = test::makeNoise<double>(2000, 4);
    section.processInPlace(warmUp.data(), static_cast<int>(warmUp.size()));

    section.setGain(0.0);
    auto signal = test::makeNoise<double>(static_cast<int>(2 * fs), 5);
    const auto input = signal;
    section.processInPlace(signal.data(), static_cast<int>(signal.size()));

    // The state left by the boost dies away through the poles, not in one jump...
    EXPECT_NE(signal[0], input[0]);
    EXPECT_LT(std::abs(signal[0] - input[0]), 1.0);
    // ...and the tail is the input itself.
    const int tail = static_cast<int>(fs);
    EXPECT_TRUE(test::isBitIdentical(signal.data() + tail, input.data() + tail, tail));
}

TEST(BiquadRBJ, SettersRedesignButKeepTheState)
{
    BiquadRBJ lowPass(BiquadRBJ::lowPass, 500.0, 0.7, 0.0, 44100.0);
    for (int n = 0; n < 44100; ++n)
        lowPass.processSample(1.0);

    lowPass.setFrequency(5000.0);
    EXPECT_EQ(lowPass.getFrequency(), 5000.0);
    // A reset state would start again from nearly nothing.
    EXPECT_NEAR(lowPass.processSample(1.0), 1.0, 1e-9);

    lowPass.setQuality(2.0);
    EXPECT_NEAR(lowPass.processSample(1.0), 1.0, 1e-9);

    lowPass.prepare(48000.0);
    EXPECT_LT(lowPass.processSample(1.0), 0.5);
    EXPECT_EQ(lowPass.getSampleRate(), 48000.0);
}

TEST(BiquadRBJ, TinyOutputsNeverTurnDenormal)
{
    // Flush-to-zero is off in the test binary, so only the filter's own flush keeps
    // the decaying tail of a tiny impulse free of denormals. (A resonant section may
    // keep circling a few times the smallest normal number; that is harmless.)
    for (const auto& c : designCases)
    {
        const BiquadRBJ prototype(c.type, c.frequency, c.quality, c.gainDb, 44100.0);
        auto filter = prototype;
        auto signal = test::makeImpulse<double>(200000, 0, 1e-300);
        filter.processInPlace(signal.data(), static_cast<int>(signal.size()));
        EXPECT_TRUE(test::isCleanSignal(signal.data(), static_cast<int>(signal.size()))) << describe(c, 44100.0);
        EXPECT_LT(test::peak(signal.data() + 100000, 100000), 1e-305) << describe(c, 44100.0);

        // From rest, a denormal input comes out as exactly 0 and leaves no state.
        filter = prototype;
        EXPECT_EQ(filter.processSample(std::numeric_limits<double>::denorm_min()), 0.0);
        EXPECT_EQ(filter.processSample(0.0), 0.0);
    }
}
