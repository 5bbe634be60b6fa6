#include "dsp/modules/Squeal.h"

#include "dsp/audiodev/FFT.h"
#include "support/AllocationCounter.h"
#include "support/FrequencyResponse.h"
#include "support/ModuleRunner.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
// Welch estimate of a signal's power spectrum: Hann-windowed segments of
// 2^log2Size samples, half overlapping, |X[k]|^2 averaged and divided by the
// window's energy, so that white noise of variance s^2 reads s^2 in every bin.
class PowerSpectrum
{
public:
    PowerSpectrum(const double* signal, int numSamples, double sampleRate, int log2Size = 12)
        : fft(log2Size, false)
        , size(fft.getSize())
        , binWidth(sampleRate / size)
        , power(static_cast<size_t>(size / 2 + 1), 0.0)
    {
        std::vector<double> window(static_cast<size_t>(size)), re(window.size()), im(window.size());
        double windowEnergy = 0.0;
        for (int n = 0; n < size; ++n)
        {
            window[static_cast<size_t>(n)] = 0.5 - 0.5 * std::cos(test::twoPi * n / size);
            windowEnergy += window[static_cast<size_t>(n)] * window[static_cast<size_t>(n)];
        }

        int segments = 0;
        for (int start = 0; start + size <= numSamples; start += size / 2, ++segments)
        {
            for (int n = 0; n < size; ++n)
                re[static_cast<size_t>(n)] = signal[start + n] * window[static_cast<size_t>(n)];
            fft.process(re.data(), im.data(), AudioDev::FFT::Direction::forward);
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += re[k] * re[k] + im[k] * im[k];
        }

        for (auto& p : power)
            p /= windowEnergy * segments;
    }

    double at(double frequency) const { return power[bin(frequency)]; }

    // Summed power of the bins from low to high.
    double inBand(double low, double high) const
    {
        double sum = 0.0;
        for (auto k = bin(low); k <= bin(high); ++k)
            sum += power[k];
        return sum;
    }

    std::vector<double> binsFrom(double low, double high) const
    {
        std::vector<double> frequencies;
        for (auto k = bin(low); k <= bin(high); ++k)
            frequencies.push_back(static_cast<double>(k) * binWidth);
        return frequencies;
    }

    // Power-weighted mean of log2 frequency between low and high.
    double centreOctave(double low, double high) const
    {
        double weighted = 0.0, total = 0.0;
        for (auto k = std::max<size_t>(1, bin(low)); k <= bin(high); ++k)
        {
            weighted += power[k] * std::log2(static_cast<double>(k) * binWidth);
            total += power[k];
        }
        return weighted / total;
    }

private:
    size_t bin(double frequency) const { return static_cast<size_t>(std::lround(frequency / binWidth)); }

    AudioDev::FFT::RealTransform fft;
    int size;
    double binWidth;
    std::vector<double> power;
};

const double noiseVariance = 1.0 / 3.0;

// Every module in these tests draws this fixed noise, so each measure below is
// the same in every run.
constexpr std::uint64_t noiseSeed = 1;

class SquealTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
    juce::dsp::ProcessSpec spec() const { return test::stereoSpec(sampleRate(), blockSize()); }
    int samplesFor(double seconds) const { return static_cast<int>(seconds * sampleRate()); }

    // Sum over `frequencies` of the band's power gain over the noise: the
    // linear-phase peak's response minus the delayed noise it is cancelled
    // against, squared.
    double designedBandPower(double centre, const std::vector<double>& frequencies) const
    {
        auto filter = std::make_unique<Squeal::PeakFilter>();
        filter->prepare(sampleRate());
        filter->setFrequency(centre);
        filter->setGain(Squeal::peakGainDb);
        filter->setQuality(Squeal::peakQuality);
        const std::vector<double> ir(filter->getImpulseResponse().begin(), filter->getImpulseResponse().end());

        double sum = 0.0;
        for (const auto f : frequencies)
            sum += std::pow(std::abs(test::responseAt(ir, f, sampleRate())) - 1.0, 2.0);
        return sum;
    }

    // The module is large; keep it off the stack.
    static std::unique_ptr<Squeal> makeSeeded()
    {
        auto squeal = std::make_unique<Squeal>();
        squeal->seedNoise(noiseSeed);
        return squeal;
    }

    std::unique_ptr<Squeal> makeSettled(float amount, double speed = 0.0, bool sidechainOpen = false,
                                        float modulation = 0.0f) const
    {
        auto squeal = makeSeeded();
        squeal->setSpeed(speed);
        test::prepareSettled(*squeal, spec(), amount, 1.0f, sidechainOpen, modulation);
        return squeal;
    }

    // What the module adds to `seconds` of silence, left channel first.
    juce::AudioBuffer<double> run(Squeal& squeal, double seconds, float modulation = 0.0f, int numChannels = 2) const
    {
        auto audio = test::makeSilence(samplesFor(seconds), numChannels);
        test::runModule(squeal, audio, blockSize(), modulation);
        EXPECT_TRUE(test::isCleanSignal(audio));
        return audio;
    }

    PowerSpectrum spectrumOf(const juce::AudioBuffer<double>& audio, int channel, int start = 0,
                             int log2Size = 12) const
    {
        return {audio.getReadPointer(channel) + start, audio.getNumSamples() - start, sampleRate(), log2Size};
    }
};

TEST_P(SquealTest, BandCentresOnTheSpeedFrequencyAndCancelsElsewhere)
{
    // 5 kHz at the tape's own speed, an octave higher or lower for each step of speed.
    const std::pair<double, double> speedsAndCentres[] = {
        {0.0, 5000.0}, {1.0, 10000.0}, {-1.0, 2500.0}, {0.5, 7071.07}};
    for (const auto& [speed, centre] : speedsAndCentres)
    {
        SCOPED_TRACE(centre);

        auto squeal = makeSettled(1.0f, speed);
        const auto band = run(*squeal, 3.0);

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto spectrum = spectrumOf(band, channel);
            EXPECT_NEAR(spectrum.centreOctave(centre / 2.0, centre * 2.0), std::log2(centre), 0.02);

            // Around the centre: the noise times 0.25 x (|H|^2 - 1), with |H|^2
            // the designed response (a little below the ideal 12 dB where the
            // section rings longer than the response holds). The band holds few
            // independent bins: over other noise the measure spreads with a
            // standard deviation of 0.1 to 0.2 dB and rare runs reach 0.8 dB.
            // This seed's noise lies 0.49 dB off at most (2.5 kHz at 96 kHz),
            // in every run, while a wrong gain or width is off by several dB.
            const double low = centre * std::exp2(-1.0 / 6.0), high = centre * std::exp2(1.0 / 6.0);
            const double expectedInBand =
                0.0625 * noiseVariance * designedBandPower(centre, spectrum.binsFrom(low, high));
            EXPECT_NEAR(test::toDecibels(spectrum.inBand(low, high) / expectedInBand) / 2.0, 0.0, 0.6);

            // An octave away the band is gone, far away the noise cancels
            // (relative to the ideal band's power at its centre).
            const double nominalAtCentre = 0.0625 * noiseVariance * std::pow(std::pow(10.0, 12.0 / 20.0) - 1.0, 2.0);
            EXPECT_LT(spectrum.at(centre / 2.0), nominalAtCentre * 1e-3);
            EXPECT_LT(spectrum.at(std::min(centre * 2.0, 0.45 * sampleRate())), nominalAtCentre * 1e-3);
            EXPECT_LT(spectrum.at(100.0), nominalAtCentre * 1e-6);
        }
    }
}

TEST_P(SquealTest, LevelIsTheSquareOfHalfTheAmount)
{
    // The level at amount 1 (a quarter) is measured with the band's centre
    // above. Half the amount, set or as the side-chain's per-sample amount,
    // gives a quarter of that.
    struct Case
    {
        const char* name;
        float amount;
        bool sidechainOpen;
        float modulation;
        double level;
    };
    const Case cases[] = {{"amount 1", 1.0f, false, 0.0f, 0.25},
                          {"amount 0.5", 0.5f, false, 0.0f, 0.0625},
                          {"side-chain 0.5", 0.0f, true, 0.5f, 0.0625}};

    std::vector<double> bandRms;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto squeal = makeSettled(c.amount, 0.0, c.sidechainOpen, c.modulation);
        const auto band = run(*squeal, 2.0, c.modulation);
        double sumOfSquares = 0.0;
        for (int channel = 0; channel < 2; ++channel)
            sumOfSquares += std::pow(test::rms(band.getReadPointer(channel), band.getNumSamples()), 2.0);
        bandRms.push_back(std::sqrt(sumOfSquares / 2.0) / c.level);
    }

    // Scaled back by its level, every case carries the same band: the same
    // seeded noise through the same filter.
    for (size_t i = 1; i < bandRms.size(); ++i)
        EXPECT_NEAR(bandRms[i] / bandRms[0], 1.0, 1e-9) << cases[i].name;
}

TEST_P(SquealTest, SpeedChangeGlidesTheBandOverAbout125ms)
{
    // The change lands on a frame boundary of the convolution, so that each
    // window below holds the output of exactly one frame.
    auto squeal = makeSettled(1.0f);
    const int settled = 2 * test::moduleRampSteps(sampleRate());
    const int frame = Squeal::PeakFilter::convolutionLatency;
    test::settle(*squeal, (frame - settled % frame) % frame, blockSize());
    squeal->setSpeed(1.0);
    const auto band = run(*squeal, 0.4);

    // Power at the old and the new centre, per frame.
    const auto octaveBand = [](const PowerSpectrum& spectrum, double centre)
    { return spectrum.inBand(centre * std::exp2(-1.0 / 12.0), centre * std::exp2(1.0 / 12.0)); };
    std::vector<double> atOld, atNew;
    for (int start = 0; start + frame <= band.getNumSamples(); start += frame)
    {
        atOld.push_back(0.0);
        atNew.push_back(0.0);
        for (int channel = 0; channel < 2; ++channel)
        {
            const PowerSpectrum spectrum(band.getReadPointer(channel) + start, frame, sampleRate(), 10);
            atOld.back() += octaveBand(spectrum, 5000.0);
            atNew.back() += octaveBand(spectrum, 10000.0);
        }
    }
    const auto oldShare = [&](size_t first, size_t last)
    {
        double old = 0.0, total = 0.0;
        for (auto i = first; i <= last; ++i)
        {
            old += atOld[i];
            total += atOld[i] + atNew[i];
        }
        return old / total;
    };

    // The frame in flight still carries the old band alone.
    EXPECT_GT(oldShare(0, 0), 0.9);
    // Frame 1 adds the tail of frame 0 and would hold the old band even after a
    // sudden switch; frames 2 and 3 hold it only while the response glides.
    EXPECT_GT(oldShare(2, 3), 0.005);
    // From 200 ms on, the band sits at the new centre only.
    const auto frameSeconds = frame / sampleRate();
    for (auto i = static_cast<size_t>(std::ceil(0.2 / frameSeconds)); i < atOld.size(); ++i)
        EXPECT_LT(oldShare(i, i), 0.02) << "frame " << i;
}

TEST_P(SquealTest, StartsCancellingAtOnceAfterPreparation)
{
    // Switched on right after preparation (and again after a second
    // preparation with the filter full of old noise), the module may only ever
    // add its narrow band, never the broadband noise a gliding or stale filter
    // would leave uncancelled.
    auto squeal = makeSeeded();
    squeal->setSidechainActive(false);
    squeal->setSidechainEnabled(false);
    squeal->setMix(1.0f);
    squeal->setGlobalMix(1.0f);

    for (int preparation = 0; preparation < 2; ++preparation)
    {
        SCOPED_TRACE(preparation);
        squeal->prepare(spec());
        squeal->setEnabled(1.0f);
        const auto band = run(*squeal, 1.0);

        // From the moment the noise leaves the filter's delay, everything
        // outside the band cancels; uncancelled noise would fill 300..2500 Hz
        // at a power close to the band's own.
        const int window = 2048;
        for (int start = Squeal::PeakFilter::totalLatency; start + window <= samplesFor(0.5); start += window)
        {
            const PowerSpectrum spectrum(band.getReadPointer(0) + start, window, sampleRate(), 11);
            const double inBand = spectrum.inBand(5000.0 * std::exp2(-1.0 / 6.0), 5000.0 * std::exp2(1.0 / 6.0));
            ASSERT_LT(spectrum.inBand(300.0, 2500.0), 1e-3 * inBand) << "at sample " << start;
        }

        // Before that: silence, with the filter and the delay line both empty.
        EXPECT_EQ(test::peak(band.getReadPointer(0), Squeal::PeakFilter::convolutionLatency), 0.0);
    }
}

TEST_P(SquealTest, SeededNoiseGivesTheSameBandInEveryRun)
{
    auto first = makeSettled(1.0f);
    auto second = makeSettled(1.0f);
    const auto firstBand = run(*first, 0.25);
    EXPECT_TRUE(test::isBitIdentical(firstBand, run(*second, 0.25)));

    // Each channel draws a sequence of its own.
    EXPECT_FALSE(
        test::isBitIdentical(firstBand.getReadPointer(0), firstBand.getReadPointer(1), firstBand.getNumSamples()));
}

TEST_P(SquealTest, MonoBlockGetsTheBandAndWiderBlocksPassUnchanged)
{
    auto mono = makeSettled(1.0f);
    const auto monoBand = run(*mono, 1.0, 0.0f, 1);
    const auto spectrum = spectrumOf(monoBand, 0);
    EXPECT_NEAR(spectrum.centreOctave(2500.0, 10000.0), std::log2(5000.0), 0.02);

    auto wide = makeSettled(1.0f);
    const auto wideBand = run(*wide, 0.25, 0.0f, 3);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(test::peak(wideBand.getReadPointer(channel), wideBand.getNumSamples()), 0.0);
}

TEST_P(SquealTest, RestingModuleLeavesTheBlockBitIdentical)
{
    for (const auto& setting : test::restingSettings)
        EXPECT_TRUE(test::passesNoiseUntouchedAtRest(*makeSeeded(), spec(), setting)) << setting.name;
}

TEST_P(SquealTest, ProcessingAndSpeedChangesNeverAllocate)
{
    auto squeal = makeSettled(0.7f, 0.0, true, 0.2f);
    auto audio = test::makeSilence(8 * blockSize());
    juce::AudioBuffer<float> modulation(2, blockSize());
    modulation.clear();

    test::AllocationCounter counter;
    int blockIndex = 0;
    test::processInBlocks(
        audio, blockSize(),
        [&](juce::dsp::AudioBlock<double>& block)
        {
            squeal->setSpeed(0.1 * blockIndex++ - 0.4);
            squeal->process(block, juce::dsp::AudioBlock<float>(modulation).getSubBlock(0, block.getNumSamples()));
        });
    EXPECT_EQ(counter.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlockSizes, SquealTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()), ::testing::Values(64, 512)));

// Hosts run at 8 to 16 kHz too (voice, telephony, games), where the speed's
// centre (5 kHz x 2^speed) may lie beyond Nyquist: the band then sits just
// below it, at the level its design gives there, instead of running away.
class SquealBeyondNyquistTest : public SquealTest
{
};

TEST_P(SquealBeyondNyquistTest, BandIsHeldJustBelowNyquist)
{
    const double held = 0.49 * sampleRate();
    const std::pair<double, double> speedsAndCentres[] = {{0.0, 5000.0}, {0.75, 8409.0}, {1.0, 10000.0}};
    for (const auto& [speed, centre] : speedsAndCentres)
    {
        if (centre < held)
            continue;
        SCOPED_TRACE(speed);

        auto squeal = makeSettled(1.0f, speed);
        const auto band = run(*squeal, 1.0);

        for (int channel = 0; channel < 2; ++channel)
        {
            // The band peaks at |H|^2 - 1 (about 3) times the level (0.25) times
            // noise within +-1; run away, it reached +92 dBFS.
            EXPECT_LT(test::peak(band.getReadPointer(channel), band.getNumSamples()), 1.0);

            const auto spectrum = spectrumOf(band, channel, 0, 10);
            EXPECT_NEAR(spectrum.centreOctave(held / 2.0, sampleRate() / 2.0), std::log2(held), 0.01);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LowRates, SquealBeyondNyquistTest,
                         ::testing::Combine(::testing::Values(8000.0, 11025.0, 16000.0), ::testing::Values(512)));
} // namespace
