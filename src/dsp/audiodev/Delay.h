#pragma once

#include <algorithm>
#include <cmath>
#include <memory>

namespace AudioDev::Delay
{
// A feedback comb on a fractional delay line:
//   y[t] = (1 - fraction) s[t - n] + fraction s[t - n - 1],  s[t] = x[t] + feedback y[t]
// with n the whole and `fraction` the fractional part of the delay in samples.
// The output holds only the delayed signal; the owner mixes in the direct one.
//
// The line holds maximumDelayMs worth of samples; init() allocates it and must
// run before process(). Moving a delay hands its line over; delays are never
// copied.
template<int maximumDelayMs>
class Delay
{
public:
    static_assert(maximumDelayMs > 0, "a delay line needs room for at least one sample");

    Delay() = default;
    Delay(Delay&&) noexcept = default;
    Delay& operator=(Delay&&) noexcept = default;
    Delay(const Delay&) = delete;
    Delay& operator=(const Delay&) = delete;

    // Empties the line for the rate and places the read position for the
    // stored delay time; the delay time and the feedback are kept. Allocates
    // only when the rate asks for another length of line.
    void init(double newSampleRate)
    {
        writeIndex = 0;
        readIndex = 0;
        sampleRate = newSampleRate;
        const auto newSize = std::max(0, static_cast<int>(sampleRate * maximumDelayMs / 1000));
        if (newSize != size || buffer == nullptr)
        {
            size = newSize;
            buffer = std::make_unique<double[]>(static_cast<size_t>(size));
        }
        else
        {
            std::fill_n(buffer.get(), size, 0.0);
        }
        placeReadPosition();
    }

    // Moves the read position for a new delay time at once; the line keeps its
    // contents, so a retuned comb rings on with what it holds.
    void setDelay(double newDelayMs) noexcept
    {
        delayMs = newDelayMs;
        placeReadPosition();
    }

    // Loop gain. The owner keeps it below 1, or the comb never decays.
    void setFeedback(double newFeedback) noexcept { feedback = newFeedback; }
    double getFeedback() const noexcept { return feedback; }

    // One comb step: replaces x by the comb output.
    void process(double& x) noexcept { process(&x, &x, 1); }

    // A run of comb steps: output[i] is the comb output for input[i] (the two
    // may be the same run). The steps run in stretches within which neither
    // position wraps, with positions and settings in registers.
    void process(const double* input, double* output, int numSamples) noexcept
    {
        auto* const line = buffer.get();
        const auto older = fraction;
        const auto newer = 1.0 - fraction;
        const auto loopGain = feedback;
        // Both positions move together: they coincide for a delay below one
        // sample, and then the newest sample is the input itself.
        const bool readsInput = readIndex == writeIndex;

        const auto step = [&](double x, double previous, int read, int write)
        {
            const auto current = readsInput ? x : line[read];
            const auto y = older * previous + newer * current;
            line[write] = loopGain * y + x;
            return y;
        };

        int i = 0;
        while (i < numSamples)
        {
            if (readIndex == 0)
            {
                // The sample before the read position lies at the end of the line.
                output[i] = step(input[i], line[size - 1], readIndex, writeIndex);
                advance();
                ++i;
                continue;
            }

            const auto stretch = std::min({numSamples - i, size - readIndex, size - writeIndex});
            const auto* previous = line + readIndex - 1;
            for (int j = 0; j < stretch; ++j)
                output[i + j] = step(input[i + j], previous[j], readIndex + j, writeIndex + j);

            readIndex += stretch;
            writeIndex += stretch;
            if (readIndex == size)
                readIndex = 0;
            if (writeIndex == size)
                writeIndex = 0;
            i += stretch;
        }
    }

private:
    void advance() noexcept
    {
        if (++readIndex == size)
            readIndex = 0;
        if (++writeIndex == size)
            writeIndex = 0;
    }

    void placeReadPosition() noexcept
    {
        if (size == 0)
        {
            readIndex = 0;
            fraction = 0.0;
            return;
        }

        // The interpolation also reads the sample before the read position, so
        // the longest usable delay is one sample short of the line. Anything
        // not a number or out of range (the owners never ask for that) stays
        // inside the line instead of reading outside it.
        auto delaySamples = delayMs * 0.001 * sampleRate;
        if (!(delaySamples >= 0.0))
            delaySamples = 0.0;
        delaySamples = std::min(delaySamples, static_cast<double>(size - 1));

        const auto wholeSamples = static_cast<int>(delaySamples);
        readIndex = writeIndex - wholeSamples;
        if (readIndex < 0)
            readIndex += size;
        fraction = delaySamples - wholeSamples;
    }

    std::unique_ptr<double[]> buffer;
    int size = 0;
    int writeIndex = 0;
    int readIndex = 0;
    double sampleRate = 44100.0;
    double delayMs = 0.0;
    double fraction = 0.0;
    double feedback = 0.0;
};
} // namespace AudioDev::Delay
