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

    // Allocates a silent line for the rate and places the read position for
    // the stored delay time; the delay time and the feedback are kept.
    void init(double newSampleRate)
    {
        writeIndex = 0;
        readIndex = 0;
        sampleRate = newSampleRate;
        size = std::max(0, static_cast<int>(sampleRate * maximumDelayMs / 1000));
        buffer = std::make_unique<double[]>(static_cast<size_t>(size));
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
    void process(double& x) noexcept
    {
        auto* const line = buffer.get();
        const auto previous = line[readIndex == 0 ? size - 1 : readIndex - 1];
        const auto current = readIndex == writeIndex ? x : line[readIndex];
        const auto y = fraction * previous + (1.0 - fraction) * current;

        line[writeIndex] = feedback * y + x;
        x = y;

        if (++readIndex == size)
            readIndex = 0;
        if (++writeIndex == size)
            writeIndex = 0;
    }

private:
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
