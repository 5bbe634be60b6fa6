#include "dsp/audiodev/FilterFIR.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using PeakFilter = AudioDev::FilterFIR::LinearPhasePeakStereo<1024, 250>;

// The convolvers' spectra start at zero and glide to the response; this many
// samples let them settle at every tested rate.
int settleSamples(double sampleRate)
{
    return static_cast<int>(2.5 * sampleRate);
}

std::unique_ptr<PeakFilter> makeSqueal(double sampleRate)
{
    auto filter = std::make_unique<PeakFilter>();
    filter->setFrequency(5000.0);
    filter->setGain(6.0);
    filter->setQuality(12.0);
    filter->prepare(sampleRate);
    return filter;
}

void run(PeakFilter& filter, std::vector<double>& left, std::vector<double>& right)
{
    for (size_t n = 0; n < left.size(); ++n)
    {
        left[n] = filter.processSample(0, left[n]);
        right[n] = filter.processSample(1, right[n]);
    }
}

// Settled gain (dB) of the filter at `frequency`, on both channels.
std::pair<double, double> settledGainDb(PeakFilter& filter, double frequency, double sampleRate)
{
    const int settle = settleSamples(sampleRate);
    const int measure = 16384;
    auto left = test::makeSine<double>(frequency, sampleRate, settle + measure);
    auto right = left;
    run(filter, left, right);
    const auto gainOf = [&](const std::vector<double>& x)
    { return test::toDecibels(test::magnitudeAt(x.data() + settle, measure, frequency, sampleRate)); };
    return {gainOf(left), gainOf(right)};
}
} // namespace

TEST(LinearPhasePeak, FlatSectionIsAWindowedImpulseAtItsCentre)
{
    PeakFilter filter; // flat by default
    const auto& ir = filter.getImpulseResponse();
    const double centreWindow = 0.5 * (1.0 - std::cos(test::twoPi * 511.0 / 1023.0));
    for (size_t n = 0; n < ir.size(); ++n)
        ASSERT_EQ(ir[n], n == 511 ? centreWindow : 0.0) << n;
    EXPECT_EQ(PeakFilter::totalLatency, 1535);
}

TEST(LinearPhasePeak, FlatSectionDelaysTheSignalByItsTotalLatency)
{
    for (const double sampleRate : test::testSampleRates())
    {
        auto filter = std::make_unique<PeakFilter>();
        filter->prepare(sampleRate);
        const int settle = settleSamples(sampleRate);
        const auto input = test::makeNoise<double>(settle + 8192, 31);
        auto left = input, right = input;
        run(*filter, left, right);
        for (int n = settle; n < settle + 8192; ++n)
        {
            const double expected = input[static_cast<size_t>(n - PeakFilter::totalLatency)];
            ASSERT_NEAR(left[static_cast<size_t>(n)], expected, 1e-5) << sampleRate << " n " << n;
            ASSERT_NEAR(right[static_cast<size_t>(n)], expected, 1e-5) << sampleRate << " n " << n;
        }
    }
}

TEST(LinearPhasePeak, SquaresTheSectionsPeak)
{
    for (const double sampleRate : test::testSampleRates())
    {
        // A 6 dB section becomes a peak of nearly 12 dB at its centre (the section's
        // response is cut at 512 samples, which costs more at higher rates) and
        // leaves distant frequencies alone.
        struct Probe
        {
            double frequency, minDb, maxDb;
        };
        for (const auto& probe : {Probe{5000.0, 10.0, 12.1}, Probe{100.0, -0.05, 0.05}, Probe{1000.0, -0.1, 0.3},
                                  Probe{15000.0, -0.1, 0.3}})
        {
            auto filter = makeSqueal(sampleRate);
            const auto [left, right] = settledGainDb(*filter, probe.frequency, sampleRate);
            EXPECT_GE(left, probe.minDb) << probe.frequency << " Hz at " << sampleRate;
            EXPECT_LE(left, probe.maxDb) << probe.frequency << " Hz at " << sampleRate;
            EXPECT_NEAR(right, left, 1e-9);
        }
    }
}

TEST(LinearPhasePeak, ResponseIsSymmetricAboutItsCentre)
{
    auto filter = makeSqueal(48000.0);
    const auto& ir = filter->getImpulseResponse();
    const double centre = ir[511];
    EXPECT_GT(centre, 0.0);
    for (int k = 1; k < 511; ++k)
        ASSERT_NEAR(ir[static_cast<size_t>(511 - k)], ir[static_cast<size_t>(511 + k)], 1e-3 * centre) << k;
}

TEST(LinearPhasePeak, CentreChangeGlidesInsteadOfSwitching)
{
    const double sampleRate = 44100.0;
    auto filter = makeSqueal(sampleRate);
    const double probe = 10000.0;
    const int settle = settleSamples(sampleRate);
    auto left = test::makeSine<double>(probe, sampleRate, settle + 40 * 1024);
    for (int n = 0; n < settle; ++n)
        left[static_cast<size_t>(n)] = filter->processSample(0, left[static_cast<size_t>(n)]);
    filter->setFrequency(10000.0); // speed +1
    EXPECT_EQ(filter->getSection().getFrequency(), 10000.0);
    for (size_t n = static_cast<size_t>(settle); n < left.size(); ++n)
        left[n] = filter->processSample(0, left[n]);

    // Level of the probe in each hop after the change.
    std::vector<double> levels;
    for (int frame = 0; frame < 40; ++frame)
        levels.push_back(test::magnitudeAt(left.data() + settle + frame * 1024, 1024, probe, sampleRate));
    const double before = levels.front();
    const double after = levels.back();
    // An octave above the old centre the peak's skirt adds about half a dB.
    EXPECT_NEAR(test::toDecibels(before), 0.5, 0.3);
    EXPECT_NEAR(test::toDecibels(after), 11.5, 0.5);

    // No hop takes more than the first smoothing step (58 % at 44100 Hz) of the
    // change, and 99 % of it is done after about 125 ms.
    for (size_t f = 1; f < levels.size(); ++f)
        EXPECT_LT(levels[f] - levels[f - 1], 0.62 * (after - before)) << f;
    const int hopsFor125Ms = static_cast<int>(std::ceil(0.125 * sampleRate / 1024)) + 2;
    EXPECT_NEAR(levels[static_cast<size_t>(hopsFor125Ms)], after, 0.02 * (after - before));
    EXPECT_TRUE(test::isCleanSignal(left.data(), static_cast<int>(left.size())));
}

TEST(LinearPhasePeak, RebuildAndProcessingDoNotAllocate)
{
    auto filter = makeSqueal(48000.0);
    test::AllocationCounter allocations;
    filter->setFrequency(2500.0);
    for (int n = 0; n < 4096; ++n)
    {
        filter->processSample(0, 0.1);
        filter->processSample(1, -0.1);
    }
    EXPECT_EQ(allocations.count(), 0u);
}
