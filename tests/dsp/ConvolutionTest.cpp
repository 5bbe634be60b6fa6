/*
 * Checks ConvolverFFTSmooth, a convolver that processes one sample per call with one hop of
 * latency, where the hop equals its response length. Its output is compared with a direct
 * convolution delayed by that hop. A second template argument sets a smoothing time over which a
 * newly loaded response glides in, one step per hop, starting from a silent response. The
 * remaining checks confirm that loading and processing do not allocate.
 */
#include "dsp/audiodev/Convolution.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>

using AudioDev::Convolution::ConvolverFFTSmooth;

namespace
{
// A smoothing time of 0 switches to a loaded response at the next frame.
template<int IrLength>
using InstantConvolver = ConvolverFFTSmooth<IrLength, 0>;

// The signal is taken by value and each sample is replaced by process(), so the returned vector
// holds the output and the caller's input stays intact.
template<typename Convolver>
std::vector<double> run(Convolver& convolver, std::vector<double> signal)
{
    for (auto& x : signal)
        convolver.process(x);
    return signal;
}

// y[n] = Σ h[k]·x[n−k], with k ≤ n so no index goes below zero; the output has x's length, so the
// tail past the input is dropped.
std::vector<double> directConvolution(const std::vector<double>& x, const std::vector<double>& h)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < h.size() && k <= n; ++k)
            y[n] += h[k] * x[n - k];
    return y;
}

// The first IrLength outputs must be exactly zero, and then output[n] must equal the direct result
// at n − IrLength; with 16 taps, output[16] is h[0]·x[0].
template<int IrLength>
void expectEqualsDelayedDirectConvolution()
{
    auto convolver = std::make_unique<InstantConvolver<IrLength>>();
    const auto h = test::makeNoise<double>(IrLength, 21, 0.1);
    convolver->loadImpulseResponse(h.data());

    const auto input = test::makeNoise<double>(12 * IrLength, 22);
    const auto output = run(*convolver, input);
    const auto expected = directConvolution(input, h);

    for (size_t n = 0; n < static_cast<size_t>(IrLength); ++n)
        ASSERT_EQ(output[n], 0.0) << n;
    for (size_t n = IrLength; n < output.size(); ++n)
        ASSERT_NEAR(output[n], expected[n - IrLength], 1e-12) << IrLength << " taps, sample " << n;
}
} // namespace

TEST(Convolution, ImpulseComesOutAsTheResponseOneHopLater)
{
    auto convolver = std::make_unique<InstantConvolver<1024>>();
    const auto h = test::makeNoise<double>(1024, 3);
    convolver->loadImpulseResponse(h.data());

    // The impulse arrives at several positions inside a frame.
    for (const int offset : {0, 1, 500, 1023})
    {
        const auto output = run(*convolver, test::makeImpulse<double>(4096, offset));
        for (int n = 0; n < 4096; ++n)
        {
            // k is the response index due at output n; with offset 500, h[0] appears at 1524 and
            // h[1023] at 2547.
            const int k = n - offset - 1024;
            const double expected = (k >= 0 && k < 1024) ? h[static_cast<size_t>(k)] : 0.0;
            ASSERT_NEAR(output[static_cast<size_t>(n)], expected, 1e-13) << "offset " << offset << " n " << n;
        }
        run(*convolver, std::vector<double>(static_cast<size_t>(4096 - offset), 0.0)); // back to frame start
    }
}

TEST(Convolution, EqualsDirectConvolution)
{
    expectEqualsDelayedDirectConvolution<16>();
    expectEqualsDelayedDirectConvolution<256>();
    expectEqualsDelayedDirectConvolution<1024>();
}

TEST(Convolution, NewResponseGlidesInOverTheSmoothingTime)
{
    constexpr int hop = 1024;
    for (const double sampleRate : test::testSampleRates())
    {
        auto convolver = std::make_unique<ConvolverFFTSmooth<hop, 250>>();
        convolver->prepare(sampleRate);
        // 4.605 is about ln 100, so after 0.25·rate/2048 steps 1 % of a change remains; at 48 kHz
        // this gives 5.86 steps and a coefficient of about 0.544.
        const double coefficient = 1.0 - std::exp(-4.605 / (0.25 * sampleRate / 2048.0));
        EXPECT_NEAR(convolver->getSmoothingCoefficient(), coefficient, 1e-15);

        // A gain of 1 as the response; a constant input settles at 1.
        std::vector<double> h(hop, 0.0);
        h[0] = 1.0;
        convolver->loadImpulseResponse(h.data());
        // Two hundred hops at a constant 1 let the gain settle at 1 before the next load.
        run(*convolver, std::vector<double>(200 * hop, 1.0));

        // A gain of 0.5: each frame moves the gain one smoothing step.
        h[0] = 0.5;
        convolver->loadImpulseResponse(h.data());
        const auto output = run(*convolver, std::vector<double>(60 * hop, 1.0));
        double frameToReach99Percent = -1.0;
        for (int frame = 0; frame < 60; ++frame)
        {
            // Frame j of output shows the response after j + 1 steps (one hop of latency).
            const double value = output[static_cast<size_t>(frame * hop + hop / 2)];
            const double expected = 0.5 + 0.5 * std::pow(1.0 - coefficient, frame);
            ASSERT_NEAR(value, expected, 1e-12) << sampleRate << " frame " << frame;
            // Being within 0.505 of the 0.5 target means 99 % of the 0.5 change is done; values
            // are read mid-hop, at frame × hop + 512.
            if (frameToReach99Percent < 0.0 && value <= 0.505)
                frameToReach99Percent = frame;
        }
        // The smoothers count 2048-sample steps but take one per 1024-sample hop:
        // 99 % of the change is done after half the smoothing time, 125 ms.
        const double seconds = frameToReach99Percent * hop / sampleRate;
        // One hop of tolerance, since the crossing is only known to the frame.
        EXPECT_NEAR(seconds, 0.125, hop / sampleRate) << sampleRate;
        EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size())));
    }
}

TEST(Convolution, ConstructedSpectrumStartsSilentAndGlidesIn)
{
    auto convolver = std::make_unique<ConvolverFFTSmooth<1024, 250>>();
    convolver->prepare(44100.0);
    std::vector<double> h(1024, 0.0);
    h[0] = 1.0;
    convolver->loadImpulseResponse(h.data());
    const auto output = run(*convolver, std::vector<double>(20 * 1024, 1.0));
    EXPECT_EQ(output[100], 0.0);                   // the first hop is latency
    // At 44100 Hz the coefficient is 1 − exp(−4.605 / 5.383) ≈ 0.5749, so starting from silence
    // the first audible hop shows one step towards a gain of 1.
    EXPECT_NEAR(output[1024 + 100], 0.5749, 1e-4); // one step of the glide
    // After 18 further steps the remainder 0.425^18 is well under 1e-6.
    EXPECT_NEAR(output[19 * 1024 + 100], 1.0, 1e-6);
}

TEST(Convolution, ProcessingAndLoadingDoNotAllocate)
{
    auto convolver = std::make_unique<ConvolverFFTSmooth<1024, 250>>();
    convolver->prepare(48000.0);
    const auto h = test::makeNoise<double>(1024, 8);
    auto signal = test::makeNoise<double>(8192, 9);

    // Loading a response and 8192 samples of processing, which crosses several hops, must not
    // allocate.
    test::AllocationCounter allocations;
    convolver->loadImpulseResponse(h.data());
    for (auto& x : signal)
        convolver->process(x);
    EXPECT_EQ(allocations.count(), 0u);
}
