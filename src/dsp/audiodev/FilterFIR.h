#pragma once

#include "dsp/audiodev/Convolution.h"
#include "dsp/audiodev/FilterIIR.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace AudioDev
{
namespace FilterFIR
{
// A stereo FIR filter of IrLength taps run by two fast convolvers (one per
// channel, both with the same response). Derived classes design the response.
template<int IrLength, int SmoothingMs>
class FirFilterStereo
{
public:
    using Convolver = Convolution::ConvolverFFTSmooth<IrLength, SmoothingMs>;

    // Delay of the block convolution alone.
    static constexpr int convolutionLatency = IrLength;

    virtual ~FirFilterStereo() = default;

    // Adopts the host sample rate and designs the response for it.
    void prepare(double sampleRate)
    {
        for (auto& convolver : convolvers)
            convolver.prepare(sampleRate);
        initFilter(sampleRate);
    }

    // channel 0 or 1.
    double processSample(int channel, double sample) noexcept
    {
        convolvers[static_cast<size_t>(channel)].process(sample);
        return sample;
    }

    // A run of samples of channel 0 or 1, in place.
    void process(int channel, double* samples, int numSamples) noexcept
    {
        convolvers[static_cast<size_t>(channel)].process(samples, numSamples);
    }

    // Hands the current response to both convolvers; they glide to it.
    void loadIR() noexcept
    {
        for (auto& convolver : convolvers)
            convolver.loadImpulseResponse(impulseResponse.data());
    }

    // Both convolvers start afresh on the loaded response (empty frames, no glide).
    void reset() noexcept
    {
        for (auto& convolver : convolvers)
            convolver.reset();
    }

    const std::array<double, static_cast<size_t>(IrLength)>& getImpulseResponse() const noexcept
    {
        return impulseResponse;
    }

protected:
    virtual void initFilter(double sampleRate) = 0;
    virtual void generateIR(double* ir, int length) = 0;

    std::array<double, static_cast<size_t>(IrLength)> impulseResponse{};
    std::array<Convolver, 2> convolvers;
};

// Narrow linear-phase peak: the autocorrelation of a cookbook peaking section's
// impulse response (first IrLength / 2 samples), Hann-windowed. It has the
// section's magnitude response squared (a peak of g dB becomes 2g dB) and a delay
// of IrLength / 2 - 1 samples on top of the convolution's IrLength.
template<int IrLength, int SmoothingMs>
class LinearPhasePeakStereo : public FirFilterStereo<IrLength, SmoothingMs>
{
public:
    static constexpr int sectionLength = IrLength / 2;
    static constexpr int linearPhaseDelay = sectionLength - 1;
    static constexpr int totalLatency = IrLength + linearPhaseDelay;

    // A flat section (1 kHz, Q 0.5, 0 dB at 44100 Hz), its response loaded.
    LinearPhasePeakStereo()
    {
        for (int n = 0; n < IrLength; ++n)
            window[static_cast<size_t>(n)] = 0.5 * (1.0 - std::cos(2.0 * 3.14159265358979323846 * n / (IrLength - 1)));
        rebuildIR();
    }

    // Each setter redesigns the section and loads the new response; the running
    // signal glides to it. They run on the audio thread without allocating.
    void setFrequency(double hz) noexcept
    {
        section.setFrequency(hz);
        rebuildIR();
    }

    void setGain(double dB) noexcept
    {
        section.setGain(dB);
        rebuildIR();
    }

    void setQuality(double q) noexcept
    {
        section.setQuality(q);
        rebuildIR();
    }

    void rebuildIR() noexcept
    {
        auto& ir = this->impulseResponse;
        ir.fill(0.0);
        ir[0] = 1.0;
        generateIR(ir.data(), IrLength);
        for (size_t n = 0; n < ir.size(); ++n)
            ir[n] *= window[n];
        this->loadIR();
    }

    const FilterIIR::BiquadRBJ& getSection() const noexcept { return section; }

protected:
    void initFilter(double sampleRate) override
    {
        section.prepare(sampleRate);
        rebuildIR();
    }

    // Writes taps 0..IrLength-2; the last tap keeps what the caller put there.
    void generateIR(double* ir, int /*length*/) override
    {
        auto filter = section;
        filter.reset();
        for (int n = 0; n < sectionLength; ++n)
            sectionResponse[static_cast<size_t>(n)] = filter.processSample(n == 0 ? 1.0 : 0.0);

        // Autocorrelation of the section's response, centred on tap sectionLength - 1.
        for (int m = 0; m < IrLength - 1; ++m)
        {
            const int first = std::max(0, m - linearPhaseDelay);
            const int last = std::min(linearPhaseDelay, m);
            double sum = 0.0;
            for (int j = first; j <= last; ++j)
                sum += sectionResponse[static_cast<size_t>(m - j)] *
                       sectionResponse[static_cast<size_t>(linearPhaseDelay - j)];
            ir[m] = sum;
        }
    }

private:
    std::array<double, static_cast<size_t>(IrLength)> window{};
    std::array<double, static_cast<size_t>(sectionLength)> sectionResponse{};
    FilterIIR::BiquadRBJ section;
};
} // namespace FilterFIR
} // namespace AudioDev
