#pragma once

// The host's Bypass switched on and off while audio plays, as a user who compares does, and what
// a listener hears at each switch: whether the output carries on from the delayed input without
// silence and without audio from before the switch, and whether the largest sample step around a
// switch stays that of the settled sounds on either side (no click). Shared by the tests of the
// processor and of the built VST3.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <ostream>
#include <vector>

namespace test::bypass
{
// Bypass on at the first, off at the second, on at the third, off at the fourth: each a grid
// point at every rate, so that a host's point lands on its own sample.
inline constexpr int switchesAt[] = {20000, 40000, 60000, 80000};
inline constexpr int runLength = 100000;

// Whether the host's bypass holds at stream sample `sample`.
inline bool bypassedAt(int sample)
{
    return std::count_if(std::begin(switchesAt), std::end(switchesAt), [sample](int at) { return sample >= at; }) % 2 ==
           1;
}

// Hands `process(start, length, bypassed)` the run in host blocks of `blockSize`, each cut where
// the bypass switches, as the wrapper cuts a block at a host's point.
template<typename Process>
void runInBlocks(int blockSize, Process&& process)
{
    for (int start = 0; start < runLength;)
    {
        auto end = std::min(start + blockSize, runLength);
        for (const auto at : switchesAt)
            if (at > start && at < end)
                end = at;
        process(start, end - start, bypassedAt(start));
        start = end;
    }
}

// The output of a run against its input `latency` samples earlier, where both paths carry that
// input (Mix 0): samples that fell silent, and samples off it by more than `tolerance` (silence
// or audio from before a switch). From half the way to the first switch on, where the settings'
// ramps from the defaults have long ended.
struct Seam
{
    int silent = 0;
    int off = 0;
    double largestError = 0.0;

    friend std::ostream& operator<<(std::ostream& out, const Seam& s)
    {
        return out << s.silent << " silent and " << s.off << " off samples, largest error " << s.largestError;
    }
};

inline Seam compareWithDelayedInput(const std::vector<float>& input, const std::vector<float>& output, int latency,
                                    double tolerance)
{
    Seam seam;
    for (auto i = static_cast<size_t>(switchesAt[0] / 2);
         i < std::min(input.size() + static_cast<size_t>(latency), output.size()); ++i)
    {
        const auto expected = static_cast<double>(input[i - static_cast<size_t>(latency)]);
        const auto error = std::abs(static_cast<double>(output[i]) - expected);
        seam.largestError = std::max(seam.largestError, error);
        if (error > tolerance)
            ++seam.off;
        if (output[i] == 0.0f && std::abs(expected) > 1.0e-3)
            ++seam.silent;
    }
    return seam;
}

// How many samples of the steady bypass (from 20 ms after each switch on, the glide over, to the
// switch off) are not the input `latency` samples earlier exactly.
inline int samplesOffTheDelayedInputInSteadyBypass(const std::vector<float>& input, const std::vector<float>& output,
                                                   int latency, double sampleRate)
{
    int off = 0;
    for (size_t s = 0; s + 1 < std::size(switchesAt); s += 2)
        for (auto i = switchesAt[s] + static_cast<int>(0.02 * sampleRate); i < switchesAt[s + 1]; ++i)
            if (output[static_cast<size_t>(i)] != input[static_cast<size_t>(i - latency)])
                ++off;
    return off;
}

// The largest step between neighbouring samples of `x` from `from` to `to`.
inline double largestStep(const std::vector<float>& x, int from, int to)
{
    double largest = 0.0;
    for (auto i = std::max(from, 1); i < std::min(to, static_cast<int>(x.size())); ++i)
        largest = std::max(largest, std::abs(static_cast<double>(x[static_cast<size_t>(i)]) -
                                             static_cast<double>(x[static_cast<size_t>(i - 1)])));
    return largest;
}

// For each switch of a run at `sampleRate`: the largest step from 20 ms before to 40 ms after it
// (the glide and all it touches), against the largest of the settled sounds on either side,
// from 100 ms to 20 ms before and from 40 ms to 120 ms after. The largest of these ratios.
inline double largestSwitchStepRatio(const std::vector<float>& output, double sampleRate)
{
    const auto ms = [sampleRate](double milliseconds) { return static_cast<int>(milliseconds * 0.001 * sampleRate); };
    double largest = 0.0;
    for (const auto at : switchesAt)
    {
        const auto settled =
            std::max(largestStep(output, at - ms(100), at - ms(20)), largestStep(output, at + ms(40), at + ms(120)));
        largest = std::max(largest, largestStep(output, at - ms(20), at + ms(40)) / settled);
    }
    return largest;
}
} // namespace test::bypass
