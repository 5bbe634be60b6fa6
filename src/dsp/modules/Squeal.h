#pragma once

#include "dsp/afw/WholeSampleDelay.h"
#include "dsp/audiodev/FilterFIR.h"
#include "dsp/audiodev/Noise.h"
#include "dsp/modules/AddedNoiseModule.h"

#include <array>
#include <cstdint>

// The whistle of a worn tape path: a narrow band of noise around a centre
// frequency that follows the tape speed. White noise runs through a
// linear-phase peak (+12 dB, a twelfth of an octave wide) and the same noise,
// delayed to line up with the filter, is subtracted, so only what the peak
// raises is left: |H|^2 - 1, about 2.98 at the centre and nearly nothing away
// from it. The band is added to the signal at (amount / 2)^2. Blocks of more
// than two channels pass untouched.
class Squeal : public AddedNoiseModule
{
public:
    using PeakFilter = AudioDev::FilterFIR::LinearPhasePeakStereo<1024, 250>;

    static constexpr double baseCentreFrequency = 5000.0;
    static constexpr double peakGainDb = 6.0;
    static constexpr double peakQuality = 12.0;

    // Filter set up at the base centre frequency, standing on its response.
    Squeal();

    // Moves the band to centreFrequencyForSpeed(speed), held just below Nyquist
    // where the sample rate cannot carry it: at the next of the fixed points the
    // band follows the speed at (every `followSeconds` of samples rendered, and
    // at the preparation) the section and the impulse response are designed
    // again and loaded, and the running band glides there over about 125 ms.
    // Audio thread; allocates nothing and its lock is never contended.
    void setSpeed(double speed) noexcept;

    static constexpr double followSeconds = 0.04;

    // Puts both channels' noise on fixed sequences of their own, the same in
    // every run, instead of the clock-seeded ones each module starts with.
    void seedNoise(std::uint64_t seed) noexcept;

    // 5000 x 2^speed Hz.
    static double centreFrequencyForSpeed(double speed) noexcept;

    // (a / 2)^2, rounded to single precision.
    static double levelForAmount(float amount) noexcept;

private:
    // The unscaled band: filtered noise minus delayed noise.
    void renderNoise(juce::AudioBuffer<double>& bandBuffer, int numChannels, int numSamples) noexcept override;
    void prepareNoise(const juce::dsp::ProcessSpec& spec) override;
    void renderBand(juce::AudioBuffer<double>& bandBuffer, int numChannels, int start, int numSamples) noexcept;
    // Designs the band for the speed last asked for, if it is not yet.
    void followSpeed() noexcept;

    // The raw noise, later delayed in place.
    juce::AudioBuffer<double> noiseBuffer;
    std::array<AudioDev::Noise::White, maximumChannels> noise;
    PeakFilter peakFilter;
    // The filter's whole delay: block convolution plus the centre of its response.
    afw::dsp::WholeSampleDelay noiseDelay{PeakFilter::totalLatency};
    double wantedFrequency = baseCentreFrequency;
    bool followPending = false;
    // Samples rendered since the preparation, and how far apart the band may move.
    std::int64_t rendered = 0;
    int followSpacing = 1;
};
