#pragma once

#include "dsp/audiodev/FFT.h"
#include "dsp/audiodev/Smoothing.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace AudioDev
{
namespace Convolution
{
// Sample-by-sample block convolution with one frame of latency. Input is gathered
// into frames of FrameSize / 2 samples followed by as many zeros; doEffect turns a
// full frame into its linear convolution (times 2), and the output adds the start
// of the newest convolved frame to the tail of the one before.
template<int FrameSize>
class OverlapSave
{
public:
    static constexpr int hopSize = FrameSize / 2;

    OverlapSave() = default;
    virtual ~OverlapSave() = default;
    OverlapSave(const OverlapSave&) = delete;
    OverlapSave& operator=(const OverlapSave&) = delete;

    // Replaces the sample by the convolution output hopSize samples earlier.
    void process(double& sample) noexcept { process(&sample, 1); }

    // The same for a run of samples, a stretch up to the end of the frame at a
    // time.
    void process(double* samples, int numSamples) noexcept
    {
        for (int done = 0; done < numSamples;)
        {
            auto& current = frames[static_cast<size_t>(frameIndex)];
            const auto& previous = frames[static_cast<size_t>(1 - frameIndex)];
            const auto stretch = std::min(numSamples - done, hopSize - position);

            exchange(samples + done, current.data() + position, previous.data() + position, stretch);

            done += stretch;
            position += stretch;
            if (position == hopSize)
            {
                position = 0;
                doEffect(current.data());
                frameIndex = 1 - frameIndex;
            }
        }
    }

protected:
    // Forgets the signal: both frames empty, the next sample starts a frame.
    void clearFrames() noexcept
    {
        position = 0;
        frameIndex = 0;
        for (auto& frame : frames)
            frame.fill(0.0);
    }

    // Convolves one frame of FrameSize samples in place.
    virtual void doEffect(double* frame) noexcept = 0;

private:
    // Each sample goes into the first half of the current frame and comes out
    // as the tail of the previous frame plus the head of the current one's
    // second half, whose slot is then cleared for the zero padding.
    static void exchange(double* __restrict samples, double* __restrict current, const double* __restrict previous,
                         int count) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const double out = 0.5 * (previous[j] + current[j + hopSize]);
            current[j] = samples[j];
            current[j + hopSize] = 0.0;
            samples[j] = out;
        }
    }

    int position = 0;
    int frameIndex = 0;
    std::array<std::array<double, static_cast<size_t>(FrameSize)>, 2> frames{};
};

// One-pole smoothing of a whole spectrum, one step per convolved frame.
//
// Once a step changes no value, every further step towards the same target
// with the same coefficient would leave the same values again: the smoother
// rests until the target or the coefficient moves (retarget(), prepare()).
template<int NumBins>
class SpectrumSmoother
{
public:
    SpectrumSmoother(double smoothingTimeMs, double framesPerSecond)
        : timeMs(smoothingTimeMs)
    {
        prepare(framesPerSecond);
    }

    void prepare(double framesPerSecond) noexcept
    {
        frameRate = framesPerSecond;
        coefficient = Smoothing::onePoleCoefficient(timeMs, frameRate);
        resting = false;
    }

    // The target the steps go to has changed.
    void retarget() noexcept { resting = false; }

    // Moves the smoothed spectrum one step towards the target.
    void step(const double* target) noexcept
    {
        if (resting)
            return;
        bool moved = false;
        for (size_t k = 0; k < smoothed.size(); ++k)
        {
            const double before = smoothed[k];
            const double after = before + (target[k] - before) * coefficient;
            smoothed[k] = after;
            moved |= after != before;
        }
        resting = !moved;
    }

    // Stands on the target at once, without gliding.
    void jumpTo(const double* target) noexcept
    {
        std::copy(target, target + NumBins, smoothed.begin());
        resting = false;
    }

    const double* data() const noexcept { return smoothed.data(); }
    double getCoefficient() const noexcept { return coefficient; }

private:
    std::array<double, static_cast<size_t>(NumBins)> smoothed{};
    double frameRate = 0.0;
    double timeMs;
    double coefficient = 1.0;
    bool resting = false;
};

// Fast convolution with an impulse response of up to IrLength taps. A newly
// loaded response is not switched in: the spectrum the signal is multiplied with
// glides to it. The smoothers are set up for one step per frame of 2 x IrLength
// samples but step once per hop of IrLength, so 99 % of a change is covered in
// half of SmoothingMs (125 ms for 250).
//
// The loaded spectrum is guarded by a mutex of its own. Loading and convolving
// both run on the audio thread in this product, so the lock is never contended.
template<int IrLength, int SmoothingMs>
class ConvolverFFTSmooth : public OverlapSave<2 * IrLength>
{
public:
    static constexpr int frameSize = 2 * IrLength;
    static constexpr int numBins = IrLength + 1; // bins 0..N/2 of the real transform

    ConvolverFFTSmooth() = default;

    // Adopts the host sample rate: the spectrum takes one smoothing step per frame.
    void prepare(double sampleRate) noexcept
    {
        const double framesPerSecond = sampleRate * (1.0 / frameSize);
        smoothedRe.prepare(framesPerSecond);
        smoothedIm.prepare(framesPerSecond);
    }

    // Sets the response the convolver glides to. `ir` holds IrLength taps.
    void loadImpulseResponse(const double* ir) noexcept
    {
        std::lock_guard<std::mutex> lock(irLock);
        std::copy(ir, ir + IrLength, loadRe.begin());
        std::fill(loadRe.begin() + IrLength, loadRe.end(), 0.0);
        // With the 2 / N of the scaled transform, the N of the inverse and the 1/2
        // of the output stage cancel: the path has unity gain.
        fftScaled.forwardOfPaddedSignal(loadRe.data(), loadIm.data());
        std::copy(loadRe.begin(), loadRe.begin() + numBins, targetRe.begin());
        std::copy(loadIm.begin(), loadIm.begin() + numBins, targetIm.begin());
        smoothedRe.retarget();
        smoothedIm.retarget();
    }

    // Starts afresh on the loaded response: empty frames, and the spectrum the
    // signal is multiplied with stands on the loaded one instead of gliding
    // there from wherever it was (from silence, after construction).
    void reset() noexcept
    {
        std::lock_guard<std::mutex> lock(irLock);
        this->clearFrames();
        smoothedRe.jumpTo(targetRe.data());
        smoothedIm.jumpTo(targetIm.data());
    }

    double getSmoothingCoefficient() const noexcept { return smoothedRe.getCoefficient(); }

protected:
    void doEffect(double* frame) noexcept override
    {
        std::lock_guard<std::mutex> lock(irLock);
        smoothedRe.step(targetRe.data());
        smoothedIm.step(targetIm.data());

        // The frame's second half is the zero padding, and only bins 0..N/2
        // are multiplied and read back by the inverse.
        fft.forwardOfPaddedSignal(frame, spectrumIm.data());
        const double* hRe = smoothedRe.data();
        const double* hIm = smoothedIm.data();
        for (int k = 0; k < numBins; ++k)
        {
            const double xRe = frame[k], xIm = spectrumIm[static_cast<size_t>(k)];
            frame[k] = xRe * hRe[k] - xIm * hIm[k];
            spectrumIm[static_cast<size_t>(k)] = xRe * hIm[k] + xIm * hRe[k];
        }
        fft.process(frame, spectrumIm.data(), FFT::Direction::inverse);
    }

private:
    std::array<double, static_cast<size_t>(frameSize)> spectrumIm{};
    std::array<double, static_cast<size_t>(frameSize)> loadRe{}, loadIm{};
    std::array<double, static_cast<size_t>(numBins)> targetRe{}, targetIm{};
    std::mutex irLock;
    FFT::FFTReal<frameSize, false> fft;
    FFT::FFTReal<frameSize, true> fftScaled;
    // Until prepared, a 44.1 kHz host is assumed.
    SpectrumSmoother<numBins> smoothedRe{static_cast<double>(SmoothingMs), 44100.0 / frameSize};
    SpectrumSmoother<numBins> smoothedIm{static_cast<double>(SmoothingMs), 44100.0 / frameSize};
};
} // namespace Convolution
} // namespace AudioDev
