#pragma once

#include "dsp/audiodev/FFT.h"
#include "plugin/AnalyserInterface.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quorin
{
// Hands complete frames from one writer thread to one reader thread through three
// slots: the writer fills its own slot and swaps it with the shared one, the
// reader swaps its slot with the shared one whenever a newer frame waits there.
// Neither side locks or waits, and neither ever touches the slot the other holds,
// so the reader only ever sees whole frames.
template<typename Frame>
class FrameExchange
{
public:
    // Writer side: the slot to fill, then publish() to hand it over.
    Frame& frameToWrite() noexcept { return frames[static_cast<size_t>(writeSlot)]; }

    void publish() noexcept
    {
        writeSlot = sharedSlot.exchange(writeSlot | freshFlag, std::memory_order_acq_rel) & slotMask;
    }

    // Reader side: the newest frame published so far (all zero before the first).
    const Frame& latestFrame() noexcept
    {
        if ((sharedSlot.load(std::memory_order_relaxed) & freshFlag) != 0)
            readSlot = sharedSlot.exchange(readSlot, std::memory_order_acq_rel) & slotMask;
        return frames[static_cast<size_t>(readSlot)];
    }

private:
    static constexpr int slotMask = 3;
    static constexpr int freshFlag = 4;

    std::array<Frame, 3> frames{};
    int writeSlot = 0;
    int readSlot = 1;
    std::atomic<int> sharedSlot{2};
};

// The live spectrum of the plug-in's output. The audio thread pushes the output
// samples; every 1024 of them are transformed (no window), their magnitudes are
// averaged exponentially with the frames before (99 % of a step after one second)
// and the averages are published as one frame for the view on the message thread.
class DataSource : public SpectrumDataSource
{
public:
    static constexpr int fftSize = 1024;
    static constexpr double averagingTimeMs = 1000.0;
    // ln(0.01): the part of a step still missing after the averaging time.
    static constexpr double settlingExponent = -4.605;
    static constexpr double floorDecibels = -96.0;
    // Linear magnitude of the floor; anything below reads as the floor.
    static const double floorMagnitude;

    DataSource();

    // Adopts the output's sample rate and the averaging weight that goes with it.
    // Collected samples and running averages carry on.
    void prepare(double sampleRate);

    // Audio thread. Feeds the output channels (1 or 2): the larger of the two
    // signed samples, or channel 0 alone. Frames run across block borders.
    void pushSamples(const juce::AudioBuffer<float>& output) noexcept;

    int getFFTSize(int channel) override;
    int getSamplerate(int channel) override;
    float getMagnitudeInDecibel(int bin, int channel) override;

    static float toDecibels(double magnitude) noexcept;

private:
    using Spectrum = std::array<double, fftSize>;

    void analyseFrame() noexcept;

    std::atomic<double> sampleRate{44100.0};
    Spectrum frame{};
    Spectrum imaginary{};
    int writeIndex = 0;
    AudioDev::FFT::FFTReal<fftSize, true> transform;
    Spectrum averages{};
    double averagingCoefficient = 1.0;
    FrameExchange<Spectrum> published;
};
} // namespace quorin
