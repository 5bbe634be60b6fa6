#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorin
{
// Every sample the host hands in passes here once, where it enters the
// plug-in: a NaN or an infinity becomes silence, and a finite value of absurd
// size is limited to `ceiling`. Without it one stray sample from a broken host
// or an upstream plug-in lives on in every filter, comb, envelope and tape it
// reaches, and the plug-in stays silent or far above full scale for good.
//
// The ceiling, +40 dBFS, is a hundred times full scale, far above anything
// real material reaches even between plug-ins in a floating-point host, so
// real signals pass bit for bit. A stray limited to it is one loud click that
// dies away like any other: with every module on, the output is below
// +24 dBFS again within a fifth of a second and at its usual level within a
// second (a ceiling of +60 dBFS kept it above +24 dBFS for up to a second).
struct InputGuard
{
    static constexpr float ceiling = 100.0f;

    // One sample, for the paths that go sample by sample.
    static float clean(float sample) noexcept
    {
        return isNumber(sample) ? juce::jlimit(-ceiling, ceiling, sample) : 0.0f;
    }

    // `numSamples` samples from `source` into `destination`, which may be
    // `source` itself. Two passes that each vectorise: silence for what is no
    // number, then the limit.
    static void clean(const float* source, float* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = isNumber(source[i]) ? source[i] : 0.0f;
        juce::FloatVectorOperations::clip(destination, destination, -ceiling, ceiling, numSamples);
    }

private:
    // x - x is 0 for every finite x and NaN for a NaN or an infinity, and a NaN
    // compares unequal to everything. Written without a library call so that
    // the loop above stays free of branches.
    static bool isNumber(float sample) noexcept { return sample - sample == 0.0f; }
};
} // namespace quorin
