#pragma once

#include <algorithm>

namespace quorin
{
// What the plug-in accepts of what a host announces. A host with a bug, a
// misconfigured driver or a test host may announce any sample rate or block
// size; none of them may hang the audio thread, crash the host or allocate
// without bound.
struct HostLimits
{
    // The sample rates the plug-in runs at. Every module is designed and tested
    // from the lowest to the highest; below it some of them have no sample in a
    // period of their slowest motion, above it their delay lines alone would
    // take hundreds of megabytes. A format that can refuse a rate outside this
    // range does; where it cannot, the plug-in stays unprepared and hands its
    // input through unchanged.
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 768000.0;

    // The largest block the engine is prepared for; a longer block runs in
    // pieces of this size. The engine's buffers cost about 2.75 KB per sample
    // of the prepared size, so a host that announces 65,536 samples (or
    // INT_MAX) would otherwise cost hundreds of megabytes (or fail to
    // allocate), and some hosts announce far more than the blocks they play.
    // The chain's cost per sample is the same from 128 samples up, so pieces
    // of 4096 cost no more than whole longer blocks, while an instance stays
    // at a fraction of what 8192 would take.
    static constexpr int largestPreparedBlock = 4096;

    // The longest block a host may hand over in one call when it can be refused
    // (VST 3, and LV2's run): 1,048,576 samples, over a second at the highest
    // rate. Longer or negative lengths come only from a broken host; reading
    // that many samples would run past any buffer it really has.
    static constexpr int longestBlock = 1 << 20;

    // False for NaN too.
    static constexpr bool supportsSampleRate(double sampleRate) noexcept
    {
        return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate;
    }

    // The size to prepare for when a host announces `announcedMaximum`.
    static constexpr int preparedBlockSize(int announcedMaximum) noexcept
    {
        return std::min(announcedMaximum, largestPreparedBlock);
    }

    static constexpr bool acceptsBlockLength(long long numSamples) noexcept
    {
        return numSamples >= 0 && numSamples <= longestBlock;
    }
};
} // namespace quorin
